#pragma once

// The closed corrugated box of the splash picture, drawn with QPainter. The splash picture and the
// program's icon both draw it from here, so the two stay the same box.
#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QPolygonF>

namespace BoxPicture {
inline const QColor kKraft(214, 168, 110);
inline const QColor kKraftDark(176, 128, 74);
inline const QColor kKraftLight(232, 194, 140);
inline const QColor kInk(64, 40, 18);

// Isometric projection of a point of the box (x along the length, y along the width, z up).
QPointF iso(QPointF origin, double x, double y, double z);
QPolygonF quad(QPointF a, QPointF b, QPointF c, QPointF d);

// The box of length L, width W and height H (in pixels) with its hidden back bottom corner at
// `origin`, its shadow on the floor, the taped seam, the fluted edge and the "this way up"
// mark. `line` scales the outlines: 1 for the splash picture, more where the box is drawn small.
void drawBox(QPainter& p, QPointF origin, double L, double W, double H, double line = 1);
} // namespace BoxPicture
