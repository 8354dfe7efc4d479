#include "load/load_snapshot.h"

BoxSizeMm outerSizesOf(const CatalogBox& box, const BoardProfile& profile) {
    return outerSizeFromInner(BoxSizeMm{box.length, box.width, box.height}, profile);
}

namespace {
// A size the catalogue leaves empty reads as 0, and the board around it would make it look like
// a box of a few millimetres: such a box has no outer sizes, so the checks refuse it.
BoxSizeMm outerSizesOrNone(const CatalogBox& box, const BoardProfile& profile) {
    if (!(box.length > 0 && box.width > 0 && box.height > 0))
        return {};
    return outerSizesOf(box, profile);
}
} // namespace

StrengthInput strengthInputFor(const CatalogBox& box, const BoardProfile& profile,
                               const std::vector<BoardGrade>& grades) {
    StrengthInput in;
    in.grade = box.boardGrade;
    const auto grade = findBoardGrade(grades, box.boardGrade);
    in.gradeListed = grade.has_value();
    if (grade)
        in.ectKnPerM = grade->ectKnPerM;
    if (profile.thicknessMm > 0)
        in.thicknessMm = profile.thicknessMm;
    const BoxSizeMm outer = outerSizesOrNone(box, profile);
    in.outerLengthMm = outer.length;
    in.outerWidthMm = outer.width;
    in.outerHeightMm = outer.height;
    return in;
}

PalletRequest palletRequestFor(const CatalogBox& box, const BoardProfile& profile) {
    PalletRequest r;
    const BoxSizeMm outer = outerSizesOrNone(box, profile);
    r.boxLength = outer.length;
    r.boxWidth = outer.width;
    r.boxHeight = outer.height;
    return r;
}
