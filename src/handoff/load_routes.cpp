#include "handoff/load_routes.h"

#include "base/text_rules.h"
#include "handoff/api_sizes.h"
#include "load/fit_search.h"
#include "load/stack_strength.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {
constexpr int kDefaultFitLimit = 50;
constexpr int kMaxFitLimit = 1000;

// A bad parameter: answered 400 naming it.
struct BadParameter {
    QString name;
    QString reason;
};

ApiReply badParameter(const BadParameter& bad) {
    return ApiReply::error(400, QStringLiteral("parameter %1: %2").arg(bad.name, bad.reason));
}

// A number written with "." (the API never follows the user's locale).
std::optional<double> number(const ApiQuery& q, const QString& name, bool required = false) {
    if (!q.contains(name) || trimControl(q.value(name)).isEmpty()) {
        if (required)
            throw BadParameter{name, QStringLiteral("required")};
        return std::nullopt;
    }
    bool ok = false;
    const double v = trimControl(q.value(name)).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw BadParameter{name, QStringLiteral("not a number")};
    return v;
}

double numberOr(const ApiQuery& q, const QString& name, double fallback) {
    return number(q, name).value_or(fallback);
}

std::optional<int> whole(const ApiQuery& q, const QString& name) {
    const auto v = number(q, name);
    if (!v)
        return std::nullopt;
    if (*v != std::floor(*v) || std::abs(*v) > 1e9)
        throw BadParameter{name, QStringLiteral("not a whole number")};
    return int(*v);
}

bool flag(const ApiQuery& q, const QString& name) {
    const QString v = trimControl(q.value(name)).toLower();
    if (v.isEmpty() || v == u'0' || v == QLatin1String("false"))
        return false;
    if (v == u'1' || v == QLatin1String("true"))
        return true;
    throw BadParameter{name, QStringLiteral("expected 0, 1, false or true")};
}

// Rounded to 0.001 so that answers do not carry binary noise.
QJsonValue rounded(double v) {
    return std::round(v * 1000) / 1000;
}
QJsonValue rounded(const std::optional<double>& v) {
    return v ? rounded(*v) : QJsonValue(QJsonValue::Null);
}

ApiReply jsonReply(const QJsonObject& o) {
    return ApiReply::json(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

BoardProfile profileOf(const ApiQuery& q, const LoadSnapshot& s) {
    const QString name = q.value(QStringLiteral("profile"), QString::fromUtf16(kDefaultFlute));
    const std::vector<BoardProfile> none;
    const auto profile = findBoardProfile(s.profiles ? *s.profiles : none, trimControl(name));
    if (!profile)
        throw BadParameter{QStringLiteral("profile"),
                           QStringLiteral("no such board profile: ") + trimControl(name)};
    if (!(profile->thicknessMm > 0))
        throw BadParameter{QStringLiteral("profile"),
                           QStringLiteral("the profile has no board thickness")};
    return *profile;
}

// The selected box, with the grade of `grade=` in place of its own when one is given (a box
// imported without a grade).
CatalogBox selectedBoxOf(const ApiQuery& q, const LoadSnapshot& s) {
    CatalogBox box = *s.selected;
    if (const QString grade = trimControl(q.value(QStringLiteral("grade"))); !grade.isEmpty())
        box.boardGrade = grade;
    return box;
}

QJsonObject boxObject(const CatalogBox& box, const BoxSizeMm& outer) {
    return {{QStringLiteral("gost"), box.gost},
            {QStringLiteral("boxNumber"), box.number},
            {QStringLiteral("grade"), box.boardGrade},
            {QStringLiteral("inner"), apiSizeObject({box.length, box.width, box.height})},
            {QStringLiteral("outer"), apiSizeObject(outer)}};
}

void addStrength(QJsonObject& o, const StrengthResult& r) {
    o[QStringLiteral("bctN")] = rounded(r.bctN);
    o[QStringLiteral("effectiveBctN")] = rounded(r.effectiveBctN);
    o[QStringLiteral("requiredN")] = rounded(r.requiredN);
    o[QStringLiteral("marginPercent")] = rounded(r.marginPercent);
    o[QStringLiteral("pass")] = r.pass ? QJsonValue(*r.pass) : QJsonValue(QJsonValue::Null);
    o[QStringLiteral("maxStackHeightMm")] = rounded(r.maxStackHeightMm);
    o[QStringLiteral("maxStackBoxes")] = rounded(r.maxStackBoxes);
    // A limit rounded up would be a mass that fails.
    o[QStringLiteral("maxMassKg")] =
        r.maxMassKg ? QJsonValue(std::floor(*r.maxMassKg * 1000) / 1000) : QJsonValue::Null;
    o[QStringLiteral("boxesAbove")] = r.boxesAbove;
    o[QStringLiteral("loadN")] = rounded(r.loadN);
    o[QStringLiteral("safetyFactor")] = rounded(r.safetyFactor);
    o[QStringLiteral("humidityFactor")] = rounded(r.humidityFactor);
    o[QStringLiteral("printFactor")] = rounded(r.printFactor);
    if (!r.missing.empty()) {
        QJsonArray keys;
        for (const MissingFigure& m : r.missing)
            keys.append(m.key);
        o[QStringLiteral("missing")] = keys;
        o[QStringLiteral("missingText")] = missingText(r.missing);
    }
}

template <typename F> ApiReply answer(F&& f) {
    try {
        return f();
    } catch (const BadParameter& bad) {
        return badParameter(bad);
    }
}

// The query parameter that sets a figure of the pallet request.
QString palletParameter(PalletFigure figure) {
    switch (figure) {
    case PalletFigure::PalletSize:
        return QStringLiteral("pallet");
    case PalletFigure::PalletHeight:
        return QStringLiteral("palletHeightMm");
    case PalletFigure::LoadHeight:
        return QStringLiteral("maxHeightMm");
    case PalletFigure::Overhang:
        return QStringLiteral("overhangMm");
    case PalletFigure::BoxMass:
        return QStringLiteral("massKg");
    case PalletFigure::MaxLoad:
        return QStringLiteral("maxLoadKg");
    case PalletFigure::BoxSize:
        break; // not a parameter: the catalogue's box
    }
    return {};
}

} // namespace

ApiReply fitRoute(const ApiQuery& q, const LoadSnapshot& s) {
    return answer([&] {
        FitRequest r;
        r.length = *number(q, QStringLiteral("length"), true);
        r.width = *number(q, QStringLiteral("width"), true);
        r.height = *number(q, QStringLiteral("height"), true);
        r.clearance = numberOr(q, QStringLiteral("clearance"), kDefaultClearanceMm);
        r.allowTipping = flag(q, QStringLiteral("tipping"));
        r.alongLength = whole(q, QStringLiteral("alongLength")).value_or(1);
        r.alongWidth = whole(q, QStringLiteral("alongWidth")).value_or(1);
        r.alongHeight = whole(q, QStringLiteral("alongHeight")).value_or(1);
        const int limit = whole(q, QStringLiteral("limit")).value_or(kDefaultFitLimit);
        for (const auto& [name, value] :
             {std::pair{"length", r.length}, {"width", r.width}, {"height", r.height}})
            if (!(value > 0))
                throw BadParameter{QLatin1String(name), QStringLiteral("must be above 0")};
        if (r.clearance < 0)
            throw BadParameter{QStringLiteral("clearance"), QStringLiteral("must not be negative")};
        for (const auto& [name, value] : {std::pair{"alongLength", r.alongLength},
                                          {"alongWidth", r.alongWidth},
                                          {"alongHeight", r.alongHeight}})
            if (value < 1 || value > kMaxProductsPerSide)
                throw BadParameter{QLatin1String(name),
                                   QStringLiteral("from 1 to %1").arg(kMaxProductsPerSide)};
        if (limit < 1 || limit > kMaxFitLimit)
            throw BadParameter{QStringLiteral("limit"),
                               QStringLiteral("from 1 to %1").arg(kMaxFitLimit)};
        static const std::vector<CatalogBox> none;
        const std::vector<CatalogBox>& boxes = s.boxes ? *s.boxes : none;
        const std::vector<FitResult> fits = searchFits(boxes, r);
        QJsonArray list;
        for (std::size_t i = 0; i < fits.size() && int(i) < limit; ++i) {
            const CatalogBox& b = boxes[std::size_t(fits[i].index)];
            list.append(QJsonObject{{QStringLiteral("gost"), b.gost},
                                    {QStringLiteral("boxNumber"), b.number},
                                    {QStringLiteral("length"), apiSizeMm(b.length)},
                                    {QStringLiteral("width"), apiSizeMm(b.width)},
                                    {QStringLiteral("height"), apiSizeMm(b.height)},
                                    {QStringLiteral("fillPercent"), rounded(fits[i].fillPercent)}});
        }
        return jsonReply({{QStringLiteral("boxes"), list}, {"total", int(fits.size())}});
    });
}

ApiReply strengthRoute(const ApiQuery& q, const LoadSnapshot& s) {
    return answer([&] {
        const std::optional<double> mass = number(q, QStringLiteral("massKg"), true);
        if (*mass < 0)
            throw BadParameter{QStringLiteral("massKg"), QStringLiteral("must not be negative")};
        if (*mass > kMaxBoxMassKg)
            throw BadParameter{QStringLiteral("massKg"), QStringLiteral("at most 100000")};
        const double stack = numberOr(q, QStringLiteral("stackHeightMm"), 2500);
        if (!(stack > 0 && stack <= kMaxStackHeightMm))
            throw BadParameter{QStringLiteral("stackHeightMm"),
                               QStringLiteral("above 0 and at most 100000")};
        const std::optional<int> days = whole(q, QStringLiteral("days"));
        if (days && *days < 0)
            throw BadParameter{QStringLiteral("days"), QStringLiteral("must not be negative")};
        const std::optional<double> humidity = number(q, QStringLiteral("humidity"));
        if (humidity && !(*humidity >= 0 && *humidity <= 100))
            throw BadParameter{QStringLiteral("humidity"), QStringLiteral("from 0 to 100")};
        const std::optional<double> print = number(q, QStringLiteral("printCoverage"));
        if (print && !(*print >= 0 && *print <= 100))
            throw BadParameter{QStringLiteral("printCoverage"), QStringLiteral("from 0 to 100")};
        const BoardProfile profile = profileOf(q, s);
        if (!s.selected)
            return ApiReply::error(404, QStringLiteral("no box selected"));
        const CatalogBox box = selectedBoxOf(q, s);
        static const std::vector<BoardGrade> noGrades;
        StrengthInput in = strengthInputFor(box, profile, s.grades ? *s.grades : noGrades);
        in.massKg = *mass;
        in.stackHeightMm = stack;
        in.storageDays = days;
        in.humidityPercent = humidity;
        in.printCoveragePercent = print;
        const QString invalid = strengthInputError(in);
        if (!invalid.isEmpty())
            return ApiReply::error(422, invalid);
        const StrengthResult r =
            checkStackStrength(in, s.factors ? *s.factors : defaultStrengthFactors());
        QJsonObject o = boxObject(box, outerSizesOf(box, profile));
        o[QStringLiteral("profile")] = profile.flute;
        o[QStringLiteral("thicknessMm")] = profile.thicknessMm;
        o[QStringLiteral("ectKnPerM")] = rounded(in.ectKnPerM);
        o[QStringLiteral("massKg")] = *mass;
        o[QStringLiteral("stackHeightMm")] = stack;
        o[QStringLiteral("days")] = days ? QJsonValue(*days) : QJsonValue(QJsonValue::Null);
        o[QStringLiteral("humidity")] = rounded(humidity);
        o[QStringLiteral("printCoverage")] = rounded(print);
        addStrength(o, r);
        return jsonReply(o);
    });
}

ApiReply palletRoute(const ApiQuery& q, const LoadSnapshot& s) {
    return answer([&] {
        double length = 1200, width = 800;
        if (q.contains(QStringLiteral("pallet")) &&
            !parsePalletSize(q.value(QStringLiteral("pallet")), length, width))
            throw BadParameter{QStringLiteral("pallet"),
                               QStringLiteral("expected length x width in mm, e.g. 1200x800")};
        const BoardProfile profile = profileOf(q, s);
        // Every parameter is read before the box is asked for: a bad one is named first.
        const double maxHeightMm = numberOr(q, QStringLiteral("maxHeightMm"), 1800);
        const double palletHeightMm =
            numberOr(q, QStringLiteral("palletHeightMm"), kDefaultPalletHeightMm);
        const double overhangMm = numberOr(q, QStringLiteral("overhangMm"), 0);
        const std::optional<double> boxMassKg = number(q, QStringLiteral("massKg"));
        const std::optional<double> maxLoadKg = number(q, QStringLiteral("maxLoadKg"));
        for (const auto& [name, mass] : {std::pair{QStringLiteral("massKg"), boxMassKg},
                                         std::pair{QStringLiteral("maxLoadKg"), maxLoadKg}})
            if (mass && *mass > kMaxPalletMassKg)
                throw BadParameter{name, QStringLiteral("at most 100000")};
        if (!s.selected)
            return ApiReply::error(404, QStringLiteral("no box selected"));
        const CatalogBox box = selectedBoxOf(q, s);
        PalletRequest r = palletRequestFor(box, profile);
        r.palletLength = length;
        r.palletWidth = width;
        r.maxHeightMm = maxHeightMm;
        r.palletHeightMm = palletHeightMm;
        r.overhangMm = overhangMm;
        r.boxMassKg = boxMassKg;
        r.maxLoadKg = maxLoadKg;
        if (const auto fault = palletRequestFault(r)) {
            if (fault->figure == PalletFigure::BoxSize) // the catalogue's box, not a parameter
                return ApiReply::error(422, fault->message);
            QString parameter = palletParameter(fault->figure);
            // A load no higher than the pallet: name the figure the caller sent, not the default.
            if (fault->figure == PalletFigure::LoadHeight && !q.contains(parameter) &&
                q.contains(QStringLiteral("palletHeightMm")))
                parameter = QStringLiteral("palletHeightMm");
            throw BadParameter{parameter, fault->message};
        }
        const PalletPlan plan = planPallet(r);
        QJsonArray layer;
        for (const Placement& p : plan.layer.boxes)
            layer.append(QJsonObject{{QStringLiteral("x"), rounded(p.x)},
                                     {QStringLiteral("y"), rounded(p.y)},
                                     {QStringLiteral("length"), apiSizeMm(p.length)},
                                     {QStringLiteral("width"), apiSizeMm(p.width)}});
        QJsonObject o = boxObject(box, outerSizesOf(box, profile));
        // As sent: the shortest text that reads back to the same sizes.
        const auto exact = [](double v) {
            return QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest);
        };
        o[QStringLiteral("pallet")] = QStringLiteral("%1x%2").arg(exact(length), exact(width));
        o[QStringLiteral("profile")] = profile.flute;
        o[QStringLiteral("maxHeightMm")] = r.maxHeightMm;
        o[QStringLiteral("palletHeightMm")] = r.palletHeightMm;
        o[QStringLiteral("overhangMm")] = r.overhangMm;
        o[QStringLiteral("method")] = plan.layer.method;
        o[QStringLiteral("boxesPerLayer")] = int(plan.layer.boxes.size());
        o[QStringLiteral("blockPatternBoxes")] = plan.blockOnly;
        o[QStringLiteral("areaBound")] = plan.bound;
        o[QStringLiteral("layers")] = plan.layers;
        o[QStringLiteral("limitedByMass")] = plan.limitedByMass;
        o[QStringLiteral("boxesPerPallet")] = plan.boxesPerPallet;
        o[QStringLiteral("areaUsePercent")] = rounded(plan.areaUsePercent);
        o[QStringLiteral("loadHeightMm")] = rounded(plan.loadHeightMm);
        o[QStringLiteral("totalMassKg")] = rounded(plan.totalMassKg);
        o[QStringLiteral("layer")] = layer;
        if (r.boxMassKg && plan.layers > 0) {
            // The bottom box of the load carries the layers above it.
            static const std::vector<BoardGrade> noGrades;
            StrengthInput in = strengthInputFor(box, profile, s.grades ? *s.grades : noGrades);
            in.massKg = *r.boxMassKg;
            in.boxesAbove = plan.layers - 1;
            QJsonObject strength;
            // Figures the strength check refuses (a grade's ECT stored negative by hand) give
            // its reason rather than a verdict.
            if (const QString invalid = strengthInputError(in); !invalid.isEmpty())
                strength[QStringLiteral("error")] = invalid;
            else
                addStrength(strength, checkStackStrength(in, s.factors ? *s.factors
                                                                       : defaultStrengthFactors()));
            o[QStringLiteral("bottomBoxStrength")] = strength;
        }
        return jsonReply(o);
    });
}

void addLoadRoutes(JsonApiServer& server, const LoadSnapshotHolder& holder) {
    server.addRoute(QStringLiteral("/api/fit"),
                    [&holder](const ApiQuery& q) { return fitRoute(q, holder.get()); });
    server.addRoute(QStringLiteral("/api/selected-box/strength"),
                    [&holder](const ApiQuery& q) { return strengthRoute(q, holder.get()); });
    server.addRoute(QStringLiteral("/api/selected-box/pallet"),
                    [&holder](const ApiQuery& q) { return palletRoute(q, holder.get()); });
}
