#include "box/dieline_paint.h"

#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QVector>

namespace {
QVector<QLineF> linesOf(const std::vector<DielineSegment>& segments) {
    QVector<QLineF> lines;
    lines.reserve(qsizetype(segments.size()));
    for (const DielineSegment& s : segments)
        lines.append(QLineF(s.x1, s.y1, s.x2, s.y2));
    return lines;
}
} // namespace

void paintDielineLines(QPainter& painter, const Dieline& dieline, double penWidth) {
    const QPen cut(kCutColour, penWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    QPen crease(kCreaseColour, penWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    crease.setDashPattern(kCreaseDashes);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(crease);
    painter.drawLines(linesOf(dieline.creases));
    painter.setPen(cut);
    painter.drawLines(linesOf(dieline.cuts));
}
