#pragma once

#include "box/dieline.h"

#include <QString>

class QIODevice;

// Margin around the blank on the PDF page, in millimetres; the title sits in the top one.
inline constexpr double kDielinePdfMarginMm = 15;

// Why the dieline cannot go on a PDF page at 1:1 (the page would exceed what PDF allows, 200
// inches a side); empty when it can.
QString dielinePdfProblem(const Dieline& dieline);

// Writes the dieline as a one-page PDF at 1:1: the page is the blank plus the margin on each
// side, the drawing in millimetres exactly. Throws Exception with dielinePdfProblem's text when
// it cannot.
void writeDielinePdf(const Dieline& dieline, const QString& title, QIODevice* device);
