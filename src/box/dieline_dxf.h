#pragma once

#include "box/dieline.h"

#include <QByteArray>

// The dieline as an AutoCAD R12 ASCII drawing in millimetres: cut lines on layer CUT (red),
// creases on CREASE (blue), dimension lines and their texts on DIMENSIONS (green), all in the
// CONTINUOUS line type.
QByteArray dielineDxf(const Dieline& dieline);
