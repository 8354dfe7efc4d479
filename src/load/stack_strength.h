#pragma once

#include "load/strength_factors.h"

#include <QString>
#include <optional>
#include <vector>

// Standard gravity, m/s² (the kilogram-force definition).
constexpr double kStandardGravity = 9.80665;
constexpr double kMaxStackHeightMm = 100000;
constexpr double kMaxStackBoxes = 1000000;
// Beyond this (and kMaxBoxSideMm) no box is stacked; the bounds keep the figures (and the JSON
// API's numbers) finite.
constexpr double kMaxBoxMassKg = 100000;

// Box compression strength by the simplified McKee formula, N: k × ECT × √(t × Z) with ECT in
// kN/m (= N/mm), the board thickness t and the perimeter Z = 2 × (L + B) of the outer sizes in mm.
double mckeeBctN(double ectKnPerM, double thicknessMm, double outerLengthMm, double outerWidthMm,
                 double constant = 5.87);

// What the check needs of one box and its stack.
struct StrengthInput {
    QString grade;                   // for the texts
    std::optional<double> ectKnPerM; // of the grade; empty when the catalogue lacks it
    bool gradeListed = true;         // whether the grades table has a row for the grade at all
    std::optional<double> thicknessMm;
    double outerLengthMm = 0;
    double outerWidthMm = 0;
    double outerHeightMm = 0;
    double massKg = 0;              // of one filled box
    double stackHeightMm = 2500;    // including the pallet
    std::optional<int> boxesAbove;  // instead of the stack height (a pallet load's bottom box)
    std::optional<int> storageDays; // none: not stated
    std::optional<double> humidityPercent;      // none: no derating for humidity
    std::optional<double> printCoveragePercent; // none or 0: no derating for print
};

// A figure the check lacks: a key for programs ("ect", "thickness", "safetyFactor",
// "humidityFactor", "printFactor") and the figure named in Russian.
struct MissingFigure {
    QString key;
    QString text; // "%1" stands for `figure` when there is one
    std::optional<double> figure = std::nullopt;
};

struct StrengthResult {
    std::vector<MissingFigure> missing;
    int boxesAbove = 0;
    double loadN = 0;                   // the weight of the boxes above the bottom one
    std::optional<double> bctN;         // McKee
    std::optional<double> safetyFactor; // K
    std::optional<double> humidityFactor;
    std::optional<double> printFactor;
    std::optional<double> effectiveBctN; // BCT after the deratings
    std::optional<double> requiredN;     // load × K
    std::optional<double> marginPercent; // (effective − required) / required
    std::optional<bool> pass;
    // The tallest stack that passes: how many boxes, the bottom one included, and their height.
    // Any available height below that of one more box gives the same stack.
    std::optional<double> maxStackBoxes;
    std::optional<double> maxStackHeightMm;
    std::optional<double> maxMassKg; // the greatest mass per box that passes
};

// Why the input cannot be checked at all (a size or mass out of range), naming the figure;
// empty when it can.
QString strengthInputError(const StrengthInput& input);

// The check: boxes above n = floor(stack height / outer height) − 1 (or `boxesAbove`), load
// m × g × n, required strength load × K, the box's strength BCT × humidity × print factors.
// Figures the catalogue lacks are listed in `missing`; what can be computed without them is.
StrengthResult checkStackStrength(const StrengthInput& input, const StrengthFactors& factors);

// "ECT марки Т23; коэффициент запаса K …" — the missing figures in one line, numbers with
// `decimalPoint` (the point for programs, the locale's for the window).
QString missingText(const std::vector<MissingFigure>& missing, QChar decimalPoint = u'.');
