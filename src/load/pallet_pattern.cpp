#include "load/pallet_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {
// Sizes in tenths of a millimetre.
constexpr double kUnitsPerMm = 10.0;

int floorUnits(double mm) {
    return int(std::floor(mm * kUnitsPerMm + 1e-7));
}
int ceilUnits(double mm) {
    return int(std::ceil(mm * kUnitsPerMm - 1e-7));
}

enum class Cut : std::uint8_t { None, Block, Vertical, Horizontal, FiveBlock };

struct Decision {
    int value = -1; // -1: not computed yet
    Cut cut = Cut::None;
    bool turned = false; // block: the box's length along the rectangle's height
    int at = 0;          // cut position
};

struct Five {
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

class LayerSearch {
public:
    LayerSearch(int width, int height, int boxLength, int boxWidth)
        : m_width(width), m_height(height), m_a(boxLength), m_b(boxWidth) {
        const int most = std::max(width, height);
        // Raster points: every sum i × a + j × b up to the pallet's larger side. A pattern in a
        // rectangle keeps its boxes when the rectangle shrinks to the raster points below its
        // sides.
        std::vector<char> isPoint(std::size_t(most) + 1, 0);
        for (int i = 0; i * m_a <= most; ++i)
            for (int j = 0; i * m_a + j * m_b <= most; ++j)
                isPoint[std::size_t(i * m_a + j * m_b)] = 1;
        m_reduced.assign(std::size_t(most) + 1, 0);
        int last = 0;
        for (int v = 0; v <= most; ++v) {
            if (isPoint[std::size_t(v)]) {
                last = int(m_points.size());
                m_points.push_back(v);
            }
            m_reduced[std::size_t(v)] = last;
        }
        m_memo.assign(m_points.size() * m_points.size(), Decision{});
    }

    int bound(int w, int h) const { return int((std::int64_t(w) * h) / (std::int64_t(m_a) * m_b)); }

    int blockValue(int w, int h, bool& turned) const {
        const int upright = (w / m_a) * (h / m_b);
        const int across = (w / m_b) * (h / m_a);
        turned = across > upright;
        return std::max(upright, across);
    }

    // The best guillotine pattern of a w × h rectangle (recursive two-stage cuts).
    int guillotine(int w, int h) {
        const int iw = m_reduced[std::size_t(w)], ih = m_reduced[std::size_t(h)];
        Decision& d = m_memo[std::size_t(iw) * m_points.size() + std::size_t(ih)];
        if (d.value >= 0)
            return d.value;
        w = m_points[std::size_t(iw)];
        h = m_points[std::size_t(ih)];
        Decision best;
        best.cut = Cut::Block;
        best.value = blockValue(w, h, best.turned);
        const int limit = bound(w, h);
        for (std::size_t p = 1; p < m_points.size() && m_points[p] <= w / 2 && best.value < limit;
             ++p) {
            const int v = guillotine(m_points[p], h) + guillotine(w - m_points[p], h);
            if (v > best.value)
                best = {v, Cut::Vertical, false, m_points[p]};
        }
        for (std::size_t q = 1; q < m_points.size() && m_points[q] <= h / 2 && best.value < limit;
             ++q) {
            const int v = guillotine(w, m_points[q]) + guillotine(w, h - m_points[q]);
            if (v > best.value)
                best = {v, Cut::Horizontal, false, m_points[q]};
        }
        m_memo[std::size_t(iw) * m_points.size() + std::size_t(ih)] = best;
        return best.value;
    }

    // The best first-order non-guillotine pattern of the whole pallet: five blocks around a
    // centre, each filled by its best guillotine pattern.
    std::optional<Five> fiveBlock(int& value) {
        const int w = m_width, h = m_height;
        const int limit = bound(w, h);
        std::optional<Five> found;
        const auto inside = [](const std::vector<int>& pts, int max) {
            std::vector<int> v;
            for (int p : pts)
                if (p > 0 && p < max)
                    v.push_back(p);
            return v;
        };
        const std::vector<int> xs = inside(m_points, w), ys = inside(m_points, h);
        for (std::size_t i1 = 0; i1 < xs.size() && value < limit; ++i1)
            for (std::size_t i2 = i1 + 1; i2 < xs.size() && value < limit; ++i2)
                for (std::size_t j1 = 0; j1 < ys.size() && value < limit; ++j1)
                    for (std::size_t j2 = j1 + 1; j2 < ys.size() && value < limit; ++j2) {
                        const int x1 = xs[i1], x2 = xs[i2], y1 = ys[j1], y2 = ys[j2];
                        // Blocks: left (x1 × y2), bottom (w − x1 × y1), right (w − x2 × h − y1),
                        // top (x2 × h − y2) and the centre (x2 − x1 × y2 − y1).
                        const int upper = bound(x1, y2) + bound(w - x1, y1) +
                                          bound(w - x2, h - y1) + bound(x2, h - y2) +
                                          bound(x2 - x1, y2 - y1);
                        if (upper <= value)
                            continue;
                        const int v = guillotine(x1, y2) + guillotine(w - x1, y1) +
                                      guillotine(w - x2, h - y1) + guillotine(x2, h - y2) +
                                      guillotine(x2 - x1, y2 - y1);
                        if (v > value) {
                            value = v;
                            found = Five{x1, x2, y1, y2};
                        }
                    }
        return found;
    }

    void emitGuillotine(int x0, int y0, int w, int h, std::vector<Placement>& out) {
        guillotine(w, h);
        const Decision d = m_memo[std::size_t(m_reduced[std::size_t(w)]) * m_points.size() +
                                  std::size_t(m_reduced[std::size_t(h)])];
        switch (d.cut) {
        case Cut::Vertical:
            emitGuillotine(x0, y0, d.at, h, out);
            emitGuillotine(x0 + d.at, y0, w - d.at, h, out);
            return;
        case Cut::Horizontal:
            emitGuillotine(x0, y0, w, d.at, out);
            emitGuillotine(x0, y0 + d.at, w, h - d.at, out);
            return;
        default: {
            const int bw = d.turned ? m_b : m_a, bh = d.turned ? m_a : m_b;
            for (int i = 0; (i + 1) * bw <= w; ++i)
                for (int j = 0; (j + 1) * bh <= h; ++j)
                    out.push_back(Placement{double(x0 + i * bw), double(y0 + j * bh), double(bw),
                                            double(bh)});
        }
        }
    }

    // How the top of a guillotine pattern is cut: 0 block, 1 two blocks, 2 deeper.
    int guillotineDepth(int w, int h) {
        guillotine(w, h);
        const Decision d = m_memo[std::size_t(m_reduced[std::size_t(w)]) * m_points.size() +
                                  std::size_t(m_reduced[std::size_t(h)])];
        if (d.cut == Cut::Block)
            return 0;
        const bool vertical = d.cut == Cut::Vertical;
        const int a = vertical ? guillotineDepth(d.at, h) : guillotineDepth(w, d.at);
        const int b = vertical ? guillotineDepth(w - d.at, h) : guillotineDepth(w, h - d.at);
        return a == 0 && b == 0 ? 1 : 2;
    }

private:
    int m_width, m_height, m_a, m_b;
    std::vector<int> m_points;  // raster points, ascending
    std::vector<int> m_reduced; // value -> index of the largest raster point not above it
    std::vector<Decision> m_memo;
};

bool usable(double palletLength, double palletWidth, double boxLength, double boxWidth) {
    for (double v : {palletLength, palletWidth, boxLength, boxWidth})
        if (!(std::isfinite(v) && v > 0))
            return false;
    // Sizes beyond a few hundred metres are no pallet; they would only cost memory.
    return palletLength <= 1e5 && palletWidth <= 1e5;
}

std::vector<Placement> toMillimetres(std::vector<Placement> boxes, double boxLength,
                                     double boxWidth, int a) {
    for (Placement& p : boxes) {
        const bool alongLength = int(p.length) == a;
        p.x /= kUnitsPerMm;
        p.y /= kUnitsPerMm;
        p.length = alongLength ? boxLength : boxWidth;
        p.width = alongLength ? boxWidth : boxLength;
    }
    return boxes;
}
} // namespace

int areaBound(double palletLength, double palletWidth, double boxLength, double boxWidth) {
    if (!usable(palletLength, palletWidth, boxLength, boxWidth))
        return 0;
    return int(std::floor(palletLength * palletWidth / (boxLength * boxWidth) + 1e-9));
}

LayerPattern blockPattern(double palletLength, double palletWidth, double boxLength,
                          double boxWidth) {
    LayerPattern layer;
    layer.method = QStringLiteral("блочная");
    if (!usable(palletLength, palletWidth, boxLength, boxWidth))
        return layer;
    const int w = floorUnits(palletLength), h = floorUnits(palletWidth);
    const int a = ceilUnits(boxLength), b = ceilUnits(boxWidth);
    if (a > std::max(w, h) && b > std::max(w, h))
        return layer;
    const bool turned = (w / b) * (h / a) > (w / a) * (h / b);
    const int bw = turned ? b : a, bh = turned ? a : b;
    for (int i = 0; (i + 1) * bw <= w; ++i)
        for (int j = 0; (j + 1) * bh <= h; ++j)
            layer.boxes.push_back(
                Placement{double(i * bw), double(j * bh), double(bw), double(bh)});
    layer.boxes = toMillimetres(std::move(layer.boxes), boxLength, boxWidth, a);
    return layer;
}

LayerPattern bestLayerPattern(double palletLength, double palletWidth, double boxLength,
                              double boxWidth) {
    LayerPattern layer;
    layer.method = QStringLiteral("блочная");
    if (!usable(palletLength, palletWidth, boxLength, boxWidth))
        return layer;
    const int w = floorUnits(palletLength), h = floorUnits(palletWidth);
    const int a = ceilUnits(boxLength), b = ceilUnits(boxWidth);
    if (std::min(a, b) > std::max(w, h))
        return layer;
    LayerSearch search(w, h, a, b);
    int value = search.guillotine(w, h);
    const std::optional<Five> five =
        value < search.bound(w, h) ? search.fiveBlock(value) : std::nullopt;
    std::vector<Placement> boxes;
    if (five) {
        const auto [x1, x2, y1, y2] = *five;
        search.emitGuillotine(0, 0, x1, y2, boxes);
        search.emitGuillotine(x1, 0, w - x1, y1, boxes);
        search.emitGuillotine(x2, y1, w - x2, h - y1, boxes);
        search.emitGuillotine(0, y2, x2, h - y2, boxes);
        search.emitGuillotine(x1, y1, x2 - x1, y2 - y1, boxes);
        layer.method = QStringLiteral("пятиблочная");
    } else {
        search.emitGuillotine(0, 0, w, h, boxes);
        static const QString kinds[] = {QStringLiteral("блочная"), QStringLiteral("двухблочная"),
                                        QStringLiteral("гильотинная")};
        layer.method = kinds[search.guillotineDepth(w, h)];
    }
    layer.boxes = toMillimetres(std::move(boxes), boxLength, boxWidth, a);
    return layer;
}

std::vector<Placement> turnedLayer(const std::vector<Placement>& boxes, double palletLength,
                                   double palletWidth) {
    std::vector<Placement> turned;
    turned.reserve(boxes.size());
    for (const Placement& p : boxes)
        turned.push_back(Placement{palletLength - p.x - p.length, palletWidth - p.y - p.width,
                                   p.length, p.width});
    return turned;
}
