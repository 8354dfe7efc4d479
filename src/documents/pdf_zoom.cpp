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
// 64 megapixels: a 256 MB image, an A4 page at 800 % on a 96 dpi screen.
constexpr double kMaxPagePixels = 64e6;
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

double steppedZoom(double zoom, int steps, double maxZoom) {
    const double top = std::clamp(maxZoom, kMinZoom, kMaxZoom);
    // A fit mode may have gone below the steps' floor: a step out then keeps the zoom, never
    // enlarges the page up to the floor.
    const double bottom = std::min(kMinZoom, std::max(zoom, kMinFitZoom));
    return std::clamp(zoom * std::pow(kZoomStep, steps), bottom, top);
}

double largestZoom(const QSizeF& pagePoints, double pixelsPerPoint) {
    const double pixels =
        pagePoints.width() * pagePoints.height() * pixelsPerPoint * pixelsPerPoint;
    if (!(pixels > 0))
        return kMaxZoom;
    return std::clamp(std::sqrt(kMaxPagePixels / pixels), kMinZoom, kMaxZoom);
}

QString pageCounterText(int page, int pageCount) {
    return QStringLiteral("стр. %1 из %2").arg(page + 1).arg(pageCount);
}

QString zoomPercentText(double zoom) {
    return QStringLiteral("%1 %").arg(std::lround(zoom * 100));
}
