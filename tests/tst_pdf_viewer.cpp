// The PDF view of the window: fit and zoom, the page counter and the page keys, on real PDFs.
#include "documents/pdf_viewer.h"
#include "documents/pdf_zoom.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

namespace {
// A real PDF of `pages` A4 pages, each with its number in large print.
QByteArray makePdf(int pages) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                writer.newPage();
            painter.setFont(QFont("DejaVu Sans", 60));
            painter.drawText(400, 1200, QStringLiteral("Страница %1").arg(p + 1));
        }
    }
    return buffer.data();
}
} // namespace

class TestPdfViewer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fitZoom_data();
    void fitZoom();
    void zoomSteps();
    void texts();
    void pageCounterAndKeys();
    void fitModesAndZoom();
    void ctrlWheelZooms();
    void fitFollowsTheWindowWithoutLooping();

private:
    QLabel* counter() const { return m_viewer->findChild<QLabel*>("PdfPageCounter"); }
    QLabel* zoom() const { return m_viewer->findChild<QLabel*>("PdfZoom"); }
    QBuffer m_bytes;
    std::unique_ptr<QPdfDocument> m_document;
    std::unique_ptr<QWidget> m_window;
    PdfViewer* m_viewer = nullptr;
};

void TestPdfViewer::init() {
    m_bytes.close();
    m_bytes.setData(makePdf(5));
    m_bytes.open(QIODevice::ReadOnly);
    m_document = std::make_unique<QPdfDocument>();
    m_document->load(&m_bytes);
    QTRY_COMPARE(m_document->status(), QPdfDocument::Status::Ready);
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_viewer = new PdfViewer(m_document.get(), m_window.get());
    m_viewer->setGeometry(m_window->rect());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPdfViewer::cleanup() {
    m_window.reset();
    m_document.reset();
}

void TestPdfViewer::fitZoom_data() {
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("zoom");
    const QSizeF a4(595, 842);
    QTest::newRow("width: the page fills the width")
        << a4 << QSize(595, 100) << int(PdfZoomMode::FitWidth) << 1.0;
    QTest::newRow("width ignores the height")
        << a4 << QSize(1190, 10) << int(PdfZoomMode::FitWidth) << 2.0;
    QTest::newRow("page: the height decides a tall page")
        << a4 << QSize(1190, 421) << int(PdfZoomMode::FitPage) << 0.5;
    QTest::newRow("page: the width decides a wide room's narrow side")
        << QSizeF(842, 595) << QSize(421, 1000) << int(PdfZoomMode::FitPage) << 0.5;
    QTest::newRow("custom keeps 1") << a4 << QSize(10, 10) << int(PdfZoomMode::Custom) << 1.0;
    QTest::newRow("no room yet") << a4 << QSize(0, 0) << int(PdfZoomMode::FitWidth) << 1.0;
    QTest::newRow("a drawing 4 m wide still fits")
        << QSizeF(12000, 600) << QSize(900, 600) << int(PdfZoomMode::FitWidth) << 0.075;
    QTest::newRow("a drawing 100 m wide still fits")
        << QSizeF(283465, 600) << QSize(900, 600) << int(PdfZoomMode::FitWidth) << 900.0 / 283465;
    QTest::newRow("a tiny room stops at 0.1 %")
        << QSizeF(1e6, 1e6) << QSize(5, 5) << int(PdfZoomMode::FitPage) << 0.001;
}

void TestPdfViewer::fitZoom() {
    QFETCH(QSizeF, page);
    QFETCH(QSize, room);
    QFETCH(int, mode);
    QFETCH(double, zoom);
    QCOMPARE(::fitZoom(page, room, 1.0, PdfZoomMode(mode)), zoom);
    // The screen's resolution divides out: at 2 pixels a point half the zoom fills the same room.
    if (mode != int(PdfZoomMode::Custom) && room.width() > 10)
        QCOMPARE(::fitZoom(page, room, 2.0, PdfZoomMode(mode)), zoom / 2);
}

void TestPdfViewer::zoomSteps() {
    QCOMPARE(steppedZoom(1.0, 1), 1.25);
    QCOMPARE(steppedZoom(1.0, -1), 0.8);
    QCOMPARE(steppedZoom(1.0, 2), 1.5625);
    QCOMPARE(steppedZoom(7.0, 1), 8.0);
    QCOMPARE(steppedZoom(0.11, -1), 0.1);
    // Below the floor (a page fitted into a small room), "−" never enlarges the page.
    QVERIFY(steppedZoom(0.06, -1) <= 0.06);
    // The view draws a page as one image at the zoom: an A4 page may go to 800 % at 96 dpi
    // (57 megapixels), an A0 drawing only to about 210 %, and no page below 10 %.
    const double ppp = 96.0 / 72;
    QCOMPARE(largestZoom(QSizeF(595, 842), ppp), 8.0);
    const double a0 = largestZoom(QSizeF(2384, 3370), ppp);
    QVERIFY2(a0 > 2.0 && a0 < 2.2, qPrintable(QString::number(a0)));
    QVERIFY(2384 * 3370 * std::pow(ppp * a0, 2) <= 64e6 * 1.0001);
    QCOMPARE(steppedZoom(2.0, 1, a0), a0);
    // A page of 35 m (or of 350 m, as a broken file may say) stays within the budget, whatever
    // the steps' floor of 10 %.
    for (const double side : {100000.0, 1e6}) {
        const double z = largestZoom(QSizeF(side, side), ppp);
        QVERIFY(side * side * std::pow(ppp * z, 2) <= 64e6 * 1.0001);
        QCOMPARE(steppedZoom(z, 3, z), z);
        QVERIFY(steppedZoom(z, -1, z) <= z);
    }
}

void TestPdfViewer::texts() {
    QCOMPARE(pageCounterText(2, 36), QStringLiteral("стр. 3 из 36"));
    QCOMPARE(pageCounterText(0, 1), QStringLiteral("стр. 1 из 1"));
    QCOMPARE(zoomPercentText(1.25), QStringLiteral("125 %"));
    QCOMPARE(zoomPercentText(0.804), QStringLiteral("80 %"));
    QCOMPARE(zoomPercentText(0.00317), QLocale().toString(0.3, 'f', 1) + QStringLiteral(" %"));
}

void TestPdfViewer::pageCounterAndKeys() {
    QCOMPARE(counter()->text(), QStringLiteral("стр. 1 из 5"));
    QPdfView* view = m_viewer->view();
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(m_viewer->currentPage(), 1);
    QCOMPARE(counter()->text(), QStringLiteral("стр. 2 из 5"));
    QTest::keyClick(view, Qt::Key_PageDown);
    QTRY_COMPARE(counter()->text(), QStringLiteral("стр. 3 из 5"));
    QTest::keyClick(view, Qt::Key_PageUp);
    QTRY_COMPARE(counter()->text(), QStringLiteral("стр. 2 из 5"));
    QTest::keyClick(view, Qt::Key_End);
    QTRY_COMPARE(counter()->text(), QStringLiteral("стр. 5 из 5"));
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum()); // the end
    QTest::keyClick(view, Qt::Key_PageDown); // there is no page after the last: it stays at the end
    QTRY_COMPARE(counter()->text(), QStringLiteral("стр. 5 из 5"));
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    QTest::keyClick(view, Qt::Key_Home);
    QTRY_COMPARE(counter()->text(), QStringLiteral("стр. 1 из 5"));
    QVERIFY(view->verticalScrollBar()->value() <= view->documentMargins().top()); // the top
    // Scrolling by hand moves the counter too.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QTRY_COMPARE(counter()->text(), QStringLiteral("стр. 5 из 5"));
    QVERIFY(view->zoomFactor() > 0); // a jump never loses the zoom
}

void TestPdfViewer::fitModesAndZoom() {
    QPdfView* view = m_viewer->view();
    auto* fitWidth = m_viewer->findChild<QPushButton*>("PdfFitWidth");
    auto* fitPage = m_viewer->findChild<QPushButton*>("PdfFitPage");
    QCOMPARE(m_viewer->zoomMode(), PdfZoomMode::FitWidth);
    QVERIFY(fitWidth->isChecked() && !fitPage->isChecked());
    QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::Custom); // never Qt's own fit modes
    const double widthZoom = view->zoomFactor();
    // The page fills the width: no horizontal scrolling, and only a margin is left over.
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    const double pagePixels =
        m_document->pagePointSize(0).width() * widthZoom * view->logicalDpiX() / 72.0;
    QVERIFY2(view->viewport()->width() - pagePixels < 20, qPrintable(QString::number(pagePixels)));

    m_viewer->goToPage(2);
    QTest::mouseClick(fitPage, Qt::LeftButton);
    QCOMPARE(m_viewer->currentPage(), 2); // the page read stays in view at the new size
    QCOMPARE(counter()->text(), QStringLiteral("стр. 3 из 5"));
    QCOMPARE(m_viewer->zoomMode(), PdfZoomMode::FitPage);
    QVERIFY(fitPage->isChecked() && !fitWidth->isChecked());
    const double pageZoom = view->zoomFactor();
    QVERIFY(pageZoom < widthZoom); // a portrait page in a landscape view
    const double pageHeight =
        m_document->pagePointSize(0).height() * pageZoom * view->logicalDpiY() / 72.0;
    QVERIFY(pageHeight <= view->viewport()->height());
    QCOMPARE(zoom()->text(), zoomPercentText(pageZoom));

    QTest::mouseClick(m_viewer->findChild<QPushButton*>("PdfZoomIn"), Qt::LeftButton);
    QCOMPARE(m_viewer->zoomMode(), PdfZoomMode::Custom);
    QVERIFY(!fitPage->isChecked() && !fitWidth->isChecked());
    QCOMPARE(view->zoomFactor(), steppedZoom(pageZoom, 1));
    QCOMPARE(zoom()->text(), zoomPercentText(steppedZoom(pageZoom, 1)));
    QCOMPARE(m_viewer->currentPage(), 2);
    QTest::mouseClick(m_viewer->findChild<QPushButton*>("PdfZoomOut"), Qt::LeftButton);
    QTest::mouseClick(m_viewer->findChild<QPushButton*>("PdfZoomOut"), Qt::LeftButton);
    QCOMPARE(view->zoomFactor(), steppedZoom(pageZoom, -1));
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(view->zoomFactor(), steppedZoom(pageZoom, 0));
    QTest::mouseClick(fitWidth, Qt::LeftButton);
    QCOMPARE(view->zoomFactor(), widthZoom);
}

void TestPdfViewer::ctrlWheelZooms() {
    QPdfView* view = m_viewer->view();
    const double before = view->zoomFactor();
    const int scroll = view->verticalScrollBar()->value();
    const QPointF at = view->viewport()->rect().center();
    QWheelEvent up(at, view->viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &up);
    QCOMPARE(view->zoomFactor(), steppedZoom(before, 1));
    QCOMPARE(view->verticalScrollBar()->value(), scroll); // zoomed, not scrolled
    QWheelEvent down(at, view->viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &down);
    QCOMPARE(view->zoomFactor(), steppedZoom(before, 0));
    // Without Ctrl the wheel scrolls as ever.
    QWheelEvent plain(at, view->viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &plain);
    QCOMPARE(view->zoomFactor(), steppedZoom(before, 0));
    QVERIFY(view->verticalScrollBar()->value() > scroll);
}

void TestPdfViewer::fitFollowsTheWindowWithoutLooping() {
    QPdfView* view = m_viewer->view();
    QSignalSpy zooms(view, &QPdfView::zoomFactorChanged);
    for (const QSize size : {QSize(600, 500), QSize(1200, 900), QSize(420, 300)}) {
        m_viewer->resize(size);
        QCoreApplication::processEvents();
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        QVERIFY(view->verticalScrollBar()->isVisible());
    }
    // One new zoom per size, then quiet: the fit does not chase its own scroll bars.
    const qsizetype settled = zooms.size();
    QVERIFY(settled <= 3);
    QTest::qWait(200);
    QCOMPARE(zooms.size(), settled);
}

QTEST_MAIN(TestPdfViewer)
#include "tst_pdf_viewer.moc"
