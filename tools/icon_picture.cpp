// Draws the program's icon: the closed box of the splash picture (tools/box_picture.cpp), alone on
// a clear background, as SVG and as PNG in the sizes desktops ask for. The files land in the
// freedesktop icon-theme layout under the given folder (resources/icons):
// hicolor/scalable/apps/veltara.svg and hicolor/<n>x<n>/apps/veltara.png.
//
// Needs qt6-svg-dev. Build and run: cmake --build build --target icon_picture &&
// build/icon_picture resources/icons
#include "box_picture.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cstdio>

namespace {
// The splash picture's box and the room its outline and shadow take around the faces.
constexpr double kL = 300, kW = 200, kH = 230;
const QPointF kShadow(24, 12);

QRectF boxBounds() {
    using BoxPicture::iso;
    QRectF r;
    for (const double x : {0.0, kL})
        for (const double y : {0.0, kW})
            for (const double z : {0.0, kH}) {
                const QPointF p = iso(QPointF(), x, y, z);
                r |= QRectF(p, QSizeF(0.01, 0.01));
                if (z == 0)
                    r |= QRectF(p + kShadow, QSizeF(0.01, 0.01));
            }
    return r.adjusted(-3, -3, 3, 3); // half the outline
}

// The box fitted into a square of `size` pixels with a small margin. Below about 64 pixels the
// outlines are thickened so that they stay one pixel wide.
void drawIcon(QPainter& p, double size) {
    const QRectF bounds = boxBounds();
    const double margin = size / 32;
    const double scale = (size - 2 * margin) / std::max(bounds.width(), bounds.height());
    p.translate(size / 2, size / 2);
    p.scale(scale, scale);
    p.translate(-bounds.center());
    BoxPicture::drawBox(p, QPointF(), kL, kW, kH, std::max(1.0, 1.0 / (3 * scale)));
}

bool writeSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRectF(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("Veltara"));
    svg.setDescription(QStringLiteral("A closed corrugated cardboard box"));
    QPainter p;
    if (!p.begin(&svg))
        return false;
    drawIcon(p, 256);
    return p.end();
}

bool writePng(const QString& path, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawIcon(p, size);
    p.end();
    QImageWriter writer(path, "png");
    if (writer.write(image))
        return true;
    std::fprintf(stderr, "icon_picture: %s: %s\n", qPrintable(path),
                 qPrintable(writer.errorString()));
    return false;
}
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon_picture FOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString svg = root.filePath(QStringLiteral("hicolor/scalable/apps/veltara.svg"));
    if (!root.mkpath(QStringLiteral("hicolor/scalable/apps")) || !writeSvg(svg)) {
        std::fprintf(stderr, "icon_picture: cannot write %s\n", qPrintable(svg));
        return 1;
    }
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        if (!root.mkpath(folder) || !writePng(root.filePath(folder + "/veltara.png"), size))
            return 1;
    }
    return 0;
}
