#pragma once

#include "box/dieline.h"

#include <QColor>
#include <QList>

class QPainter;

// Colours of the dieline wherever it is drawn: cut lines red, creases blue and dashed.
inline const QColor kCutColour(0xD0, 0x1F, 0x1F);
inline const QColor kCreaseColour(0x1F, 0x4F, 0xC8);
// A crease's dash and gap, in pen widths.
inline const QList<qreal> kCreaseDashes{8, 4};

// Draws the cut and crease lines in the painter's current coordinates, which must map the
// dieline's millimetres (y up) to the device. `penWidth` is in those coordinates.
void paintDielineLines(QPainter& painter, const Dieline& dieline, double penWidth);
