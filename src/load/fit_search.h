#pragma once

#include "load/catalog_boxes.h"

#include <QString>
#include <array>
#include <vector>

// A box maker's usual margin between a product and the box is about 5 mm on each size (3 mm for a
// tight fit, 10 mm and more for a loose one): 2.5 mm on each side.
constexpr double kDefaultClearanceMm = 2.5;

// What must go into the box: the product's sizes, the clearance left on every side, whether the
// product may be laid on its side, and how many products the box holds as a grid along the box's
// length, width and height.
struct FitRequest {
    double length = 0; // mm
    double width = 0;
    double height = 0;
    double clearance = kDefaultClearanceMm; // mm on each side, between the products and the walls
    bool allowTipping = false;              // false: only turns about the vertical axis
    int alongLength = 1;
    int alongWidth = 1;
    int alongHeight = 1;
};

// A box that holds the product, with the orientation the search used.
struct FitResult {
    int index = 0; // into the boxes searched
    double fillPercent = 0;
    double wastedVolumeDm3 = 0;
    // The product's sizes along the box's length, width and height.
    std::array<double, 3> placed{};
    bool tipped = false; // the product's height is not upright
};

constexpr int kMaxProductsPerSide = 1000;

// Why the request cannot be searched, naming the figure ("длина товара …"); empty when it can.
QString fitRequestError(const FitRequest& request);

// Every box whose inner sizes hold the products in an allowed orientation with the clearance,
// least wasted volume first (then by standard and number). An invalid request finds nothing.
std::vector<FitResult> searchFits(const std::vector<CatalogBox>& boxes, const FitRequest& request);

// "300 × 200 × 150" (the product's sizes along the box), with "на боку" when tipped.
QString orientationText(const FitResult& result);
