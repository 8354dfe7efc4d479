#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

// Length, width and height of a box in millimetres (inner or outer, as the name says).
struct BoxSizeMm {
    double length = 0;
    double width = 0;
    double height = 0;
};

// A corrugated board as the blank needs it: its flute, nominal thickness and the allowances that
// turn inner box sizes into score-to-score panel sizes. A figure the catalogue lacks is NaN; a
// blank is refused for such a profile (see blank_geometry.h).
struct BoardProfile {
    QString flute;          // "E", "B", "C", "EB", "BC"
    double thicknessMm = 0; // nominal board thickness t
    // Added to the four body panels in blank order: length, width, length, width.
    std::array<double, 4> panelAllowanceMm{};
    double endAllowanceMm = 0;  // added to the body height for each closed end (two for 0201)
    double flapAllowanceMm = 0; // flap height = B / 2 + this
    double glueFlapMm = 0;      // width of the manufacturer's joint
    double slotMm = 0;          // width of the slots between flaps
    QString source;             // where the figures come from (free text)
};

// The outer sizes of a box made of board `thicknessMm` thick: one wall on each side of length and
// width, and two flap layers at the top and at the bottom (L + 2t, B + 2t, H + 4t).
BoxSizeMm outerSizeFromInner(const BoxSizeMm& inner, double thicknessMm);
inline BoxSizeMm outerSizeFromInner(const BoxSizeMm& inner, const BoardProfile& profile) {
    return outerSizeFromInner(inner, profile.thicknessMm);
}

// The profiles a new catalogue starts with, in the order E, B, C, EB, BC. README.md says where
// every figure comes from.
const std::vector<BoardProfile>& defaultBoardProfiles();
// A profile of `profiles` by flute name (ASCII letters compared without case); none when absent.
std::optional<BoardProfile> findBoardProfile(const std::vector<BoardProfile>& profiles,
                                             QStringView flute);
// The flute every blank uses unless another one is asked for.
inline constexpr char16_t kDefaultFlute[] = u"B";
