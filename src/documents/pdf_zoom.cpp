#include "documents/pdf_zoom.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMinZoom = 0.1;
// The fit modes go lower, so that a drawing metres wide still fits its room; the floor only keeps
// a room of a few pixels (a window being laid out) from shrinking the pages to nothing.
constexpr double kMinFitZoom = 0.02;
constexpr double kMaxZoom = 8.0;
constexpr double kZoomStep = 1.25;
} // namespace

double fitZoom(const QSizeF& pagePoints, const QSize& room, double pixelsPerPoint,
               PdfZoomMode mode) {
    if (mode == PdfZoomMode::Custom || pagePoints.width() <= 0 || pagePoints.height() <= 0 ||
        pixelsPerPoint <= 0 || room.width() <= 0 || room.height() <= 0)
        return 1.0;
    const double width = room.width() / (pagePoints.width() * pixelsPerPoint);
    const double zoom =
        mode == PdfZoomMode::FitWidth
            ? width
            : std::min(width, room.height() / (pagePoints.height() * pixelsPerPoint));
    return std::clamp(zoom, kMinFitZoom, kMaxZoom);
}

double steppedZoom(double zoom, int steps) {
    return std::clamp(zoom * std::pow(kZoomStep, steps), kMinZoom, kMaxZoom);
}

QString pageCounterText(int page, int pageCount) {
    return QStringLiteral("стр. %1 из %2").arg(page + 1).arg(pageCount);
}

QString zoomPercentText(double zoom) {
    return QStringLiteral("%1 %").arg(std::lround(zoom * 100));
}
