#include "box/dieline.h"

#include <cmath>

double DielineSegment::length() const {
    return std::hypot(x2 - x1, y2 - y1);
}

double totalLength(const std::vector<DielineSegment>& segments) {
    double sum = 0;
    for (const DielineSegment& s : segments)
        sum += s.length();
    return sum;
}

QString millimetreText(double value) {
    const double rounded = std::round(value * 100) / 100;
    QString text = QString::number(rounded, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

namespace {
// Builds the outline as one path of points.
class Outline {
public:
    explicit Outline(std::vector<DielineSegment>& out, double x, double y)
        : m_out(out), m_x(x), m_y(y), m_startX(x), m_startY(y) {}
    void to(double x, double y) {
        if (x == m_x && y == m_y)
            return;
        m_out.push_back({m_x, m_y, x, y});
        m_x = x;
        m_y = y;
    }
    void close() { to(m_startX, m_startY); }

private:
    std::vector<DielineSegment>& m_out;
    double m_x, m_y, m_startX, m_startY;
};

// Distance of the dimension lines from the blank, and between two rows of them.
constexpr double kDimensionGap = 20;
} // namespace

Dieline buildDieline(const BlankGeometry& g) {
    Dieline d;
    d.lengthMm = g.blankLengthMm;
    d.widthMm = g.blankWidthMm;

    // Score lines across the blank: the joint crease, then the three between the panels.
    const double joint = g.glueFlapMm;
    const double scores[3] = {joint + g.panelsMm[0], joint + g.panelsMm[0] + g.panelsMm[1],
                              joint + g.panelsMm[0] + g.panelsMm[1] + g.panelsMm[2]};
    const double right = g.blankLengthMm;
    const double bottom = g.flapMm;               // crease between bottom flaps and body
    const double top = g.flapMm + g.bodyHeightMm; // crease between body and top flaps
    const double height = g.blankWidthMm;
    const double half = g.slotMm / 2;

    // Outline: along the bottom edge left to right, cutting a slot up to the crease at each score,
    // up the right edge, back along the top with its slots, then around the bevelled glue flap.
    Outline o(d.cuts, joint, 0);
    for (double x : scores) {
        o.to(x - half, 0);
        o.to(x - half, bottom);
        o.to(x + half, bottom);
        o.to(x + half, 0);
    }
    o.to(right, 0);
    o.to(right, height);
    for (int i = 2; i >= 0; --i) {
        o.to(scores[i] + half, height);
        o.to(scores[i] + half, top);
        o.to(scores[i] - half, top);
        o.to(scores[i] - half, height);
    }
    o.to(joint, height);
    o.to(joint, top);
    o.to(0, top - g.jointBevelMm);
    o.to(0, bottom + g.jointBevelMm);
    o.to(joint, bottom);
    o.close();

    // Creases: the four vertical folds of the body (joint and the three panel edges) and the
    // flap folds along each panel, between the slots.
    d.creases.push_back({joint, bottom, joint, top});
    for (double x : scores)
        d.creases.push_back({x, bottom, x, top});
    const double starts[4] = {joint, scores[0] + half, scores[1] + half, scores[2] + half};
    const double ends[4] = {scores[0] - half, scores[1] - half, scores[2] - half, right};
    for (double y : {bottom, top})
        for (int i = 0; i < 4; ++i)
            d.creases.push_back({starts[i], y, ends[i], y});

    const auto dimension = [&d](double x1, double y1, double x2, double y2, double value) {
        d.dimensions.push_back({x1, y1, x2, y2, millimetreText(value), value});
    };
    // Below the blank: the joint and the panels score to score, then the overall length.
    const double row1 = -kDimensionGap, row2 = -2 * kDimensionGap;
    dimension(0, row1, joint, row1, g.glueFlapMm);
    double x = joint;
    for (double panel : g.panelsMm) {
        dimension(x, row1, x + panel, row1, panel);
        x += panel;
    }
    dimension(0, row2, right, row2, g.blankLengthMm);
    // Right of the blank: flap, body, flap, then the overall width.
    const double col1 = right + kDimensionGap, col2 = right + 2 * kDimensionGap;
    dimension(col1, 0, col1, bottom, g.flapMm);
    dimension(col1, bottom, col1, top, g.bodyHeightMm);
    dimension(col1, top, col1, height, g.flapMm);
    dimension(col2, 0, col2, height, g.blankWidthMm);
    return d;
}
