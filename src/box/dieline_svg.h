#pragma once

#include "box/dieline.h"

#include <QByteArray>
#include <QString>

// The dieline as SVG at true size: width and height in millimetres and a viewBox in millimetres,
// so one user unit is one millimetre. Cut and crease lines only.
QByteArray dielineSvg(const Dieline& dieline, const QString& title);
