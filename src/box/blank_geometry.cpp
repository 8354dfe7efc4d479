#include "box/blank_geometry.h"

#include "base/errors.h"
#include "base/text_rules.h"

#include <algorithm>
#include <cmath>

namespace {
// Reasonable bounds of a profile's figures, in millimetres. Corrugated board is at most a few
// millimetres per wall; a joint of 20–50 mm and slots of 4–10 mm are the usual ranges, so these
// bounds only keep typing errors out.
constexpr double kMaxThickness = 20;
constexpr double kMaxAllowance = 50;
constexpr double kMaxGlueFlap = 100;
constexpr double kMaxSlot = 30;
// A little slack for sums of decimal figures that should meet exactly.
constexpr double kEpsilon = 1e-9;

QString number(double v) {
    return QString::number(v, 'g', 10);
}

QString figureProblem(const QString& flute, const QString& what, double value, double min,
                      double max, bool minIncluded) {
    if (!std::isfinite(value))
        return QStringLiteral("В профиле картона %1 не задана %2").arg(flute, what);
    if (value > max || value < min || (!minIncluded && value == min))
        return QStringLiteral("В профиле картона %1 %2 %3 мм вне допустимого диапазона "
                              "(%4%5 … %6 мм)")
            .arg(flute, what, number(value), minIncluded ? QString() : QStringLiteral("больше "),
                 number(min), number(max));
    return {};
}
} // namespace

QString boardProfileProblem(const BoardProfile& p) {
    const QString flute = p.flute.isEmpty() ? QStringLiteral("без названия") : p.flute;
    const struct {
        const char16_t* what;
        double value, min, max;
        bool minIncluded;
    } figures[] = {
        {u"толщина", p.thicknessMm, 0, kMaxThickness, false},
        {u"прибавка к 1-й панели (длина)", p.panelAllowanceMm[0], 0, kMaxAllowance, true},
        {u"прибавка к 2-й панели (ширина)", p.panelAllowanceMm[1], 0, kMaxAllowance, true},
        {u"прибавка к 3-й панели (длина)", p.panelAllowanceMm[2], 0, kMaxAllowance, true},
        {u"прибавка к 4-й панели (ширина)", p.panelAllowanceMm[3], 0, kMaxAllowance, true},
        {u"прибавка к высоте на дно или крышку", p.endAllowanceMm, 0, kMaxAllowance, true},
        {u"прибавка к клапану", p.flapAllowanceMm, 0, kMaxAllowance, true},
        {u"ширина клеевого клапана", p.glueFlapMm, 0, kMaxGlueFlap, false},
        {u"ширина паза", p.slotMm, 0, kMaxSlot, false},
    };
    if (trimControl(p.flute).isEmpty())
        return QStringLiteral("У профиля картона нет названия");
    for (const auto& f : figures) {
        const QString problem =
            figureProblem(flute, QString::fromUtf16(f.what), f.value, f.min, f.max, f.minIncluded);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

BlankGeometry computeBlankGeometry(const BoxSizeMm& inner, const BoardProfile& profile) {
    const struct {
        const char16_t* name;
        double value;
    } sizes[] = {{u"Длина", inner.length}, {u"Ширина", inner.width}, {u"Высота", inner.height}};
    for (const auto& s : sizes) {
        if (!std::isfinite(s.value) || s.value <= 0)
            throw Exception(
                QStringLiteral("%1 ящика должна быть больше нуля (задано: %2)")
                    .arg(QString::fromUtf16(s.name), std::isfinite(s.value)
                                                         ? number(s.value) + QStringLiteral(" мм")
                                                         : QStringLiteral("не число")));
        if (s.value > kMaxBoxSideMm)
            throw Exception(QStringLiteral("%1 ящика больше 100 000 мм (задано: %2 мм)")
                                .arg(QString::fromUtf16(s.name), number(s.value)));
    }
    const QString problem = boardProfileProblem(profile);
    if (!problem.isEmpty())
        throw Exception(problem);

    BlankGeometry g;
    g.flute = profile.flute;
    g.thicknessMm = profile.thicknessMm;
    g.inner = inner;
    g.outer = outerSizeFromInner(inner, profile.thicknessMm);
    const double panelBase[4] = {inner.length, inner.width, inner.length, inner.width};
    for (int i = 0; i < 4; ++i)
        g.panelsMm[i] = panelBase[i] + profile.panelAllowanceMm[i];
    g.glueFlapMm = profile.glueFlapMm;
    g.flapMm = inner.width / 2 + profile.flapAllowanceMm;
    g.bodyHeightMm = inner.height + 2 * profile.endAllowanceMm;
    g.slotMm = profile.slotMm;
    // A 45° cut at each end of the joint; on a low body a flatter one, so that half the body
    // height stays a straight glue edge (the standard allows up to 55°, so flatter is within it).
    g.jointBevelMm = std::min(g.glueFlapMm, g.bodyHeightMm / 4);

    // The minor flaps (on the width panels) close across the length panels from both sides: two
    // of them longer than a length panel would overlap. That is the case of a box wider than long.
    // A box no wider than long fails only through its profile: a flap allowance above half the
    // length panels' allowance, which the message names instead of the box.
    const double shorterLengthPanel = std::min(g.panelsMm[0], g.panelsMm[2]);
    if (2 * g.flapMm > shorterLengthPanel + kEpsilon) {
        const double lengthAllowance =
            std::min(profile.panelAllowanceMm[0], profile.panelAllowanceMm[2]);
        const QString why =
            inner.width > inner.length
                ? QStringLiteral("ширина ящика не должна превышать его длину")
                : QStringLiteral("прибавка к клапану профиля %1 (%2 мм) больше половины прибавки "
                                 "к панели длины (%3 мм)")
                      .arg(profile.flute, number(profile.flapAllowanceMm), number(lengthAllowance));
        throw Exception(QStringLiteral("Клапаны (%1 мм) длиннее половины панели длины (%2 мм): %3")
                            .arg(number(g.flapMm), number(shorterLengthPanel / 2), why));
    }
    for (int i = 0; i < 4; ++i)
        if (g.slotMm >= g.panelsMm[i] - kEpsilon)
            throw Exception(QStringLiteral("Паз (%1 мм) не меньше панели %2 (%3 мм)")
                                .arg(number(g.slotMm))
                                .arg(i + 1)
                                .arg(number(g.panelsMm[i])));
    // The joint is glued along the free edge of the last panel; wider than that panel it would
    // reach across the fold before it and the box could not be erected.
    if (g.glueFlapMm >= g.panelsMm[3] - g.slotMm / 2 - kEpsilon)
        throw Exception(
            QStringLiteral("Клеевой клапан (%1 мм) не меньше панели 4 без половины паза "
                           "(%2 мм): ширина ящика слишком мала для этого профиля")
                .arg(number(g.glueFlapMm), number(g.panelsMm[3] - g.slotMm / 2)));

    g.blankLengthMm = g.glueFlapMm + g.panelsMm[0] + g.panelsMm[1] + g.panelsMm[2] + g.panelsMm[3];
    g.blankWidthMm = 2 * g.flapMm + g.bodyHeightMm;
    g.blankAreaM2 = g.blankLengthMm * g.blankWidthMm / 1000000.0;
    return g;
}
