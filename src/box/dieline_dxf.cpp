#include "box/dieline_dxf.h"

#include "base/number_format.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {
// Group code and value pairs, one per line each, CR LF as AutoCAD writes them.
class DxfText {
public:
    void code(int group, std::string_view value) {
        m_out += std::to_string(group);
        m_out += "\r\n";
        m_out += value;
        m_out += "\r\n";
    }
    void number(int group, double value) {
        m_out += std::to_string(group);
        m_out += "\r\n";
        appendShortestNumber(m_out, value);
        m_out += "\r\n";
    }
    void integer(int group, int value) { code(group, std::to_string(value)); }
    void line(std::string_view layer, double x1, double y1, double x2, double y2) {
        code(0, "LINE");
        code(8, layer);
        number(10, x1);
        number(20, y1);
        number(30, 0);
        number(11, x2);
        number(21, y2);
        number(31, 0);
    }
    // Text centred on (x, y), turned by `angle` degrees.
    void text(std::string_view layer, double x, double y, double height, double angle,
              std::string_view value) {
        code(0, "TEXT");
        code(8, layer);
        number(10, x);
        number(20, y);
        number(30, 0);
        number(40, height);
        code(1, value);
        if (angle != 0)
            number(50, angle);
        integer(72, 1); // centred horizontally
        integer(73, 2); // and vertically (middle)
        number(11, x);
        number(21, y);
        number(31, 0);
    }
    QByteArray bytes() const { return QByteArray(m_out.data(), qsizetype(m_out.size())); }

private:
    std::string m_out;
};

struct Layer {
    const char* name;
    int colour; // AutoCAD colour index
};
constexpr Layer kLayers[] = {{"CUT", 1}, {"CREASE", 5}, {"DIMENSIONS", 3}};
constexpr double kTick = 4;       // half length of the marks at the ends of a dimension line
constexpr double kTextHeight = 5; // of the dimension texts
} // namespace

namespace {
struct DxfLine {
    const char* layer;
    double x1, y1, x2, y2;
};

// Every line of the drawing, the dimension lines and the marks at their ends included.
std::vector<DxfLine> linesOf(const Dieline& d) {
    std::vector<DxfLine> lines;
    for (const DielineSegment& s : d.cuts)
        lines.push_back({"CUT", s.x1, s.y1, s.x2, s.y2});
    for (const DielineSegment& s : d.creases)
        lines.push_back({"CREASE", s.x1, s.y1, s.x2, s.y2});
    // Chained dimensions share their ends: one mark each, so no line is drawn twice.
    std::set<std::tuple<double, double, bool>> marked;
    for (const DielineDimension& m : d.dimensions) {
        lines.push_back({"DIMENSIONS", m.x1, m.y1, m.x2, m.y2});
        const bool vertical = m.x1 == m.x2;
        for (const auto& [x, y] : {std::pair{m.x1, m.y1}, std::pair{m.x2, m.y2}}) {
            if (!marked.insert({x, y, vertical}).second)
                continue;
            if (vertical)
                lines.push_back({"DIMENSIONS", x - kTick, y, x + kTick, y});
            else
                lines.push_back({"DIMENSIONS", x, y - kTick, x, y + kTick});
        }
    }
    return lines;
}
} // namespace

QByteArray dielineDxf(const Dieline& d) {
    const std::vector<DxfLine> lines = linesOf(d);
    // The header's extents hold the whole drawing, the dimensions beside the blank too: a viewer
    // that zooms to them shows every line. The texts sit between the dimension lines.
    double minX = 0, minY = 0, maxX = d.lengthMm, maxY = d.widthMm;
    for (const DxfLine& l : lines) {
        minX = std::min({minX, l.x1, l.x2});
        minY = std::min({minY, l.y1, l.y2});
        maxX = std::max({maxX, l.x1, l.x2});
        maxY = std::max({maxY, l.y1, l.y2});
    }
    DxfText t;
    t.code(0, "SECTION");
    t.code(2, "HEADER");
    t.code(9, "$ACADVER");
    t.code(1, "AC1009");
    t.code(9, "$INSUNITS");
    t.integer(70, 4); // millimetres
    t.code(9, "$MEASUREMENT");
    t.integer(70, 1); // metric
    t.code(9, "$EXTMIN");
    t.number(10, minX);
    t.number(20, minY);
    t.number(30, 0);
    t.code(9, "$EXTMAX");
    t.number(10, maxX);
    t.number(20, maxY);
    t.number(30, 0);
    t.code(0, "ENDSEC");

    t.code(0, "SECTION");
    t.code(2, "TABLES");
    t.code(0, "TABLE");
    t.code(2, "LTYPE");
    t.integer(70, 1);
    t.code(0, "LTYPE");
    t.code(2, "CONTINUOUS");
    t.integer(70, 0);
    t.code(3, "Solid line");
    t.integer(72, 65);
    t.integer(73, 0);
    t.number(40, 0);
    t.code(0, "ENDTAB");
    t.code(0, "TABLE");
    t.code(2, "LAYER");
    t.integer(70, int(std::size(kLayers)));
    for (const Layer& layer : kLayers) {
        t.code(0, "LAYER");
        t.code(2, layer.name);
        t.integer(70, 0);
        t.integer(62, layer.colour);
        t.code(6, "CONTINUOUS");
    }
    t.code(0, "ENDTAB");
    t.code(0, "ENDSEC");

    t.code(0, "SECTION");
    t.code(2, "ENTITIES");
    for (const DxfLine& l : lines)
        t.line(l.layer, l.x1, l.y1, l.x2, l.y2);
    for (const DielineDimension& m : d.dimensions) {
        const bool vertical = m.x1 == m.x2;
        const double mx = (m.x1 + m.x2) / 2, my = (m.y1 + m.y2) / 2;
        const std::string text = m.text.toStdString();
        if (vertical)
            t.text("DIMENSIONS", mx - kTextHeight, my, kTextHeight, 90, text);
        else
            t.text("DIMENSIONS", mx, my + kTextHeight, kTextHeight, 0, text);
    }
    t.code(0, "ENDSEC");
    t.code(0, "EOF");
    return t.bytes();
}
