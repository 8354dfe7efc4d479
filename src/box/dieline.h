#pragma once

#include "box/blank_geometry.h"

#include <QString>
#include <vector>

// A straight line of the dieline, in millimetres, origin at the blank's lower left corner, y up.
struct DielineSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double length() const;
};

// A measured distance: from (x1, y1) to (x2, y2) along a line drawn away from the blank, with the
// distance as its text (millimetreText).
struct DielineDimension {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    QString text;
    double value = 0;
};

// The dieline of a FEFCO 0201 blank as seen from the inside of the box: the glue flap on the left,
// then the panels L, B, L, B; bottom flaps below, top flaps above the body.
struct Dieline {
    double lengthMm = 0; // along x
    double widthMm = 0;  // along y
    // The outline, in order: each segment starts where the one before ended and the last ends
    // where the first starts.
    std::vector<DielineSegment> cuts;
    std::vector<DielineSegment> creases;
    // Panels, joint and overall length below the blank; flaps, body and overall width on its right.
    std::vector<DielineDimension> dimensions;
};

Dieline buildDieline(const BlankGeometry& geometry);

double totalLength(const std::vector<DielineSegment>& segments);

// The text of a size on drawings and in file names: whole millimetres without decimals, others
// with as many decimals as they need (at most two), "." as the separator.
QString millimetreText(double value);
