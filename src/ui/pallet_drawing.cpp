#include "ui/pallet_drawing.h"

#include "base/atomic_file.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>

namespace {
const QColor kPallet(0xC8, 0xA8, 0x78);
const QColor kBox(0xE8, 0xD3, 0xA9);
const QColor kTurnedBox(0xD9, 0xE8, 0xEF);
const QColor kOddLayer(0xD6, 0xBC, 0x8A); // every second layer in the side view
const QColor kLine(0x29, 0x33, 0x3B);
constexpr double kMargin = 40; // mm around the drawing in exported files
constexpr double kMaxPdfPageMm = 200 * 25.4;

// The drawing's extent in mm: the pallet, or the boxes where they overhang it.
QRectF extent(const PalletDrawing& d) {
    QRectF r(0, 0, d.palletLength, d.palletWidth);
    for (const Placement& p : d.plan.layer.boxes)
        r = r.united(QRectF(p.x, p.y, p.length, p.width));
    return r;
}

// Scale and offset that fit `content` (mm) into `area`, y pointing up as on a drawing.
struct Fit {
    double scale;
    QPointF origin; // device position of mm (0, 0)
};

Fit fitInto(const QRectF& area, const QRectF& content) {
    const double scale = std::min(area.width() / content.width(), area.height() / content.height());
    const double w = content.width() * scale, h = content.height() * scale;
    const QPointF topLeft(area.left() + (area.width() - w) / 2,
                          area.top() + (area.height() - h) / 2);
    return {scale,
            QPointF(topLeft.x() - content.left() * scale, topLeft.y() + h + content.top() * scale)};
}

QRectF onDevice(const Fit& f, double x, double y, double w, double h) {
    return QRectF(f.origin.x() + x * f.scale, f.origin.y() - (y + h) * f.scale, w * f.scale,
                  h * f.scale);
}
} // namespace

void paintLayerTop(QPainter& painter, const QRectF& area, const PalletDrawing& d) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Fit f = fitInto(area, extent(d));
    painter.setPen(QPen(kLine, 0));
    painter.setBrush(kPallet);
    painter.drawRect(onDevice(f, 0, 0, d.palletLength, d.palletWidth));
    QFont font = painter.font();
    const auto& boxes = d.plan.layer.boxes;
    const double smallest =
        boxes.empty() ? 0 : std::min(boxes.front().length, boxes.front().width) * f.scale;
    font.setPixelSize(std::max(1, int(smallest / 3.5)));
    painter.setFont(font);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Placement& p = boxes[i];
        const QRectF r = onDevice(f, p.x, p.y, p.length, p.width);
        const bool turned = p.length < p.width;
        painter.setBrush(turned ? kTurnedBox : kBox);
        painter.drawRect(r);
        painter.drawText(r, Qt::AlignCenter, QString::number(i + 1));
    }
    painter.restore();
}

namespace {
// The boxes of a layer that can be seen from the front (the viewer below y = 0), back to front:
// a box whose whole length is covered by boxes nearer the viewer is left out, so a large layer
// draws its few visible columns instead of every box, layer after layer.
std::vector<Placement> seenFromFront(std::vector<Placement> boxes) {
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const Placement& a, const Placement& b) { return a.y < b.y; });
    std::vector<std::pair<double, double>> covered; // disjoint, sorted spans along x
    std::vector<Placement> seen;
    for (const Placement& p : boxes) {
        const double from = p.x, to = p.x + p.length;
        const bool hidden = std::any_of(covered.begin(), covered.end(), [&](const auto& span) {
            return span.first <= from && to <= span.second;
        });
        if (hidden)
            continue;
        seen.push_back(p);
        // Add [from, to] and merge the spans it touches.
        double a = from, b = to;
        std::vector<std::pair<double, double>> merged;
        for (const auto& span : covered) {
            if (span.second < a || span.first > b)
                merged.push_back(span);
            else
                a = std::min(a, span.first), b = std::max(b, span.second);
        }
        merged.emplace_back(a, b);
        std::sort(merged.begin(), merged.end());
        covered = std::move(merged);
    }
    std::reverse(seen.begin(), seen.end());
    return seen;
}
} // namespace

void paintLoadSide(QPainter& painter, const QRectF& area, const PalletDrawing& d) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int layers = d.plan.layers;
    const double height = d.palletHeight + layers * d.boxHeight;
    QRectF content(0, 0, d.palletLength, std::max(height, 1.0));
    for (const Placement& p : d.plan.layer.boxes)
        content = content.united(QRectF(p.x, 0, p.length, 1));
    const Fit f = fitInto(area, content);
    painter.setPen(QPen(kLine, 0));
    painter.setBrush(kPallet);
    painter.drawRect(onDevice(f, 0, 0, d.palletLength, d.palletHeight));
    // Each layer seen from the side, every second one turned by 180°: the boxes are drawn from
    // the back row to the front one, so the nearest box covers those behind it.
    const std::vector<Placement> upright = seenFromFront(d.plan.layer.boxes);
    const std::vector<Placement> turned =
        seenFromFront(turnedLayer(d.plan.layer.boxes, d.palletLength, d.palletWidth));
    for (int layer = 0; layer < layers; ++layer) {
        const double z = d.palletHeight + layer * d.boxHeight;
        painter.setBrush(layer % 2 ? kOddLayer : kBox);
        for (const Placement& p : layer % 2 ? turned : upright)
            painter.drawRect(onDevice(f, p.x, z, p.length, d.boxHeight));
    }
    painter.restore();
}

void exportLayerSvg(const QString& path, const PalletDrawing& d) {
    const QRectF mm = extent(d).adjusted(-kMargin, -kMargin, kMargin, kMargin);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setTitle(QStringLiteral("Раскладка слоя на паллете"));
        svg.setResolution(254); // 10 user units per mm at true size
        svg.setSize(QSize(int(mm.width() * 10), int(mm.height() * 10)));
        svg.setViewBox(QRectF(0, 0, mm.width() * 10, mm.height() * 10));
        QPainter painter(&svg);
        paintLayerTop(painter,
                      QRectF(kMargin * 10, kMargin * 10, (mm.width() - 2 * kMargin) * 10,
                             (mm.height() - 2 * kMargin) * 10),
                      d);
    }
    saveFileAtomically(path, buffer.data());
}

void exportLayerPdf(const QString& path, const PalletDrawing& d) {
    const QRectF mm = extent(d).adjusted(-kMargin, -kMargin, kMargin, kMargin);
    // PDF pages stop at 200 inches a side: a larger floor (a container's) is drawn at the first
    // usual reduction that fits, named in the title, rather than as a page readers refuse.
    const double longest = std::max(mm.width(), mm.height());
    double reduction = 1;
    for (const double r : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
        reduction = r;
        if (longest / r <= kMaxPdfPageMm)
            break;
    }
    const QSizeF page = mm.size() / reduction;
    QString title = QStringLiteral("Раскладка слоя на паллете");
    if (reduction > 1)
        title += QStringLiteral(", масштаб 1:%1").arg(reduction);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title);
        pdf.setPageSize(QPageSize(page, QPageSize::Millimeter, title, QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(254); // 10 dots per mm of paper
        QPainter painter(&pdf);
        const double margin = kMargin * 10 / reduction;
        paintLayerTop(
            painter,
            QRectF(margin, margin, page.width() * 10 - 2 * margin, page.height() * 10 - 2 * margin),
            d);
    }
    saveFileAtomically(path, buffer.data());
}
