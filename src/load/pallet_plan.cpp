#include "load/pallet_plan.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {
bool positive(double v) {
    return std::isfinite(v) && v > 0;
}
} // namespace

std::optional<PalletRequestFault> palletRequestFault(const PalletRequest& r) {
    const auto fault = [](PalletFigure figure, const QString& message) {
        return std::optional<PalletRequestFault>{{figure, message}};
    };
    if (!positive(r.palletLength) || !positive(r.palletWidth) || r.palletLength < 1 ||
        r.palletWidth < 1 || r.palletLength > kMaxPalletSideMm || r.palletWidth > kMaxPalletSideMm)
        return fault(PalletFigure::PalletSize,
                     QStringLiteral("размеры паллеты должны быть от 1 до 100 000 мм"));
    if (!positive(r.boxLength) || !positive(r.boxWidth) || !positive(r.boxHeight))
        return fault(PalletFigure::BoxSize,
                     QStringLiteral("размеры ящика должны быть больше нуля"));
    // A catalogue may hold any finite size; one beyond every pallet would also overflow the
    // search's raster.
    if (std::max({r.boxLength, r.boxWidth, r.boxHeight}) > kMaxPalletSideMm)
        return fault(PalletFigure::BoxSize,
                     QStringLiteral("размеры ящика больше 100 000 мм: такой ящик не ставят на "
                                    "паллету"));
    if (!std::isfinite(r.palletHeightMm) || r.palletHeightMm < 0)
        return fault(PalletFigure::PalletHeight,
                     QStringLiteral("высота паллеты не может быть отрицательной"));
    if (!positive(r.maxHeightMm) || r.maxHeightMm <= r.palletHeightMm)
        return fault(PalletFigure::LoadHeight,
                     QStringLiteral("высота груза должна быть больше высоты паллеты"));
    if (r.maxHeightMm > kMaxLoadHeightMm)
        return fault(PalletFigure::LoadHeight,
                     QStringLiteral("высота груза — не больше 100 000 мм"));
    if (!std::isfinite(r.overhangMm) || r.overhangMm < 0 || r.overhangMm > 1000)
        return fault(PalletFigure::Overhang, QStringLiteral("свес — от 0 до 1 000 мм"));
    // What a layer can hold at most, not the deck's area over the box's: 100 × 100 boxes of
    // 10.05 mm fill 1 010 mm, where the areas' ratio is 10 099.
    // A box side below the raster's unit (a board of nanometres) has no raster: the areas bound it.
    const double deckLength = r.palletLength + 2 * r.overhangMm;
    const double deckWidth = r.palletWidth + 2 * r.overhangMm;
    const int layerBound = rasterAreaBound(deckLength, deckWidth, r.boxLength, r.boxWidth);
    if ((layerBound > 0 ? layerBound : areaBound(deckLength, deckWidth, r.boxLength, r.boxWidth)) >
        kMaxBoxesPerLayer)
        return fault(PalletFigure::PalletSize,
                     QStringLiteral("в слой вошло бы больше 10 000 ящиков: размеры паллеты или "
                                    "ящика не подходят друг к другу"));
    if ((r.maxHeightMm - r.palletHeightMm) / r.boxHeight > kMaxLayers)
        return fault(PalletFigure::LoadHeight,
                     QStringLiteral("в груз вошло бы больше 100 000 слоёв: размеры ящика или "
                                    "высота груза не подходят друг к другу"));
    if (r.boxMassKg && !(std::isfinite(*r.boxMassKg) && *r.boxMassKg >= 0))
        return fault(PalletFigure::BoxMass,
                     QStringLiteral("масса ящика не может быть отрицательной"));
    if (r.boxMassKg && *r.boxMassKg > kMaxPalletMassKg)
        return fault(PalletFigure::BoxMass, QStringLiteral("масса ящика — не больше 100 000 кг"));
    if (r.maxLoadKg && !positive(*r.maxLoadKg))
        return fault(PalletFigure::MaxLoad,
                     QStringLiteral("наибольшая масса груза должна быть больше нуля"));
    if (r.maxLoadKg && *r.maxLoadKg > kMaxPalletMassKg)
        return fault(PalletFigure::MaxLoad,
                     QStringLiteral("наибольшая масса груза — не больше 100 000 кг"));
    return std::nullopt;
}

PalletPlan planPallet(const PalletRequest& r) {
    PalletPlan plan;
    const double deckLength = r.palletLength + 2 * r.overhangMm;
    const double deckWidth = r.palletWidth + 2 * r.overhangMm;
    plan.layer = bestLayerPattern(deckLength, deckWidth, r.boxLength, r.boxWidth);
    // The search packs from the deck's corner; the layer is centred on the pallet, so the layer
    // turned by 180° above it rests on the same footprint (box on box for a block pattern, the
    // load's slack and overhang the same on opposite sides) instead of shifted by all the slack.
    if (!plan.layer.boxes.empty()) {
        double minX = plan.layer.boxes.front().x, maxX = minX;
        double minY = plan.layer.boxes.front().y, maxY = minY;
        for (const Placement& p : plan.layer.boxes) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x + p.length);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y + p.width);
        }
        // On the thousandth of a millimetre, the finest unit of the search, so boxes that touch
        // still touch when their places are written to that precision (the JSON API's).
        const auto onGrid = [](double mm) { return std::floor(mm * 1000 + 1e-6) / 1000; };
        const double dx = onGrid((r.palletLength - (maxX - minX)) / 2 - minX);
        const double dy = onGrid((r.palletWidth - (maxY - minY)) / 2 - minY);
        for (Placement& p : plan.layer.boxes) {
            p.x += dx;
            p.y += dy;
        }
    }
    plan.blockOnly = int(blockPattern(deckLength, deckWidth, r.boxLength, r.boxWidth).boxes.size());
    plan.bound = areaBound(deckLength, deckWidth, r.boxLength, r.boxWidth);
    const int perLayer = int(plan.layer.boxes.size());
    plan.layersByHeight =
        perLayer > 0 ? int(std::floor((r.maxHeightMm - r.palletHeightMm) / r.boxHeight + 1e-9)) : 0;
    plan.layers = plan.layersByHeight;
    if (r.maxLoadKg && r.boxMassKg && *r.boxMassKg > 0 && perLayer > 0) {
        // Compared as a double first: a light box under a large mass limit allows more layers
        // than an int holds.
        const double byMass = std::floor(*r.maxLoadKg / (*r.boxMassKg * perLayer) + 1e-9);
        if (byMass < plan.layers) {
            plan.layers = int(byMass);
            plan.limitedByMass = true;
        }
    }
    plan.boxesPerPallet = perLayer * plan.layers;
    plan.areaUsePercent =
        perLayer * r.boxLength * r.boxWidth / (r.palletLength * r.palletWidth) * 100;
    plan.loadHeightMm = r.palletHeightMm + plan.layers * r.boxHeight;
    if (r.boxMassKg)
        plan.totalMassKg = *r.boxMassKg * plan.boxesPerPallet;
    return plan;
}

bool parsePalletSize(QStringView text, double& length, double& width) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d+(?:[.,]\\d+)?)\\s*[xXхХ×*]\\s*(\\d+(?:[.,]\\d+)?)\\s*$"));
    const QRegularExpressionMatch m = form.match(text.toString());
    if (!m.hasMatch())
        return false;
    bool ok1 = false, ok2 = false;
    length = m.captured(1).replace(u',', u'.').toDouble(&ok1);
    width = m.captured(2).replace(u',', u'.').toDouble(&ok2);
    return ok1 && ok2 && length > 0 && width > 0;
}
