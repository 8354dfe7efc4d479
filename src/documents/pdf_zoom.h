#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>

// How the PDF view sizes its pages.
enum class PdfZoomMode {
    FitWidth, // the widest page fills the width
    FitPage,  // a whole page fits in the view
    Custom,   // a zoom the user chose
};

// The zoom factor (pixels per point, times `pixelsPerPoint` of the screen) at which a page of
// `pagePoints` fits into `room` pixels in the given fit mode. Custom gives 1.
double fitZoom(const QSizeF& pagePoints, const QSize& room, double pixelsPerPoint,
               PdfZoomMode mode);

// `steps` zoom steps of 25 % from `zoom` (negative: smaller), kept between 10 % and `maxZoom`.
double steppedZoom(double zoom, int steps, double maxZoom = 8.0);

// The largest zoom, up to 800 %, at which a page of `pagePoints` stays within the view's image
// budget: the view draws each visible page as one image at the zoom and keeps recent ones, so an
// A0 drawing at 800 % alone would take gigabytes. At least 10 %.
double largestZoom(const QSizeF& pagePoints, double pixelsPerPoint);

// "стр. 3 из 36" for the zero-based page 2 of 36.
QString pageCounterText(int page, int pageCount);

// "125 %": the zoom as the user reads it (100 % is the page at its printed size).
QString zoomPercentText(double zoom);
