#pragma once

#include <QString>

// The box of the current grid row and its FEFCO 0201 blank (regular slotted case, 40 mm glue
// flap). Sizes in millimetres.
struct SelectedBox {
    QString number;      // "Номер"; may be empty
    QString designation; // "ГОСТ " + code
    double length = 0;   // L
    double width = 0;    // B
    double height = 0;   // H
    QString boardGrade;  // "Картон"; may be empty
};

constexpr int kGlueFlapMm = 40;

struct BoxBlank {
    double lengthMm; // 2 × (L + B) + 40
    double widthMm;  // B + H
    double areaM2;   // length × width / 1 000 000
};

inline BoxBlank computeBlank(double length, double width, double height) {
    BoxBlank b{};
    b.lengthMm = 2 * (length + width) + kGlueFlapMm;
    b.widthMm = width + height;
    b.areaM2 = b.lengthMm * b.widthMm / 1000000.0;
    return b;
}

// The two labels under the grid, numbers in the user's locale.
QString blankLabelText(const SelectedBox& box);
QString areaLabelText(const SelectedBox& box);
