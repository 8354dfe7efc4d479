#include "box/dieline_pdf.h"

#include "base/errors.h"
#include "box/dieline_paint.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {
constexpr int kDotsPerInch = 1200;
constexpr double kMaxPageMm = 200 * 25.4; // PDF's largest page side
constexpr double kPenMm = 0.3;
constexpr double kTitlePoints = 10;
} // namespace

QString dielinePdfProblem(const Dieline& d) {
    const double most = kMaxPageMm - 2 * kDielinePdfMarginMm;
    if (d.lengthMm <= most && d.widthMm <= most)
        return {};
    return QStringLiteral("Заготовка %1 × %2 мм не помещается на страницу PDF в масштабе 1:1 "
                          "(не более %3 мм)")
        .arg(millimetreText(d.lengthMm), millimetreText(d.widthMm), millimetreText(most));
}

void writeDielinePdf(const Dieline& d, const QString& title, QIODevice* device) {
    if (const QString problem = dielinePdfProblem(d); !problem.isEmpty())
        throw Exception(problem);
    const QSizeF page(d.lengthMm + 2 * kDielinePdfMarginMm, d.widthMm + 2 * kDielinePdfMarginMm);
    QPdfWriter pdf(device);
    pdf.setResolution(kDotsPerInch);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("Veltara"));
    // ExactMatch: a size close to a standard one must not be replaced by it.
    pdf.setPageSize(QPageSize(page, QPageSize::Millimeter, title, QPageSize::ExactMatch));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter(&pdf);
    if (!painter.isActive())
        throw Exception(QStringLiteral("Не удалось начать PDF"));
    const double dotsPerMm = kDotsPerInch / 25.4;
    // The title in the top margin, in device dots (the font's points are the device's).
    QFont font = painter.font();
    font.setPointSizeF(kTitlePoints);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(kDielinePdfMarginMm * dotsPerMm, 0, d.lengthMm * dotsPerMm,
                            kDielinePdfMarginMm * dotsPerMm),
                     Qt::AlignLeft | Qt::AlignVCenter, title);

    painter.scale(dotsPerMm, dotsPerMm); // from here on: millimetres, y down, page origin
    painter.translate(kDielinePdfMarginMm, kDielinePdfMarginMm + d.widthMm);
    painter.scale(1, -1);
    paintDielineLines(painter, d, kPenMm);
    painter.end();
}
