#pragma once

#include "documents/pdf_zoom.h"

#include <QWidget>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;

// A PDF document read in the window: a strip with the fit and zoom buttons and the page counter
// above all pages one below the other. Keys: PageUp/PageDown go a page back or on, Home and End to
// the first and last page, Ctrl with +/- or the wheel zooms.
//
// The view is always given a zoom of its own (QPdfView's Custom mode): Qt's fit modes can make
// the scroll bar come and go forever in Qt 6.4. In a fit mode the vertical bar is always shown and
// the horizontal one never, so the room for the page does not depend on the page's size.
class PdfViewer : public QWidget {
    Q_OBJECT
public:
    PdfViewer(QPdfDocument* document, QWidget* parent);

    QPdfView* view() const { return m_view; }
    PdfZoomMode zoomMode() const { return m_mode; }
    int currentPage() const;

    void setZoomMode(PdfZoomMode mode);
    void zoomBy(int steps); // 25 % per step; leaves the fit modes
    void goToPage(int page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refit();
    // The largest zoom at which every page stays within the image budget (largestZoom).
    double largestZoomOfDocument() const;
    void showZoom();
    void showPage();

    QPdfDocument* m_document;
    QPdfView* m_view = nullptr;
    QPushButton* m_fitWidth = nullptr;
    QPushButton* m_fitPage = nullptr;
    QLabel* m_zoom = nullptr;
    QLabel* m_page = nullptr;
    PdfZoomMode m_mode = PdfZoomMode::FitWidth;
};
