#include "box_picture.h"

#include <QPainterPath>
#include <cmath>

namespace BoxPicture {

QPointF iso(QPointF origin, double x, double y, double z) {
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    return origin + QPointF((x - y) * c, (x + y) * s - z);
}

QPolygonF quad(QPointF a, QPointF b, QPointF c, QPointF d) {
    return QPolygonF({a, b, c, d});
}

void drawBox(QPainter& p, QPointF origin, double L, double W, double H, double line) {
    const auto P = [&](double x, double y, double z) { return iso(origin, x, y, z); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // Shadow on the floor.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawPolygon(quad(P(0, 0, 0) + QPointF(24, 12), P(L, 0, 0) + QPointF(24, 12),
                       P(L, W, 0) + QPointF(24, 12), P(0, W, 0) + QPointF(24, 12)));

    const QPolygonF front = quad(P(0, W, 0), P(L, W, 0), P(L, W, H), P(0, W, H));
    const QPolygonF side = quad(P(L, 0, 0), P(L, W, 0), P(L, W, H), P(L, 0, H));
    const QPolygonF top = quad(P(0, 0, H), P(L, 0, H), P(L, W, H), P(0, W, H));
    p.setPen(QPen(kInk, 3 * line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kKraft);
    p.drawPolygon(front);
    p.setBrush(kKraftDark);
    p.drawPolygon(side);
    p.setBrush(kKraftLight);
    p.drawPolygon(top);

    // The seam where the outer flaps meet, and the tape over it.
    const double tape = 34;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 150, 92));
    p.drawPolygon(quad(P(0, W / 2 - tape / 2, H), P(L, W / 2 - tape / 2, H),
                       P(L, W / 2 + tape / 2, H), P(0, W / 2 + tape / 2, H)));
    p.setBrush(QColor(160, 114, 62));
    p.drawPolygon(quad(P(L, W / 2 - tape / 2, H), P(L, W / 2 + tape / 2, H),
                       P(L, W / 2 + tape / 2, H - 46), P(L, W / 2 - tape / 2, H - 46)));
    p.setPen(QPen(kInk, 2 * line));
    p.drawLine(P(0, W / 2, H), P(L, W / 2, H));

    // Corrugated edge along the front top: two liners and the flute wave between them.
    const double t = 14;
    const QPointF a = P(0, W, H), b = P(L, W, H);
    const QPointF down(0, t);
    QPainterPath wave;
    const int waves = 26;
    for (int i = 0; i <= waves * 8; ++i) {
        const double f = double(i) / (waves * 8);
        const QPointF base = a + (b - a) * f;
        const QPointF pt = base + down * (0.5 + 0.42 * std::sin(f * waves * 2 * M_PI));
        if (i == 0)
            wave.moveTo(pt);
        else
            wave.lineTo(pt);
    }
    p.setBrush(QColor(236, 206, 160));
    p.setPen(Qt::NoPen);
    p.drawPolygon(quad(a, b, b + down, a + down));
    p.setPen(QPen(kInk, 1.6 * line));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    p.setPen(QPen(kInk, 2 * line));
    p.drawLine(a + down, b + down);

    // The "this way up" handling mark printed on the front panel: two arrows over a bar.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 58, 26));
    for (const double x : {L * 0.16, L * 0.30}) {
        const double w = L * 0.09, z0 = H * 0.34, z1 = H * 0.66, head = H * 0.12;
        QPolygonF arrow({P(x - w * 0.22, W, z0), P(x + w * 0.22, W, z0),
                         P(x + w * 0.22, W, z1 - head), P(x + w * 0.5, W, z1 - head), P(x, W, z1),
                         P(x - w * 0.5, W, z1 - head), P(x - w * 0.22, W, z1 - head)});
        p.drawPolygon(arrow);
    }
    p.drawPolygon(quad(P(L * 0.10, W, H * 0.26), P(L * 0.36, W, H * 0.26), P(L * 0.36, W, H * 0.30),
                       P(L * 0.10, W, H * 0.30)));

    // Redraw the outlines so every edge is crisp.
    p.setPen(QPen(kInk, 3 * line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(front);
    p.drawPolygon(side);
    p.drawPolygon(top);
    p.restore();
}

} // namespace BoxPicture
