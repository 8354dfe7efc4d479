// The "Развёртка" view in the real window: it follows the current box, switches profiles, exports
// through the save dialog's seam, and the "Профили картона" dialog saves into the catalogue.
#include "base/number_format.h"
#include "browser_fixture.h"
#include "db/db_connection.h"
#include "profiles/board_profile_store.h"
#include "ui/board_profiles_dialog.h"
#include "ui/dieline_view.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {
bool shown(const QWidget* w) {
    return w->isVisibleTo(w->window());
}

// Clicks the list row of the standard with this code and waits until it is shown.
void openStandard(BrowserFixture& f, const QString& code) {
    int row = -1;
    for (int i = 0; i < f.form->FList->count(); ++i)
        if (f.form->FList->item(i)->text().contains(QStringLiteral("ГОСТ ") + code + u' '))
            row = i;
    QVERIFY(row >= 0);
    f.clickRow(row);
    QTRY_COMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ ") + code);
}

void chooseBox(BrowserFixture& f, const QString& number) {
    const QStringList numbers = f.gridColumn(QStringLiteral("Номер"));
    const int row = int(numbers.indexOf(number));
    QVERIFY(row >= 0);
    f.form->FGrid->setCurrentIndex(f.form->FGrid->model()->index(row, 1));
}
} // namespace

class TestBlankView : public QObject {
    Q_OBJECT
private slots:
    void viewButtonsAndVisibility();
    void followsTheCurrentBoxAndProfile();
    void exportsThroughSaveFile();
    void profilesDialogSavesAndRefuses();
    void profilesSurviveARestart();
};

void TestBlankView::viewButtonsAndVisibility() {
    BrowserFixture f;
    openStandard(f, QStringLiteral("1111-2000"));
    QCOMPARE(f.form->BViewBlank->text(), QStringLiteral("Развёртка"));
    QCOMPARE(f.form->BViewBlank->geometry(), QRect(252, 8, 110, 28));
    QVERIFY(!shown(f.form->FDielinePanel));
    QTest::mouseClick(f.form->BViewBlank, Qt::LeftButton);
    QVERIFY(shown(f.form->FDielinePanel) && shown(f.form->FGridPanel) &&
            shown(f.form->FFormulaPanel) && !shown(f.form->FPdfPanel));
    QVERIFY(f.form->BViewBlank->font().bold() && !f.form->BViewSizes->font().bold() &&
            !f.form->BViewPdf->font().bold());
    QTest::mouseClick(f.form->BViewPdf, Qt::LeftButton);
    QVERIFY(!shown(f.form->FDielinePanel) && shown(f.form->FPdfPanel));
    QVERIFY(f.form->BViewPdf->font().bold() && !f.form->BViewBlank->font().bold());
    QTest::mouseClick(f.form->BViewBlank, Qt::LeftButton);
    QTest::mouseClick(f.form->BViewSizes, Qt::LeftButton);
    QVERIFY(!shown(f.form->FDielinePanel) && shown(f.form->FGridPanel));
    QVERIFY(f.form->BViewSizes->font().bold() && !f.form->BViewBlank->font().bold());
    // Another standard opens in the sizes view.
    QTest::mouseClick(f.form->BViewBlank, Qt::LeftButton);
    openStandard(f, QStringLiteral("2222-2001"));
    QVERIFY(!shown(f.form->FDielinePanel) && f.form->BViewSizes->font().bold());
    // A document standard: the button does nothing.
    openStandard(f, QStringLiteral("9142-2014"));
    QVERIFY(!shown(f.form->FViewToolbar));
    f.form->ViewModeClick(f.form->BViewBlank);
    QVERIFY(!shown(f.form->FDielinePanel));
    QVERIFY(f.messages.isEmpty());
}

void TestBlankView::followsTheCurrentBoxAndProfile() {
    BrowserFixture f;
    openStandard(f, QStringLiteral("1111-2000"));
    QTest::mouseClick(f.form->BViewBlank, Qt::LeftButton);
    DielineView* view = f.form->FDielinePanel;
    QCOMPARE(view->currentFlute(), QStringLiteral("B"));
    QStringList flutes;
    for (int i = 0; i < view->FProfileChooser->count(); ++i)
        flutes << view->FProfileChooser->itemText(i);
    QCOMPARE(flutes, QStringList({"E", "B", "C", "EB", "BC"}));

    chooseBox(f, QStringLiteral("10")); // 400 × 300 × 200
    QTRY_VERIFY(view->blankGeometry().has_value());
    // Between "Размеры" and "Развёртка" the chosen box stays current.
    QTest::mouseClick(f.form->BViewSizes, Qt::LeftButton);
    QCOMPARE(f.form->CurrentBox().number, QStringLiteral("10"));
    QTest::mouseClick(f.form->BViewBlank, Qt::LeftButton);
    QCOMPARE(f.form->CurrentBox().number, QStringLiteral("10"));
    QCOMPARE(view->blankGeometry()->blankLengthMm, 30 + 2 * 403.0 + 2 * 303.0);
    QCOMPARE(view->blankGeometry()->blankWidthMm, 300 + 200 + 9.0);
    QVERIFY(view->FDielineCanvas->dieline().has_value());
    QVERIFY2(view->FBlankFigures->text().contains(QStringLiteral("заготовка 1442 × 509 мм")),
             qPrintable(view->FBlankFigures->text()));
    QVERIFY(view->FBlankFigures->text().contains(QStringLiteral("снаружи 406 × 306 × 212 мм")));
    // 1.442 × 0.509 = 0.733978 m², 734.0 m² per 1000 boxes (in the user's decimal separator).
    const QString figures = view->FBlankFigures->text();
    const QChar point = localeDecimalPoint();
    QVERIFY(figures.contains(QStringLiteral("Площадь заготовки 0") + point +
                             QStringLiteral("7340 м²")));
    QVERIFY(
        figures.contains(QStringLiteral("на 1000 ящиков 734") + point + QStringLiteral("0 м²")));

    chooseBox(f, QStringLiteral("5")); // 300 × 200 × 150
    QTRY_COMPARE(view->blankGeometry()->inner.length, 300.0);
    view->FProfileChooser->setCurrentText(QStringLiteral("BC"));
    QCOMPARE(view->blankGeometry()->flute, QStringLiteral("BC"));
    QVERIFY(std::abs(view->blankGeometry()->blankLengthMm - (40 + 2 * 306.4 + 2 * 206.4)) < 1e-9);
    // The API's blank route reads the same box.
    const BlankRouteSnapshot s = f.form->BlankSnapshot();
    QVERIFY(s.box && s.box->length == 300 && s.box->number == QStringLiteral("5"));
    QCOMPARE(s.profiles.size(), size_t(5));

    // A standards search without a match closes the grid: nothing is drawn or exported beside
    // it, as nothing can be picked or handed to a tool.
    BrowserFixture::type(f.form->FSearch, QStringLiteral("нет такого"));
    QCOMPARE(f.form->FList->count(), 0);
    QVERIFY(!view->blankGeometry().has_value());
    QVERIFY(!view->BExportDxf->isEnabled());
    f.form->FSearch->clear();
    openStandard(f, QStringLiteral("1111-2000"));
    QTRY_VERIFY(view->blankGeometry().has_value());

    // A search without a match: no box, no drawing, a clear word instead.
    BrowserFixture::type(f.form->FBoxSearch, QStringLiteral("нет такого"));
    QTRY_VERIFY(!view->blankGeometry().has_value());
    QCOMPARE(view->FDielineCanvas->message(), QStringLiteral("Выберите ящик"));
    QVERIFY(!view->BExportSvg->isEnabled());
    QVERIFY(!f.form->BlankSnapshot().box);
}

void TestBlankView::exportsThroughSaveFile() {
    BrowserFixture f;
    openStandard(f, QStringLiteral("1111-2000"));
    QTemporaryDir out;
    QStringList suggested;
    QString answer;
    Dialogs::hooks().saveFileName = [&](const QString&, const QString& proposal) {
        suggested << proposal;
        return answer;
    };
    QTest::mouseClick(f.form->BViewBlank, Qt::LeftButton);
    chooseBox(f, QStringLiteral("2"));
    DielineView* view = f.form->FDielinePanel;
    QTRY_VERIFY(view->blankGeometry().has_value());
    const struct {
        QPushButton* button;
        const char* extension;
        QByteArray start;
    } exports[] = {{view->BExportSvg, "svg", "<?xml"},
                   {view->BExportPdf, "pdf", "%PDF-"},
                   {view->BExportDxf, "dxf", "0\r\nSECTION"},
                   {view->BExportCf2, "cf2", "$BOF\r\nV2"}};
    for (const auto& e : exports) {
        answer = out.filePath(QStringLiteral("blank.") + QLatin1String(e.extension));
        e.button->click();
        QVERIFY2(suggested.last().endsWith(QStringLiteral("ГОСТ 1111-2000 №2 B.") +
                                           QLatin1String(e.extension)),
                 qPrintable(suggested.last()));
        QFile file(answer);
        QVERIFY2(file.open(QIODevice::ReadOnly), e.extension);
        QVERIFY(file.readAll().startsWith(e.start));
    }
    // The next proposal is in the folder of the last export.
    QVERIFY(suggested.last().startsWith(out.path()));
    // Cancelling writes nothing; an unwritable place is a clear message and leaves nothing.
    answer.clear();
    view->BExportDxf->click();
    answer = out.filePath(QStringLiteral("missing/folder/blank.dxf"));
    view->BExportDxf->click();
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages.first().startsWith(QStringLiteral("error: Не удалось записать ")),
             qPrintable(f.messages.first()));
    QVERIFY(!QFile::exists(answer));

    // The save dialog runs events: when the view loses its blank meanwhile (the grid emptied by
    // another desktop's import), the file still holds the blank shown when the button was pressed.
    const QString viewBox = QStringLiteral("viewBox=\"0 0 %1 %2\"")
                                .arg(view->blankGeometry()->blankLengthMm)
                                .arg(view->blankGeometry()->blankWidthMm);
    answer = out.filePath(QStringLiteral("during.svg"));
    Dialogs::hooks().saveFileName = [&](const QString&, const QString&) {
        BrowserFixture::type(f.form->FBoxSearch, QStringLiteral("нет такого"));
        (void)QTest::qWaitFor([&] { return !view->blankGeometry().has_value(); });
        return answer;
    };
    view->BExportSvg->click();
    QVERIFY(!view->blankGeometry().has_value());
    QFile during(answer);
    QVERIFY(during.open(QIODevice::ReadOnly));
    QVERIFY2(QString::fromUtf8(during.readAll()).contains(viewBox), qPrintable(viewBox));

    // A blank no PDF page holds at 1:1 is said so before a file is asked for, with the formats
    // that take it.
    Dialogs::hooks().saveFileName = [&](const QString&, const QString& proposal) {
        suggested << proposal;
        return answer;
    };
    f.form->FBoxSearch->clear();
    f.form->FConnection->execSql("UPDATE Boxes SET LengthMm = 3000 WHERE BoxNumber = '2'");
    f.form->LoadBoxes();
    chooseBox(f, QStringLiteral("2"));
    QTRY_VERIFY(view->blankGeometry().has_value());
    f.messages.clear();
    const qsizetype asked = suggested.size();
    view->BExportPdf->click();
    QCOMPARE(suggested.size(), asked);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains("не помещается на страницу PDF") &&
                 f.messages[0].contains("SVG, DXF и CF2"),
             qPrintable(f.messages[0]));
}

void TestBlankView::profilesDialogSavesAndRefuses() {
    BrowserFixture f;
    openStandard(f, QStringLiteral("1111-2000"));
    QTest::mouseClick(f.form->BViewBlank, Qt::LeftButton);
    chooseBox(f, QStringLiteral("5"));
    DielineView* view = f.form->FDielinePanel;
    QTRY_VERIFY(view->blankGeometry().has_value());
    QCOMPARE(view->blankGeometry()->blankLengthMm, 1042.0);

    TStandardsMainForm other(nullptr, QStringList{}); // another window on the same catalogue

    QTest::mouseClick(view->BBoardProfiles, Qt::LeftButton);
    auto* dialog = f.form->findChild<BoardProfilesDialog*>(QStringLiteral("FBoardProfilesDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QTableWidget* table = dialog->FProfilesTable;
    QCOMPARE(table->rowCount(), 5);
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("B"));
    QVERIFY(!(table->item(1, 0)->flags() & Qt::ItemIsEditable));
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);

    // A text that is no number, then an empty thickness, then a glue flap out of range: each is
    // refused with the profile and the figure named, and nothing is saved.
    table->item(1, 8)->setText(QStringLiteral("тридцать"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QVERIFY2(f.messages.last().contains(QStringLiteral("Профиль B, «Клеевой клапан, мм»")),
             qPrintable(f.messages.last()));
    table->item(1, 8)->setText(QStringLiteral("30"));
    table->item(1, 1)->setText(QString());
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(f.messages.last().contains(QStringLiteral("В профиле картона B не задана толщина")));
    table->item(1, 1)->setText(QStringLiteral("3"));
    table->item(1, 8)->setText(QStringLiteral("250"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(f.messages.last().contains(QStringLiteral("ширина клеевого клапана 250 мм")));
    QCOMPARE(f.messages.size(), 3);
    QCOMPARE(loadBoardProfiles(*f.form->FConnection)[1].glueFlapMm, 30.0);

    // A sound change: saved, the dialog closes, the drawing is redrawn with it.
    table->item(1, 8)->setText(QStringLiteral("40"));
    table->item(1, 5)->setText(QStringLiteral("0"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!dialog->isVisible() || dialog->isHidden());
    QCOMPARE(f.messages.size(), 3);
    QTRY_COMPARE(view->blankGeometry()->blankLengthMm, 1042.0 + 10 - 3);
    const std::vector<BoardProfile> stored = loadBoardProfiles(*f.form->FConnection);
    QCOMPARE(stored[1].glueFlapMm, 40.0);
    QCOMPARE(stored[1].panelAllowanceMm[3], 0.0);
    QCOMPARE(f.form->BlankSnapshot().profiles[1].glueFlapMm, 40.0);
    // The strength and pallet views use the same, edited profiles.
    QCOMPARE(f.form->FLoadSnapshot.get().profiles->at(1).glueFlapMm, 40.0);
    // The other window takes them up by itself, its drawing, routes and views alike.
    QTRY_COMPARE_WITH_TIMEOUT(other.BlankSnapshot().profiles[1].glueFlapMm, 40.0, 5000);
    QCOMPARE(other.FLoadSnapshot.get().profiles->at(1).glueFlapMm, 40.0);
}

void TestBlankView::profilesSurviveARestart() {
    TempProgramFolder folder;
    folder.write("data/seed.json", kBrowserSeed);
    TStandardsMainForm::s_apiPort = 0;
    {
        TStandardsMainForm form(nullptr, QStringList{});
        std::vector<BoardProfile> profiles = loadBoardProfiles(*form.FConnection);
        profiles[4].thicknessMm = 7; // BC
        saveBoardProfiles(*form.FConnection, profiles);
    }
    TStandardsMainForm again(nullptr, QStringList{});
    QCOMPARE(again.BlankSnapshot().profiles[4].thicknessMm, 7.0);
    QCOMPARE(again.BlankSnapshot().profiles.size(), size_t(5)); // not filled twice
    QCOMPARE(again.FLoadSnapshot.get().profiles->at(4).thicknessMm, 7.0);
}

QTEST_MAIN(TestBlankView)
#include "tst_blank_view.moc"
