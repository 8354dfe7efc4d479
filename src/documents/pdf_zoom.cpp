#include "documents/pdf_zoom.h"

#include "base/number_format.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMinZoom = 0.1;
// The fit modes go lower, so that a drawing of tens of metres still fits its room; the floor only
// keeps a room of a few pixels (a window being laid out) from shrinking the pages to nothing.
constexpr double kMinFitZoom = 0.001;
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
    // The pixel budget holds for every page, also one so large that it allows less than 10 %.
    const double top = std::min(maxZoom, kMaxZoom);
    // A fit mode may have gone below the steps' floor: a step out then keeps the zoom, never
    // enlarges the page up to the floor.
    const double bottom = std::min({kMinZoom, std::max(zoom, kMinFitZoom), top});
    return std::clamp(zoom * std::pow(kZoomStep, steps), bottom, top);
}

double largestZoom(const QSizeF& pagePoints, double pixelsPerPoint) {
    const double pixels =
        pagePoints.width() * pagePoints.height() * pixelsPerPoint * pixelsPerPoint;
    if (!(pixels > 0))
        return kMaxZoom;
    // No floor: a page of a hundred metres is drawn small rather than as gigabytes.
    return std::min(std::sqrt(kMaxPagePixels / pixels), kMaxZoom);
}

QString pageCounterText(int page, int pageCount) {
    return QStringLiteral("стр. %1 из %2").arg(page + 1).arg(pageCount);
}

QString zoomPercentText(double zoom) {
    const double percent = zoom * 100;
    if (percent < 0.95) // a page metres wide: "0,3 %", not "0 %"
        return formatLocaleNumber(std::max(0.1, std::round(percent * 10) / 10)) +
               QStringLiteral(" %");
    return QStringLiteral("%1 %").arg(std::lround(percent));
}
