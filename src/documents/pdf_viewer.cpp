#include "documents/pdf_viewer.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace {
QPushButton* toolButton(QWidget* parent, const char* name, const QString& text,
                        const QString& tip) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus); // the keys stay with the pages
    b->setMinimumSize(b->sizeHint().width() + 12, 26);
    return b;
}

// Screen pixels per point at zoom 1, as QPdfView counts them.
double pixelsPerPoint() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() / 72.0 : 96.0 / 72.0;
}
} // namespace

PdfViewer::PdfViewer(QPdfDocument* document, QWidget* parent)
    : QWidget(parent), m_document(document) {
    setObjectName(QStringLiteral("PdfViewer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("PdfToolbar"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(20, 6, 20, 6);
    row->setSpacing(6);
    m_fitWidth = toolButton(strip, "PdfFitWidth", QStringLiteral("По ширине"),
                            QStringLiteral("Страница во всю ширину"));
    m_fitPage = toolButton(strip, "PdfFitPage", QStringLiteral("Страница целиком"),
                           QStringLiteral("Вся страница в окне"));
    for (QPushButton* b : {m_fitWidth, m_fitPage})
        b->setCheckable(true);
    auto* zoomOut = toolButton(strip, "PdfZoomOut", QStringLiteral("−"),
                               QStringLiteral("Уменьшить (Ctrl+минус, Ctrl+колесо)"));
    auto* zoomIn = toolButton(strip, "PdfZoomIn", QStringLiteral("+"),
                              QStringLiteral("Увеличить (Ctrl+плюс, Ctrl+колесо)"));
    for (QPushButton* b : {zoomOut, zoomIn})
        b->setFixedWidth(32);
    m_zoom = new QLabel(strip);
    m_zoom->setObjectName(QStringLiteral("PdfZoom"));
    m_zoom->setMinimumWidth(m_zoom->fontMetrics().horizontalAdvance(QStringLiteral("800 %")) + 8);
    m_zoom->setAlignment(Qt::AlignCenter);
    m_page = new QLabel(strip);
    m_page->setObjectName(QStringLiteral("PdfPageCounter"));
    m_page->setToolTip(QStringLiteral("PageUp, PageDown — страница назад и вперёд; "
                                      "Home, End — первая и последняя"));
    row->addWidget(m_fitWidth);
    row->addWidget(m_fitPage);
    row->addSpacing(8);
    row->addWidget(zoomOut);
    row->addWidget(m_zoom);
    row->addWidget(zoomIn);
    row->addStretch(1);
    row->addWidget(m_page);
    column->addWidget(strip);

    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("PdfView"));
    m_view->setDocument(document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(m_view, 1);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);

    connect(m_fitWidth, &QPushButton::clicked, this,
            [this] { setZoomMode(PdfZoomMode::FitWidth); });
    connect(m_fitPage, &QPushButton::clicked, this, [this] { setZoomMode(PdfZoomMode::FitPage); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { zoomBy(-1); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { zoomBy(1); });
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            [this] { showPage(); });
    connect(m_view, &QPdfView::zoomFactorChanged, this, [this] { showZoom(); });
    setZoomMode(PdfZoomMode::FitWidth);
    showPage();
}

int PdfViewer::currentPage() const {
    return m_view->pageNavigator()->currentPage();
}

void PdfViewer::setZoomMode(PdfZoomMode mode) {
    const int page = currentPage(); // stays in view at the new size
    m_mode = mode;
    m_view->setHorizontalScrollBarPolicy(mode == PdfZoomMode::Custom ? Qt::ScrollBarAsNeeded
                                                                     : Qt::ScrollBarAlwaysOff);
    m_fitWidth->setChecked(mode == PdfZoomMode::FitWidth);
    m_fitPage->setChecked(mode == PdfZoomMode::FitPage);
    refit();
    showZoom();
    goToPage(page);
}

void PdfViewer::zoomBy(int steps) {
    const int page = currentPage();
    const double zoom = steppedZoom(m_view->zoomFactor(), steps, largestZoomOfDocument());
    setZoomMode(PdfZoomMode::Custom);
    m_view->setZoomFactor(zoom);
    goToPage(page);
}

void PdfViewer::goToPage(int page) {
    const int count = m_document->pageCount();
    if (count < 1)
        return;
    page = std::clamp(page, 0, count - 1);
    QPdfPageNavigator* navigator = m_view->pageNavigator();
    // The zoom goes with the jump: a zoom of 0 would shrink the pages to nothing. The view scrolls
    // only when the page changes, so a jump to the page already current (its top scrolled away,
    // or a new zoom) goes by way of a neighbour.
    const qreal zoom = m_view->zoomFactor();
    if (navigator->currentPage() == page && count > 1)
        navigator->jump(page == 0 ? 1 : page - 1, QPointF(), zoom);
    navigator->jump(page, QPointF(), zoom);
    showPage();
}

void PdfViewer::refit() {
    if (m_mode == PdfZoomMode::Custom || m_document->pageCount() < 1)
        return;
    // The widest page decides the width; the current page decides whether a page fits.
    QSizeF page = m_document->pagePointSize(currentPage());
    for (int p = 0; p < m_document->pageCount(); ++p)
        page.setWidth(std::max(page.width(), m_document->pagePointSize(p).width()));
    const QMargins margins = m_view->documentMargins();
    // One pixel to spare, so rounding never makes the page wider than its room.
    const QSize room(m_view->viewport()->width() - margins.left() - margins.right() - 1,
                     m_view->viewport()->height() - margins.top() - margins.bottom() - 1);
    m_view->setZoomFactor(
        std::min(fitZoom(page, room, pixelsPerPoint(), m_mode), largestZoomOfDocument()));
}

double PdfViewer::largestZoomOfDocument() const {
    double zoom = 8.0;
    for (int p = 0; p < m_document->pageCount(); ++p)
        // The view draws at the screen's device pixels (twice as many at 200 % scaling).
        zoom = std::min(zoom, largestZoom(m_document->pagePointSize(p),
                                          pixelsPerPoint() * m_view->devicePixelRatioF()));
    return zoom;
}

void PdfViewer::showZoom() {
    m_zoom->setText(zoomPercentText(m_view->zoomFactor()));
}

void PdfViewer::showPage() {
    m_page->setText(pageCounterText(currentPage(), m_document->pageCount()));
}

bool PdfViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        refit(); // the room changes only with the window, never with the page size
    } else if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            if (delta != 0)
                zoomBy(delta > 0 ? 1 : -1);
            return true;
        }
    } else if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        // Past the first or the last page the keys go to the top or the end of the document: a
        // jump to the page already current would scroll back to its top (or, with one page, not
        // at all).
        QScrollBar* bar = m_view->verticalScrollBar();
        const int last = m_document->pageCount() - 1;
        switch (key->key()) {
        case Qt::Key_PageDown:
            if (currentPage() >= last)
                bar->setValue(bar->maximum());
            else
                goToPage(currentPage() + 1);
            return true;
        case Qt::Key_PageUp:
            if (currentPage() <= 0)
                bar->setValue(bar->minimum());
            else
                goToPage(currentPage() - 1);
            return true;
        case Qt::Key_Home:
            goToPage(0);
            bar->setValue(bar->minimum());
            return true;
        case Qt::Key_End:
            goToPage(last);
            bar->setValue(bar->maximum());
            return true;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            if (ctrl) {
                zoomBy(1);
                return true;
            }
            break;
        case Qt::Key_Minus:
            if (ctrl) {
                zoomBy(-1);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
