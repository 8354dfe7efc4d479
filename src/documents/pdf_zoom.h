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

// `steps` zoom steps of 25 % from `zoom` (negative: smaller), kept between 10 % and 800 %.
double steppedZoom(double zoom, int steps);

// "стр. 3 из 36" for the zero-based page 2 of 36.
QString pageCounterText(int page, int pageCount);

// "125 %": the zoom as the user reads it (100 % is the page at its printed size).
QString zoomPercentText(double zoom);
