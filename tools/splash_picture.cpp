// Draws resources/splash.png: the program's name, the flat FEFCO 0201 blank and the closed box.
// The picture is 1672 × 941, RGB without alpha; the splash window shows it at 1000 × 563, so every
// line and text here is sized to stay crisp after scaling by about 0.6. The bottom-left corner
// stays plain because the version label is drawn over it.
//
// Build and run: cmake --build build --target splash_picture && build/splash_picture
// resources/splash.png
#include "box_picture.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>

namespace {
using BoxPicture::kInk;
using BoxPicture::kKraft;
const QColor kWhite(246, 244, 236);

void drawDimension(QPainter& p, QPointF from, QPointF to, const QString& text, bool vertical) {
    p.save();
    p.setPen(QPen(kWhite, 2));
    p.drawLine(from, to);
    const QPointF dir = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF normal(-dir.y(), dir.x());
    for (const auto& [tip, sign] : {std::pair{from, 1.0}, std::pair{to, -1.0}}) {
        QPolygonF head(
            {tip, tip + sign * dir * 16 + normal * 6, tip + sign * dir * 16 - normal * 6});
        p.setBrush(kWhite);
        p.drawPolygon(head);
    }
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    const QPointF mid = (from + to) / 2;
    const QRectF box = vertical ? QRectF(mid.x() - 60, mid.y() - 20, 44, 40)
                                : QRectF(mid.x() - 40, mid.y() - 46, 80, 40);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

// FEFCO 0201: four body panels (L W L W) with a glue flap, flaps of half the width above and below.
void drawBlank(QPainter& p, QPointF topLeft, double L, double W, double H) {
    const double flap = W / 2, glue = 34;
    const double xs[] = {0, L, L + W, 2 * L + W, 2 * L + 2 * W};
    p.save();
    p.translate(topLeft);

    QPainterPath outline;
    for (int i = 0; i < 4; ++i) {
        // Flaps are separated by slots, so each panel's flaps are cut on their own.
        const double a = xs[i] + (i ? 3 : 0), b = xs[i + 1] - (i < 3 ? 3 : 0);
        outline.addRect(QRectF(a, 0, b - a, flap));
        outline.addRect(QRectF(a, flap + H, b - a, flap));
    }
    outline.addRect(QRectF(0, flap, xs[4], H));
    QPainterPath glueFlap;
    glueFlap.moveTo(xs[4], flap);
    glueFlap.lineTo(xs[4] + glue, flap + 18);
    glueFlap.lineTo(xs[4] + glue, flap + H - 18);
    glueFlap.lineTo(xs[4], flap + H);
    glueFlap.closeSubpath();
    outline = outline.united(glueFlap);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawPath(outline.translated(8, 10));
    p.setBrush(kKraft);
    p.setPen(QPen(kInk, 3));
    p.drawPath(outline);

    // Creases: dashed, where the blank folds.
    QPen crease(kInk, 2, Qt::DashLine);
    p.setPen(crease);
    p.drawLine(QPointF(0, flap), QPointF(xs[4], flap));
    p.drawLine(QPointF(0, flap + H), QPointF(xs[4], flap + H));
    for (int i = 1; i <= 4; ++i)
        p.drawLine(QPointF(xs[i], flap), QPointF(xs[i], flap + H));
    p.restore();

    drawDimension(p, topLeft + QPointF(xs[0], -26), topLeft + QPointF(xs[1], -26), "L", false);
    drawDimension(p, topLeft + QPointF(xs[1], -26), topLeft + QPointF(xs[2], -26), "W", false);
    drawDimension(p, topLeft + QPointF(xs[2], -26), topLeft + QPointF(xs[3], -26), "L", false);
    drawDimension(p, topLeft + QPointF(xs[3], -26), topLeft + QPointF(xs[4], -26), "W", false);
    drawDimension(p, topLeft + QPointF(-28, flap), topLeft + QPointF(-28, flap + H), "H", true);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: splash_picture OUTPUT.png\n");
        return 2;
    }
    QImage image(1672, 941, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(30, 118, 124));
    sky.setColorAt(1, QColor(12, 52, 58));
    p.fillRect(image.rect(), sky);

    // Faint grid, like drafting paper.
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    for (int x = 0; x < image.width(); x += 40)
        p.drawLine(x, 0, x, image.height());
    for (int y = 0; y < image.height(); y += 40)
        p.drawLine(0, y, image.width(), y);

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(150);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kWhite);
    p.drawText(QRectF(96, 40, 900, 190), Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("Veltara"));

    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(42);
    p.setFont(subtitle);
    p.setPen(QColor(206, 232, 228));
    p.drawText(QRectF(102, 236, 1400, 60), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Справочник ГОСТ · гофроящики · FEFCO 0201"));

    drawBlank(p, QPointF(150, 420), 210, 150, 190);
    BoxPicture::drawBox(p, QPointF(1310, 470), 300, 200, 230);
    p.end();

    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "splash_picture: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
