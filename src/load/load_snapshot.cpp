#include "load/load_snapshot.h"

BoxSizeMm outerSizesOf(const CatalogBox& box, const BoardProfile& profile) {
    return outerSizeFromInner(BoxSizeMm{box.length, box.width, box.height}, profile);
}

StrengthInput strengthInputFor(const CatalogBox& box, const BoardProfile& profile,
                               const std::vector<BoardGrade>& grades) {
    StrengthInput in;
    in.grade = box.boardGrade;
    if (const auto grade = findBoardGrade(grades, box.boardGrade))
        in.ectKnPerM = grade->ectKnPerM;
    if (profile.thicknessMm > 0)
        in.thicknessMm = profile.thicknessMm;
    const BoxSizeMm outer = outerSizesOf(box, profile);
    in.outerLengthMm = outer.length;
    in.outerWidthMm = outer.width;
    in.outerHeightMm = outer.height;
    return in;
}

PalletRequest palletRequestFor(const CatalogBox& box, const BoardProfile& profile) {
    PalletRequest r;
    const BoxSizeMm outer = outerSizesOf(box, profile);
    r.boxLength = outer.length;
    r.boxWidth = outer.width;
    r.boxHeight = outer.height;
    return r;
}
