#pragma once

#include "box/board_profile.h"

#include <QString>
#include <array>

// The FEFCO 0201 blank of a box of inner sizes L × B × H in a given board, score to score, in
// millimetres. Along the blank's length: the glue flap (joint), then the panels L, B, L, B; across
// it: a flap, the body, a flap.
struct BlankGeometry {
    QString flute;
    double thicknessMm = 0;
    BoxSizeMm inner;
    BoxSizeMm outer;
    std::array<double, 4> panelsMm{}; // L + a1, B + a2, L + a3, B + a4
    double glueFlapMm = 0;            // joint width
    double jointBevelMm = 0;          // how far each end of the joint is cut back
    double flapMm = 0;                // B / 2 + flap allowance
    double bodyHeightMm = 0;          // H + 2 × end allowance
    double slotMm = 0;
    double blankLengthMm = 0; // joint + the four panels
    double blankWidthMm = 0;  // 2 × flap + body
    double blankAreaM2 = 0;   // of the rectangular sheet the blank is cut from
};

// The largest inner size a blank is drawn for: 100 m, far beyond any corrugated box; beyond it
// the figures of an export would lose digits.
constexpr double kMaxBoxSideMm = 100000;

// Computes the blank, or throws Exception with a Russian message saying what is wrong: a size of
// 0 or less (or not a number), a profile with a missing or unreasonable figure, flaps that would
// overlap, slots or a joint that do not fit the panels.
BlankGeometry computeBlankGeometry(const BoxSizeMm& inner, const BoardProfile& profile);

// The message of computeBlankGeometry for a profile's figures alone; empty when they are sound.
// The profile dialog uses it before saving.
QString boardProfileProblem(const BoardProfile& profile);
