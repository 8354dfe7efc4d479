#include "load/fit_search.h"

#include "base/number_format.h"
#include "db/sqlite_functions.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kFitToleranceMm = 1e-6;
bool positive(double v) {
    return std::isfinite(v) && v > 0;
}

// The product's orientations: upright first (as given, then turned about the vertical axis),
// then the four ways of laying it on a side.
constexpr std::array<std::array<int, 3>, 6> kOrientations{
    {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0}}};
} // namespace

QString fitRequestError(const FitRequest& r) {
    if (!positive(r.length))
        return QStringLiteral("длина товара должна быть больше нуля");
    if (!positive(r.width))
        return QStringLiteral("ширина товара должна быть больше нуля");
    if (!positive(r.height))
        return QStringLiteral("высота товара должна быть больше нуля");
    if (!std::isfinite(r.clearance) || r.clearance < 0)
        return QStringLiteral("зазор не может быть отрицательным");
    for (int n : {r.alongLength, r.alongWidth, r.alongHeight})
        if (n < 1 || n > kMaxProductsPerSide)
            return QStringLiteral("число товаров по стороне — от 1 до %1").arg(kMaxProductsPerSide);
    return {};
}

std::vector<FitResult> searchFits(const std::vector<CatalogBox>& boxes, const FitRequest& r) {
    std::vector<FitResult> found;
    if (!fitRequestError(r).isEmpty())
        return found;
    const std::array<double, 3> product{r.length, r.width, r.height};
    const std::array<double, 3> count{double(r.alongLength), double(r.alongWidth),
                                      double(r.alongHeight)};
    const double productsVolume = r.length * r.width * r.height * count[0] * count[1] * count[2];
    const int orientations = r.allowTipping ? 6 : 2;
    // The space each orientation needs, computed once rather than per box.
    std::array<std::array<double, 3>, 6> need{};
    for (int o = 0; o < orientations; ++o)
        for (int axis = 0; axis < 3; ++axis)
            // Less a micrometre: decimal sizes summed in binary (93.4 × 3 + 2 × 2.4) come out a
            // hair above the box they fill exactly.
            need[o][axis] =
                product[kOrientations[o][axis]] * count[axis] + 2 * r.clearance - kFitToleranceMm;

    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const CatalogBox& box = boxes[i];
        // A row that leaves a size empty (read as 0) holds nothing, however small the product.
        if (!(box.length > 0 && box.width > 0 && box.height > 0))
            continue;
        for (int o = 0; o < orientations; ++o) {
            if (need[o][0] > box.length || need[o][1] > box.width || need[o][2] > box.height)
                continue;
            const double volume = box.length * box.width * box.height;
            FitResult fit;
            fit.index = int(i);
            fit.fillPercent = productsVolume / volume * 100;
            fit.wastedVolumeDm3 = (volume - productsVolume) / 1e6;
            for (int axis = 0; axis < 3; ++axis)
                fit.placed[axis] = product[kOrientations[o][axis]];
            fit.tipped = o >= 2;
            found.push_back(fit);
            break; // every orientation fills the box alike; the first one that fits is shown
        }
    }
    std::sort(found.begin(), found.end(), [](const FitResult& a, const FitResult& b) {
        return a.wastedVolumeDm3 < b.wastedVolumeDm3;
    });
    // Equal waste keeps the catalogue's own order: 9142 before 13511, №9 before №10. Sizes on a
    // module tie by the thousand, so the keys are made once per tied box, not per comparison.
    QHash<QString, QString> standardKeys;
    struct Tied {
        QString standardKey;
        QString numberKey;
        FitResult fit;
    };
    std::vector<Tied> tied;
    for (auto run = found.begin(); run != found.end();) {
        const auto end = std::find_if(run, found.end(), [&](const FitResult& f) {
            return f.wastedVolumeDm3 != run->wastedVolumeDm3;
        });
        if (end - run > 1) {
            tied.clear();
            for (auto f = run; f != end; ++f) {
                const CatalogBox& box = boxes[std::size_t(f->index)];
                auto key = standardKeys.constFind(box.gost);
                if (key == standardKeys.constEnd())
                    key = standardKeys.insert(box.gost, naturalSortKey(box.gost));
                tied.push_back({*key, naturalSortKey(box.number), *f});
            }
            std::sort(tied.begin(), tied.end(), [](const Tied& a, const Tied& b) {
                if (a.standardKey != b.standardKey)
                    return a.standardKey < b.standardKey;
                return a.numberKey < b.numberKey;
            });
            for (std::size_t i = 0; i < tied.size(); ++i)
                run[std::ptrdiff_t(i)] = tied[i].fit;
        }
        run = end;
    }
    return found;
}

QString orientationText(const FitResult& f) {
    QString text = formatLocaleNumber(f.placed[0]) + QStringLiteral(" × ") +
                   formatLocaleNumber(f.placed[1]) + QStringLiteral(" × ") +
                   formatLocaleNumber(f.placed[2]);
    if (f.tipped)
        text += QStringLiteral(", на боку");
    return text;
}
