#pragma once

#include <QString>
#include <vector>

// One box of a layer: its corner and its sides in millimetres, `length` along the pallet's length.
struct Placement {
    double x = 0;
    double y = 0;
    double length = 0;
    double width = 0;
};

// How the boxes of one layer lie, and by which kind of pattern.
struct LayerPattern {
    std::vector<Placement> boxes;
    QString method; // "блочная", "двухблочная", "гильотинная", "пятиблочная"
};

// floor(pallet area / box footprint): no layer of these boxes holds more.
int areaBound(double palletLength, double palletWidth, double boxLength, double boxWidth);

// The area bound of the pallet shrunk to the largest sums i × l + j × w of box sides not above its
// length and width: every layer can be pushed into that rectangle, so this bound is never above
// the area bound and no layer beats it either.
int rasterAreaBound(double palletLength, double palletWidth, double boxLength, double boxWidth);

// The better of the two block patterns (every box turned the same way).
LayerPattern blockPattern(double palletLength, double palletWidth, double boxLength,
                          double boxWidth);

// The full search: block and two-block patterns, recursive guillotine patterns and first-order
// non-guillotine (five-block) patterns whose blocks are filled recursively, in the manner of
// Morabito and Morales' procedure for the manufacturer's pallet loading problem. Stops as soon as
// a pattern reaches the area bound. Sizes are taken to 0.1 mm (to 0.01 or 0.001 mm where that
// makes them all exact), boxes rounded up and the pallet down, so no two boxes ever overlap.
LayerPattern bestLayerPattern(double palletLength, double palletWidth, double boxLength,
                              double boxWidth);

// The same layer turned by 180° about the pallet's centre, as every second layer lies.
std::vector<Placement> turnedLayer(const std::vector<Placement>& boxes, double palletLength,
                                   double palletWidth);
