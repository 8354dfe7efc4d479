#pragma once

#include "box/blank_geometry.h"

#include <QJsonObject>

// A box size in millimetres as every API route writes it: the number the selected-box document
// writes (15 significant digits), so one box reads the same from every route and a sum such as
// L + 2t carries no binary noise.
double apiSizeMm(double mm);
QJsonObject apiSizeObject(const BoxSizeMm& size);
