#include "box/dieline_svg.h"

#include "box/dieline_paint.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>

namespace {
// 2540 dots per inch: one dot is 0.01 mm, so the size in mm that the generator writes is exact to
// the hundredth.
constexpr int kDotsPerInch = 2540;
constexpr double kDotsPerMm = 100;
constexpr double kPenMm = 0.5;
} // namespace

QByteArray dielineSvg(const Dieline& d, const QString& title) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setResolution(kDotsPerInch);
    svg.setSize(
        QSize(int(std::lround(d.lengthMm * kDotsPerMm)), int(std::lround(d.widthMm * kDotsPerMm))));
    svg.setViewBox(QRectF(0, 0, d.lengthMm, d.widthMm));
    // The generator writes the title into the XML as it stands: a box number such as "1&2"
    // would make the file unreadable.
    svg.setTitle(title.toHtmlEscaped());
    svg.setDescription(QStringLiteral("FEFCO 0201: рез — сплошная, биговка — штрих; мм"));
    QPainter painter(&svg);
    painter.translate(0, d.widthMm); // the dieline's y grows upwards
    painter.scale(1, -1);
    paintDielineLines(painter, d, kPenMm);
    painter.end();
    return buffer.data();
}
