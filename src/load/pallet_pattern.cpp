#include "load/pallet_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>

namespace {
// The search's unit: the coarsest of 0.1, 0.01 and 0.001 mm in which every size is exact, so three
// boxes of 266.65 mm lie on 800 mm; sizes exact in none of them take 0.1 mm (boxes rounded up,
// the pallet down). A finer unit only where it is needed: its raster has more distinct points,
// and its tables one entry a unit of the pallet's side, which kMaxUnits bounds; a pallet too long
// for the exact unit takes the finest within the bound, still rounding as little as it can.
constexpr double kUnitsPerMm[] = {10.0, 100.0, 1000.0};
constexpr double kMaxUnits = 2'000'000;

double unitsPerMm(std::initializer_list<double> sizes) {
    const auto exactIn = [&sizes](double units) {
        return std::all_of(sizes.begin(), sizes.end(), [units](double mm) {
            return std::abs(mm * units - std::round(mm * units)) < 1e-6;
        });
    };
    const double* const exact =
        std::find_if(std::begin(kUnitsPerMm), std::end(kUnitsPerMm), exactIn);
    if (exact == std::end(kUnitsPerMm))
        return kUnitsPerMm[0];
    const double largest = std::max(sizes);
    double units = kUnitsPerMm[0];
    for (const double* u = std::begin(kUnitsPerMm); u <= exact; ++u)
        if (largest * *u <= kMaxUnits)
            units = *u;
    return units;
}

int floorUnits(double mm, double units) {
    return int(std::floor(mm * units + 1e-7));
}
int ceilUnits(double mm, double units) {
    return int(std::ceil(mm * units - 1e-7));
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

// Candidate five-block patterns looked at per layer at most: keeps the slowest footprint (a pallet
// of several metres) below a tenth of a second whatever its raster, since a request to the JSON
// API holds one of its few threads meanwhile. Ordinary pallets stay far below the limit: the
// benchmark's 2 000 footprints find the same layers with it as with ten times as much.
constexpr long kWorkLimit = 4'000'000;
// Cuts tried by the guillotine part at most: on a pallet of several metres its table has a
// quarter of a million rectangles with hundreds of cuts each. A rectangle met after that keeps
// the best cut found so far (a block at least), which is still a pattern that fits.
constexpr long kGuillotineWorkLimit = 2'000'000;
// The search's tables grow with the square of the raster points and its guillotine part with the
// cube; a pallet of ordinary boxes has well under a hundred. Past these limits (tiny boxes on a
// large pallet) only block patterns are looked at.
constexpr double kMaxRasterSums = 4'000'000;
constexpr std::size_t kMaxRasterPoints = 500;

class LayerSearch {
public:
    LayerSearch(int width, int height, int boxLength, int boxWidth)
        : m_width(width), m_height(height), m_a(boxLength), m_b(boxWidth) {
        const int most = std::max(width, height);
        if ((double(most / m_a) + 1) * (double(most / m_b) + 1) > kMaxRasterSums) {
            m_tooLarge = true;
            return;
        }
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
        const std::size_t n = m_points.size();
        if (n > kMaxRasterPoints) {
            m_tooLarge = true;
            return;
        }
        m_memo.assign(n * n, Decision{});
        m_nested.assign(n * n, -1);
        m_nestedFive.assign(n * n, Five{});
    }

    // Past the limits no search may run; bound() needs the raster points, made unless there
    // would be too many sums to make them from.
    bool tooLarge() const { return m_tooLarge; }
    bool hasPoints() const { return !m_points.empty(); }

    int reduce(int v) const { return m_points[std::size_t(m_reduced[std::size_t(v)])]; }

    // No pattern of a w × h rectangle holds more: the area of the rectangle shrunk to raster
    // points over the box's area.
    int bound(int w, int h) const {
        return int((std::int64_t(reduce(w)) * reduce(h)) / (std::int64_t(m_a) * m_b));
    }

    int blockValue(int w, int h, bool& turned) const {
        const int upright = (w / m_a) * (h / m_b);
        const int across = (w / m_b) * (h / m_a);
        turned = across > upright;
        return std::max(upright, across);
    }

    // The best guillotine pattern of a w × h rectangle (recursive cuts between raster points).
    int guillotine(int w, int h) {
        const std::size_t at = index(w, h);
        if (m_memo[at].value >= 0)
            return m_memo[at].value;
        w = reduce(w);
        h = reduce(h);
        Decision best;
        best.cut = Cut::Block;
        best.value = blockValue(w, h, best.turned);
        const int limit = bound(w, h);
        for (std::size_t p = 1; p < m_points.size() && m_points[p] <= w / 2 && best.value < limit &&
                                ++m_guillotineWork <= kGuillotineWorkLimit;
             ++p) {
            const int v = guillotine(m_points[p], h) + guillotine(w - m_points[p], h);
            if (v > best.value)
                best = {v, Cut::Vertical, false, m_points[p]};
        }
        for (std::size_t q = 1; q < m_points.size() && m_points[q] <= h / 2 && best.value < limit &&
                                ++m_guillotineWork <= kGuillotineWorkLimit;
             ++q) {
            const int v = guillotine(w, m_points[q]) + guillotine(w, h - m_points[q]);
            if (v > best.value)
                best = {v, Cut::Horizontal, false, m_points[q]};
        }
        m_memo[at] = best;
        return best.value;
    }

    // The best five-block pattern of a w × h rectangle whose blocks are filled by `fill`, if it
    // beats `value`: blocks left (x1 × y2), bottom (w − x1 × y1), right (w − x2 × h − y1), top
    // (x2 × h − y2) and the centre (x2 − x1 × y2 − y1), 0 < x1 < x2 < w, 0 < y1 < y2 < h.
    template <typename Fill> std::optional<Five> fiveBlock(int w, int h, int& value, Fill fill) {
        w = reduce(w);
        h = reduce(h);
        const int limit = bound(w, h);
        std::optional<Five> found;
        std::vector<int> xs, ys;
        for (int p : m_points) {
            if (p > 0 && p < w)
                xs.push_back(p);
            if (p > 0 && p < h)
                ys.push_back(p);
        }
        for (std::size_t i1 = 0; i1 < xs.size(); ++i1)
            for (std::size_t i2 = i1 + 1; i2 < xs.size(); ++i2)
                for (std::size_t j1 = 0; j1 < ys.size(); ++j1)
                    for (std::size_t j2 = j1 + 1; j2 < ys.size(); ++j2) {
                        if (value >= limit || ++m_work > kWorkLimit)
                            return found;
                        const int x1 = xs[i1], x2 = xs[i2], y1 = ys[j1], y2 = ys[j2];
                        const int upper = bound(x1, y2) + bound(w - x1, y1) +
                                          bound(w - x2, h - y1) + bound(x2, h - y2) +
                                          bound(x2 - x1, y2 - y1);
                        if (upper <= value)
                            continue;
                        const int v = fill(x1, y2) + fill(w - x1, y1) + fill(w - x2, h - y1) +
                                      fill(x2, h - y2) + fill(x2 - x1, y2 - y1);
                        if (v > value) {
                            value = v;
                            found = Five{x1, x2, y1, y2};
                        }
                    }
        return found;
    }

    // The better of the guillotine pattern and the five-block patterns with guillotine blocks.
    int nested(int w, int h) {
        const std::size_t at = index(w, h);
        if (m_nested[at] >= 0)
            return m_nested[at];
        int value = guillotine(w, h);
        const auto five = fiveBlock(w, h, value, [this](int x, int y) { return guillotine(x, y); });
        m_nested[at] = value;
        m_nestedFive[at] = five.value_or(Five{});
        return value;
    }

    // The whole pallet: guillotine, five-block patterns whose blocks are themselves guillotine or
    // five-block patterns, and a cut into two such patterns.
    int search() {
        const int w = m_width, h = m_height;
        m_top = Top{};
        m_top.value = nested(w, h);
        const auto fill = [this](int x, int y) { return nested(x, y); };
        if (const auto five = fiveBlock(w, h, m_top.value, fill)) {
            m_top.five = *five;
            m_top.kind = TopKind::FiveOfNested;
        }
        const int limit = bound(w, h);
        for (std::size_t p = 1; p < m_points.size() && m_points[p] <= w / 2 &&
                                m_top.value < limit && m_work <= kWorkLimit;
             ++p) {
            const int v = nested(m_points[p], h) + nested(w - m_points[p], h);
            if (v > m_top.value)
                m_top = {v, TopKind::Vertical, {}, m_points[p]};
        }
        for (std::size_t q = 1; q < m_points.size() && m_points[q] <= h / 2 &&
                                m_top.value < limit && m_work <= kWorkLimit;
             ++q) {
            const int v = nested(w, m_points[q]) + nested(w, h - m_points[q]);
            if (v > m_top.value)
                m_top = {v, TopKind::Horizontal, {}, m_points[q]};
        }
        return m_top.value;
    }

    // The boxes of the pattern found by search(), in tenths of a millimetre, and its kind.
    std::vector<Placement> placements(QString& method) {
        std::vector<Placement> out;
        const int w = m_width, h = m_height;
        switch (m_top.kind) {
        case TopKind::FiveOfNested:
            emitFive(0, 0, w, h, m_top.five, out, true);
            method = QStringLiteral("пятиблочная");
            return out;
        case TopKind::Vertical:
            emitNested(0, 0, m_top.at, h, out);
            emitNested(m_top.at, 0, w - m_top.at, h, out);
            break;
        case TopKind::Horizontal:
            emitNested(0, 0, w, m_top.at, out);
            emitNested(0, m_top.at, w, h - m_top.at, out);
            break;
        case TopKind::Nested:
            emitNested(0, 0, w, h, out);
            break;
        }
        method = m_usedFive ? QStringLiteral("пятиблочная")
                            : kGuillotineKinds[std::size_t(guillotineDepth(w, h))];
        return out;
    }

    void emitGuillotine(int x0, int y0, int w, int h, std::vector<Placement>& out) {
        guillotine(w, h);
        const Decision d = m_memo[index(w, h)];
        w = reduce(w);
        h = reduce(h);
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

private:
    enum class TopKind : std::uint8_t { Nested, FiveOfNested, Vertical, Horizontal };
    struct Top {
        int value = 0;
        TopKind kind = TopKind::Nested;
        Five five;
        int at = 0;
    };
    inline static const QString kGuillotineKinds[] = {
        QStringLiteral("блочная"), QStringLiteral("двухблочная"), QStringLiteral("гильотинная")};

    std::size_t index(int w, int h) const {
        return std::size_t(m_reduced[std::size_t(w)]) * m_points.size() +
               std::size_t(m_reduced[std::size_t(h)]);
    }

    void emitFive(int x0, int y0, int w, int h, const Five& f, std::vector<Placement>& out,
                  bool nestedBlocks) {
        w = reduce(w);
        h = reduce(h);
        m_usedFive = true;
        const auto place = [&](int x, int y, int bw, int bh) {
            if (nestedBlocks)
                emitNested(x, y, bw, bh, out);
            else
                emitGuillotine(x, y, bw, bh, out);
        };
        place(x0, y0, f.x1, f.y2);
        place(x0 + f.x1, y0, w - f.x1, f.y1);
        place(x0 + f.x2, y0 + f.y1, w - f.x2, h - f.y1);
        place(x0, y0 + f.y2, f.x2, h - f.y2);
        place(x0 + f.x1, y0 + f.y1, f.x2 - f.x1, f.y2 - f.y1);
    }

    void emitNested(int x0, int y0, int w, int h, std::vector<Placement>& out) {
        nested(w, h);
        const Five& f = m_nestedFive[index(w, h)];
        if (f.x2 > 0)
            emitFive(x0, y0, w, h, f, out, false);
        else
            emitGuillotine(x0, y0, w, h, out);
    }

    // How the top of a guillotine pattern is cut: 0 block, 1 two blocks, 2 deeper.
    int guillotineDepth(int w, int h) {
        guillotine(w, h);
        const Decision d = m_memo[index(w, h)];
        w = reduce(w);
        h = reduce(h);
        if (d.cut == Cut::Block)
            return 0;
        const bool vertical = d.cut == Cut::Vertical;
        const int a = vertical ? guillotineDepth(d.at, h) : guillotineDepth(w, d.at);
        const int b = vertical ? guillotineDepth(w - d.at, h) : guillotineDepth(w, h - d.at);
        return a == 0 && b == 0 ? 1 : 2;
    }

    int m_width, m_height, m_a, m_b;
    std::vector<int> m_points;  // raster points, ascending
    std::vector<int> m_reduced; // value -> index of the largest raster point not above it
    std::vector<Decision> m_memo;
    std::vector<int> m_nested;
    std::vector<Five> m_nestedFive; // x2 == 0: the guillotine pattern
    Top m_top;
    long m_work = 0;
    long m_guillotineWork = 0;
    bool m_usedFive = false;
    bool m_tooLarge = false;
};

bool usable(double palletLength, double palletWidth, double boxLength, double boxWidth) {
    for (double v : {palletLength, palletWidth, boxLength, boxWidth})
        if (!(std::isfinite(v) && v > 0))
            return false;
    // Sizes beyond a hundred metres are no pallet; they would only cost memory. (The deck of the
    // largest pallet taken, 100 m, may have an overhang of up to a metre on each side.)
    return palletLength <= 1.02e5 && palletWidth <= 1.02e5;
}

// The pallet's sides (rounded down) and the box's (rounded up) in raster units, or nothing when
// the sizes are unusable or the box fits on the pallet in no orientation.
struct RasterSizes {
    int w, h, a, b;
    double unitsPerMm;
};

std::optional<RasterSizes> rasterSizes(double palletLength, double palletWidth, double boxLength,
                                       double boxWidth) {
    if (!usable(palletLength, palletWidth, boxLength, boxWidth))
        return std::nullopt;
    const double units = unitsPerMm({palletLength, palletWidth, boxLength, boxWidth});
    const RasterSizes r{floorUnits(palletLength, units), floorUnits(palletWidth, units),
                        ceilUnits(boxLength, units), ceilUnits(boxWidth, units), units};
    // A side that rounds to no raster unit (a pallet under a tenth of a millimetre, a box side
    // of a hundred-millionth) would be divided by.
    if (std::min({r.w, r.h, r.a, r.b}) <= 0 || std::min(r.a, r.b) > std::max(r.w, r.h))
        return std::nullopt;
    return r;
}

std::vector<Placement> toMillimetres(std::vector<Placement> boxes, double boxLength,
                                     double boxWidth, const RasterSizes& r) {
    for (Placement& p : boxes) {
        const bool alongLength = int(p.length) == r.a;
        p.x /= r.unitsPerMm;
        p.y /= r.unitsPerMm;
        p.length = alongLength ? boxLength : boxWidth;
        p.width = alongLength ? boxWidth : boxLength;
    }
    return boxes;
}
} // namespace

int areaBound(double palletLength, double palletWidth, double boxLength, double boxWidth) {
    if (!usable(palletLength, palletWidth, boxLength, boxWidth))
        return 0;
    // Capped: a box side of a few nanometres gives a ratio no int holds.
    const double ratio = std::floor(palletLength * palletWidth / (boxLength * boxWidth) + 1e-9);
    return ratio >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                            : int(ratio);
}

int rasterAreaBound(double palletLength, double palletWidth, double boxLength, double boxWidth) {
    const auto r = rasterSizes(palletLength, palletWidth, boxLength, boxWidth);
    if (!r)
        return 0;
    const LayerSearch search(r->w, r->h, r->a, r->b);
    return search.hasPoints() ? search.bound(r->w, r->h)
                              : areaBound(palletLength, palletWidth, boxLength, boxWidth);
}

LayerPattern blockPattern(double palletLength, double palletWidth, double boxLength,
                          double boxWidth) {
    LayerPattern layer;
    layer.method = QStringLiteral("блочная");
    const auto r = rasterSizes(palletLength, palletWidth, boxLength, boxWidth);
    if (!r)
        return layer;
    const auto [w, h, a, b, units] = *r;
    const bool turned = (w / b) * (h / a) > (w / a) * (h / b);
    const int bw = turned ? b : a, bh = turned ? a : b;
    for (int i = 0; (i + 1) * bw <= w; ++i)
        for (int j = 0; (j + 1) * bh <= h; ++j)
            layer.boxes.push_back(
                Placement{double(i * bw), double(j * bh), double(bw), double(bh)});
    layer.boxes = toMillimetres(std::move(layer.boxes), boxLength, boxWidth, *r);
    return layer;
}

LayerPattern bestLayerPattern(double palletLength, double palletWidth, double boxLength,
                              double boxWidth) {
    LayerPattern layer;
    layer.method = QStringLiteral("блочная");
    const auto r = rasterSizes(palletLength, palletWidth, boxLength, boxWidth);
    if (!r)
        return layer;
    LayerSearch search(r->w, r->h, r->a, r->b);
    if (search.tooLarge()) {
        layer = blockPattern(palletLength, palletWidth, boxLength, boxWidth);
        layer.method = QStringLiteral("блочная; для таких размеров другие не перебираются");
        return layer;
    }
    search.search();
    layer.boxes = toMillimetres(search.placements(layer.method), boxLength, boxWidth, *r);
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
