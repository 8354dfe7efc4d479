// The window's controls as they are built: texts, places, visibility, anchoring, splitter.
#include "test_support.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"
#include "ui/standards_list_box.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <algorithm>

class TestMainWindowLayout : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void initialControls();
    void geometry();
    void headerStaysRightAnchored();
    void captionsAreNotClipped();
    void narrowestWindowHasNoOverlap();
    void splitterKeepsListBetween240And620();
    void pickerModeMakesRoomForTheList();
    void fontRendersCyrillic();

private:
    // A window whose catalogue step failed shows the controls exactly as they were built.
    std::unique_ptr<TStandardsMainForm> builtWindow(const QStringList& args = {});
    std::unique_ptr<TempProgramFolder> m_folder;
};

void TestMainWindowLayout::init() {
    TStandardsMainForm::s_apiPort = 0;
    Dialogs::hooks().message = [](const QString&, const QString&) {};
    m_folder = std::make_unique<TempProgramFolder>();
}

void TestMainWindowLayout::cleanup() {
    Dialogs::hooks() = {};
    m_folder.reset();
}

std::unique_ptr<TStandardsMainForm> TestMainWindowLayout::builtWindow(const QStringList& args) {
    // Without its schema script the start fails before any standard is shown: the window keeps
    // the texts it was built with.
    m_folder->remove(testBackend() == DbBackend::Postgres ? "sql/schema.postgres.sql"
                                                          : "sql/schema.sqlite.sql");
    auto form = std::make_unique<TStandardsMainForm>(nullptr, args);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qWarning("the window was not exposed; geometry checks may fail");
    return form;
}

void TestMainWindowLayout::initialControls() {
    auto form = builtWindow();
    struct Expect {
        const char* name;
        QString text;
        bool visible;
    };
    const Expect expected[] = {
        {"FTitle", "Veltara", true},
        {"FSubtitle",
         (testBackend() == DbBackend::Postgres ? "PostgreSQL" : "SQLite") +
             QStringLiteral(" • типоразмеры • FEFCO 0201 • PDF"),
         true},
        {"FApiState", "JSON API запускается…", true},
        {"BAll", "Все", true},
        {"BDimensional", "Размерные", true},
        {"BDocuments", "Документы", true},
        {"FStandardsHeader", "ГОСТ / Наименование ▲", true},
        {"BSelectBox", "Выбрать ящик", false},
        {"BViewSizes", "Размеры", true},
        {"BViewPdf", "PDF", true},
        {"FBlank", "Выберите ящик", true},
        {"FArea", "FEFCO 0201: [2 × (L + B) + 40] × (H + B)", true},
        {"FDocumentHint",
         "PDF для выбранного ГОСТа пока не прикреплен.\r\nИспользуйте кнопку «Прикрепить PDF» или "
         "откройте официальный источник.",
         false},
        {"BSource", "Источник", true},
        {"BPdf", "Прикрепить PDF", true},
        {"BImport", "Импорт Excel", true},
    };
    for (const Expect& e : expected) {
        auto* w = form->findChild<QWidget*>(e.name);
        QVERIFY2(w, e.name);
        const QString text = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                      : qobject_cast<QPushButton*>(w)->text();
        QCOMPARE(text, e.text);
        QVERIFY2(w->isHidden() != e.visible, e.name);
    }
    for (const char* name :
         {"FList", "FGrid", "FContent", "FGridPanel", "FPdfPanel", "FToolbar", "FIntegrationPanel",
          "FFormulaPanel", "FMainSplitter", "FSearch", "FBoxSearch"})
        QVERIFY2(form->findChild<QWidget*>(name) && !form->findChild<QWidget*>(name)->isHidden(),
                 name);
    QVERIFY(form->FViewToolbar->isHidden());
    QCOMPARE(form->FSearch->placeholderText(), QStringLiteral("Поиск по номеру или названию"));
    QCOMPARE(form->FBoxSearch->placeholderText(), QStringLiteral("Поиск ящика"));
    QCOMPARE(form->FMainSplitter->handle(1)->toolTip(),
             QStringLiteral("Изменить ширину списка ГОСТов"));
    QCOMPARE(form->BAll->property("tag").toInt(), 0);
    QCOMPARE(form->BDocuments->property("tag").toInt(), 2);
    QCOMPARE(form->BViewPdf->property("tag").toInt(), 1);
    QVERIFY(form->BSelectBox->font().bold());
    QVERIFY(form->FTitle->font().bold());
    QCOMPARE(form->FTitle->font().pointSize(), 20);
    QCOMPARE(form->FBlank->font().pointSize(), 12);
    QCOMPARE(form->FList->count(), 0);
    QCOMPARE(form->FGrid->model()->rowCount(), 0);
    QCOMPARE(form->windowTitle(), QStringLiteral("Veltara"));
    QCOMPARE(form->size(), QSize(1280, 800));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(0xEF, 0xF4, 0xF6));
    // Named labels show catalogue texts (a box number "1<b>2</b>", a title with "&lt;"): none
    // may read them as markup.
    const QList<QLabel*> labels = form->findChildren<QLabel*>(QRegularExpression("^F"));
    QVERIFY2(labels.size() >= 8, qPrintable(QString::number(labels.size())));
    for (const QLabel* l : labels)
        QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName()));
}

void TestMainWindowLayout::geometry() {
    auto form = builtWindow();
    QCOMPARE(form->FHeaderPanel->height(), 76);
    QCOMPARE(form->FHeaderPanel->width(), form->width());
    QCOMPARE(form->FTitle->pos(), QPoint(28, 14));
    QCOMPARE(form->FSubtitle->pos(), QPoint(30, 48));
    QCOMPARE(form->BAll->geometry(), QRect(0, 7, 70, 28));
    QCOMPARE(form->BDimensional->geometry(), QRect(74, 7, 105, 28));
    QCOMPARE(form->BDocuments->geometry(), QRect(183, 7, 103, 28));
    QCOMPARE(form->BSelectBox->geometry(), QRect(0, 2, 286, 34));
    QCOMPARE(form->FListPanel->width(), 315);
    QCOMPARE(form->FSearch->height(), 32);
    QCOMPARE(form->FToolbar->height(), 42);
    QCOMPARE(form->FStandardsHeader->height(), 26);
    QCOMPARE(form->FIntegrationPanel->height(), 176);
    QCOMPARE(form->FSearch->geometry().topLeft(), QPoint(14, 14));
    QCOMPARE(form->FMainSplitter->handleWidth(), 9);
    QCOMPARE(form->FFormulaPanel->height(), 86);
    QCOMPARE(form->FBlank->pos(), QPoint(22, 16));
    QCOMPARE(form->FArea->pos(), QPoint(22, 46));
    QCOMPARE(form->BViewSizes->geometry(), QRect(20, 8, 110, 28));
    QCOMPARE(form->BViewPdf->geometry(), QRect(136, 8, 110, 28));
}

void TestMainWindowLayout::headerStaysRightAnchored() {
    auto form = builtWindow();
    // Each button is as wide as the layout says, or as its caption needs in the font at hand.
    const int sourceWidth = qMax(100, form->BSource->sizeHint().width());
    const int pdfWidth = qMax(112, form->BPdf->sizeHint().width());
    const int importWidth = qMax(122, form->BImport->sizeHint().width());
    for (int width : {1280, 1600, 1000}) {
        form->resize(width, 800);
        QTRY_COMPARE(form->FHeaderPanel->width(), width);
        QCOMPARE(form->BSource->geometry(), QRect(width - 20 - sourceWidth, 8, sourceWidth, 32));
        QCOMPARE(form->BPdf->geometry(), QRect(form->BSource->x() - 8 - pdfWidth, 8, pdfWidth, 32));
        QCOMPARE(form->BImport->geometry(),
                 QRect(form->BPdf->x() - 8 - importWidth, 8, importWidth, 32));
        QCOMPARE(form->FApiState->geometry(), QRect(width - 320, 48, 300, 20));
        QCOMPARE(form->FListPanel->width(), 315); // widening gives the room to the content
        // A long standard title ends before the API label instead of running under it.
        form->FSubtitle->setText(QString(300, u'Я'));
        form->FSubtitle->adjustSize();
        QVERIFY(form->FSubtitle->geometry().right() < form->FApiState->x());
        QTRY_COMPARE(form->FSubtitle->toolTip(), QString(300, u'Я'));
    }
}

void TestMainWindowLayout::captionsAreNotClipped() {
    auto form = builtWindow();
    // No caption is cut at the edges of its button.
    for (QPushButton* b : form->findChildren<QPushButton*>()) {
        if (b->text().isEmpty() || b->isHidden())
            continue;
        // As wide as the style asks, or at least the caption with room on both sides (the
        // export buttons of the dieline are no wider than their format's name needs).
        const int caption = b->fontMetrics().horizontalAdvance(b->text()) + 24;
        QVERIFY2(b->width() >= std::min(b->sizeHint().width(), caption) ||
                     b->parentWidget() == form->FToolbar,
                 qPrintable(b->text()));
    }
}

void TestMainWindowLayout::narrowestWindowHasNoOverlap() {
    auto form = builtWindow();
    form->FTitle->setText(QStringLiteral("ГОСТ Р 54463-2011")); // a long designation
    form->FTitle->adjustSize();
    form->resize(300, 600); // narrower than anything sensible
    QTRY_COMPARE(form->width(), form->minimumWidth());
    QVERIFY(form->minimumWidth() >= 240 + 9 + 240);
    QTRY_COMPARE(form->FHeaderPanel->width(), form->width());
    const QRect title = form->FTitle->geometry();
    const QList<QWidget*> buttons{form->BFitBox, form->BImport, form->BPdf, form->BSource};
    for (QWidget* w : buttons)
        QVERIFY2(!title.intersects(w->geometry()), qPrintable(w->objectName()));
    // The header buttons keep a gap between them.
    for (qsizetype i = 0; i + 1 < buttons.size(); ++i)
        QVERIFY2(buttons[i]->geometry().right() + 8 < buttons[i + 1]->x(),
                 qPrintable(buttons[i]->objectName()));
    QVERIFY(form->FSubtitle->geometry().right() < form->FApiState->x());
    QVERIFY(form->FApiState->x() > form->FSubtitle->x());
    QVERIFY(form->FContent->width() >= 240);
}

void TestMainWindowLayout::splitterKeepsListBetween240And620() {
    auto form = builtWindow();
    QWidget* handle = form->FMainSplitter->handle(1);
    const auto drag = [&](int dx) {
        const QPoint start(4, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
                         handle->mapToGlobal(QPointF(start + QPoint(dx, 0))), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        // Live resize: the list follows the drag before the button is released.
        const int during = form->FListPanel->width();
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(dx, 0));
        return during;
    };
    QCOMPARE(drag(100), 415);
    QCOMPARE(form->FListPanel->width(), 415);
    drag(-400);
    QCOMPARE(form->FListPanel->width(), 240);
    QVERIFY(form->FListPanel->isVisible());
    drag(900);
    QCOMPARE(form->FListPanel->width(), 620);
    QVERIFY(form->FContent->width() >= 240);
    // However narrow the window, every view button stays in reach, and the filter buttons whole.
    form->resize(form->minimumWidth(), 600);
    QVERIFY(form->BDocuments->mapTo(form->FListPanel, QPoint(form->BDocuments->width(), 0)).x() <=
            form->FListPanel->width());
    const QWidget* last = form->findChild<QPushButton*>(QStringLiteral("BPallet"));
    const QWidget* content = form->FContent;
    QVERIFY(last->mapTo(form.get(), QPoint(last->width(), 0)).x() <=
            content->mapTo(form.get(), QPoint(content->width(), 0)).x());
}

void TestMainWindowLayout::pickerModeMakesRoomForTheList() {
    auto normal = builtWindow();
    const int normalListHeight = normal->FList->height();
    normal.reset();
    m_folder = std::make_unique<TempProgramFolder>();
    auto picker = builtWindow({"--select-box-json", "out.json"});
    QCOMPARE(picker->FIntegrationPanel->height(), 42);
    QCOMPARE(picker->FList->height(), normalListHeight + 134);
    QCOMPARE(picker->windowTitle(), QStringLiteral("Veltara — выбор ящика"));
}

void TestMainWindowLayout::fontRendersCyrillic() {
    auto form = builtWindow();
    QCOMPARE(form->font().pointSize(), 10);
    const QFontMetrics metrics(form->FList->font());
    for (const QChar c : QStringLiteral("ГОСТЯщ№×▲"))
        QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

QTEST_MAIN(TestMainWindowLayout)
#include "tst_main_window_layout.moc"
