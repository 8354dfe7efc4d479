// The window's load views found by objectName: the fit dialog opens the box it found, the strength
// panel names what it lacks and judges once the figures are there, the pallet view lays out the
// current box and exports its layer, read back by rsvg-convert and pdfinfo.
#include "base/errors.h"
#include "base/number_format.h"
#include "box/box_blank.h"
#include "browser_fixture.h"
#include "db/db_connection.h"
#include "load/strength_factors.h"
#include "ui/fit_dialog.h"
#include "ui/load_dialogs.h"
#include "ui/pallet_view.h"
#include "ui/strength_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>

class TestLoadWindow : public QObject {
    Q_OBJECT
private slots:
    void fitDialogOpensTheBoxItFound();
    void strengthPanelNamesMissingFiguresThenJudges();
    void palletViewLaysOutAndExports();
    void anotherProgramsBoxesReachTheFitSearch_data();
    void anotherProgramsBoxesReachTheFitSearch();
    void refreshWaitsForTheWindowsOwnImport();
    void damagedFactorsFileIsSetAside();
    void profileWithoutThicknessIsNamed();
    void gradesDialogKeepsNoHalfFilledRow();
    void numberBoxesTakeCommaAndPoint_data();
    void numberBoxesTakeCommaAndPoint();
    void wholeNumberBoxesTakeNoSeparator();
    void factorsDialogKeepsTheFilesConstant();

private:
    static QString runTool(const QString& program, const QStringList& args, int* exitCode);
};

QString TestLoadWindow::runTool(const QString& program, const QStringList& args, int* exitCode) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

void TestLoadWindow::fitDialogOpensTheBoxItFound() {
    BrowserFixture f;
    // Another standard is current when the search starts.
    f.clickRow(f.rowOf(QStringLiteral("▦ ГОСТ 2222-2001")));
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 2222-2001"));
    // ...and the list shows documents only: the standard found is not in it.
    QTest::mouseClick(f.form->BDocuments, Qt::LeftButton);
    auto* open = f.form->findChild<QPushButton*>(QStringLiteral("BFitBox"));
    QVERIFY(open && open->isVisible());
    QTest::mouseClick(open, Qt::LeftButton);
    auto* dialog = f.form->findChild<FitBoxDialog*>(QStringLiteral("FFitDialog"));
    QVERIFY(dialog && dialog->isVisible());
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("FFitLength"))->setValue(290);
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("FFitWidth"))->setValue(190);
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("FFitHeight"))->setValue(140);
    auto* results = dialog->findChild<QTableWidget*>(QStringLiteral("FFitResults"));
    // 300 × 200 × 150 (box 5) wastes least, then 400 × 300 × 200 (box 10).
    QCOMPARE(results->rowCount(), 2);
    QCOMPARE(results->item(0, 0)->text(), QStringLiteral("ГОСТ 1111-2000"));
    QCOMPARE(results->item(0, 1)->text(), QStringLiteral("5"));
    QCOMPARE(results->item(1, 1)->text(), QStringLiteral("10"));
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("FFitStatus"))->text().contains("2"));
    // A double click opens that standard with that box current.
    const QRect cell = results->visualItemRect(results->item(0, 1));
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 1111-2000"));
    QCOMPARE(f.form->CurrentBox().number, QStringLiteral("5"));
    // The list shows every standard again, with the one opened marked.
    QVERIFY(f.form->BAll->isChecked());
    QVERIFY(f.form->FList->currentItem()->text().startsWith(QStringLiteral("▦ ГОСТ 1111-2000")));
    QVERIFY(f.form->SelectedJson().contains("\"boxNumber\":\"5\""));
    // Sizes that are no product say so and list nothing.
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("FFitHeight"))->setValue(0);
    QCOMPARE(results->rowCount(), 0);
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("FFitStatus"))->text().contains("высота"));
    // A typed size lists its boxes at once, without Enter or leaving the field.
    auto* height = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("FFitHeight"));
    height->setFocus();
    height->selectAll();
    QTest::keyClicks(height, QStringLiteral("140"));
    QCOMPARE(results->rowCount(), 2);
    // Without a mouse: Enter on a row opens its box, and Tab leaves the table again.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    results->setFocus();
    results->setCurrentCell(1, 1);
    QTest::keyClick(results, Qt::Key_Return);
    QCOMPARE(f.form->CurrentBox().number, QStringLiteral("10"));
    QTest::keyClick(results, Qt::Key_Tab);
    QVERIFY(dialog->focusWidget() != results);
}

void TestLoadWindow::strengthPanelNamesMissingFiguresThenJudges() {
    BrowserFixture f;
    f.clickRow(f.rowOf(QStringLiteral("▦ ГОСТ 1111-2000")));
    // The first box by number is "1а" (П32); choose box 5 (Т23) in the grid.
    for (int r = 0; r < f.form->FGrid->model()->rowCount(); ++r)
        if (f.form->FGrid->model()->index(r, 1).data().toString() == QStringLiteral("5"))
            f.form->FGrid->setCurrentIndex(f.form->FGrid->model()->index(r, 1));
    QCOMPARE(f.form->CurrentBox().number, QStringLiteral("5"));
    QTest::mouseClick(f.form->findChild<QPushButton*>(QStringLiteral("BStrength")), Qt::LeftButton);
    auto* panel = f.form->findChild<StrengthPanel*>(QStringLiteral("FStrengthPanel"));
    QVERIFY(panel && panel->isVisible());
    auto* box = panel->findChild<QLabel*>(QStringLiteral("FStrengthBox"));
    auto* result = panel->findChild<QLabel*>(QStringLiteral("FStrengthResult"));
    QVERIFY2(box->text().contains(QStringLiteral("ящик №5, марка Т23")), qPrintable(box->text()));
    QCOMPARE(panel->findChild<QComboBox*>(QStringLiteral("FStrengthProfile"))->currentText(),
             QStringLiteral("B"));
    panel->findChild<QDoubleSpinBox*>(QStringLiteral("FStrengthMass"))->setValue(8);
    // The shipped catalogue has no ECT for Т23 and no safety factor: both are named.
    QVERIFY2(result->text().contains(QStringLiteral("ECT марки Т23")), qPrintable(result->text()));
    QVERIFY(result->text().contains(QStringLiteral("коэффициент запаса K")));
    QVERIFY(!result->text().contains(QStringLiteral("Выдерживает")));

    // The user enters Т23's ECT in the grades dialog...
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<BoardGradesDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QTableWidget* table = dialog->FGradesTable;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == QStringLiteral("Т23")) {
                QVERIFY(!(table->item(r, 0)->flags() & Qt::ItemIsEditable)); // no rename
                table->item(r, 3)->setText(formatLocaleNumber(4.4));
            }
        dialog->accept();
    });
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("BGrades")), Qt::LeftButton);
    QVERIFY2(!result->text().contains(QStringLiteral("ECT")), qPrintable(result->text()));
    // ...and a safety factor for an unstated storage time in the factors dialog.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<StrengthFactorsDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QTableWidget* table = dialog->FFactorsTable;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == QStringLiteral("Срок хранения не указан"))
                table->item(r, 3)->setText(formatLocaleNumber(1.85));
        dialog->accept();
    });
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("BFactors")), Qt::LeftButton);
    // Box 5 in B board: outer 306 × 206 × 162, BCT = 5.87 × 4.4 × √(3 × 1 024) = 1 431 N;
    // 2 500 / 162 → 14 above: 8 × 9.80665 × 14 × 1.85 = 2 032 N: it does not hold.
    QVERIFY2(result->text().contains(QStringLiteral("Не выдерживает")), qPrintable(result->text()));
    QVERIFY(result->text().contains(QStringLiteral("Наибольшая высота штабеля")));
    QVERIFY(result->text().contains(QStringLiteral("ящиков в штабеле")));
    // Both figures were stored: the grade in the catalogue, the factor in the program folder.
    QVERIFY(*findBoardGrade(loadBoardGrades(*f.form->FConnection), u"Т23")->ectKnPerM == 4.4);
    QCOMPARE(*loadStrengthFactors(strengthFactorsPath()).storageUnstated, 1.85);
    // A lower stack holds.
    panel->findChild<QDoubleSpinBox*>(QStringLiteral("FStrengthStackHeight"))->setValue(1500);
    QVERIFY2(result->text().contains(QStringLiteral("Выдерживает")), qPrintable(result->text()));
    // The heaviest box it offers holds too (the limit is rounded down, not up).
    const QRegularExpression offered(QStringLiteral("Наибольшая масса ящика: ([0-9,.]+) кг"));
    QString heaviest = offered.match(result->text()).captured(1);
    QVERIFY2(!heaviest.isEmpty(), qPrintable(result->text()));
    panel->findChild<QDoubleSpinBox*>(QStringLiteral("FStrengthMass"))
        ->setValue(heaviest.replace(u',', u'.').toDouble());
    QVERIFY2(result->text().contains(QStringLiteral("\nВыдерживает")), qPrintable(result->text()));
    // Another grade in place of the box's own: its figures serve (П32 has no ECT), until
    // another box becomes current and brings its own grade back.
    auto* grade = panel->findChild<QComboBox*>(QStringLiteral("FStrengthGrade"));
    QCOMPARE(grade->currentText(), QStringLiteral("как у ящика (Т23)"));
    grade->setCurrentIndex(grade->findText(QStringLiteral("П32")));
    QVERIFY2(result->text().contains(QStringLiteral("ECT марки П32")), qPrintable(result->text()));
    f.form->FGrid->setCurrentIndex(f.form->FGrid->model()->index(0, 1));
    QVERIFY(f.form->CurrentBox().number != QStringLiteral("5"));
    QCOMPARE(grade->currentIndex(), 0);
    // Esc closes the panel, as it would a dialog.
    panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel, Qt::Key_Escape);
    QVERIFY(!panel->isVisible());
}

void TestLoadWindow::palletViewLaysOutAndExports() {
    BrowserFixture f;
    f.clickRow(f.rowOf(QStringLiteral("▦ ГОСТ 1111-2000")));
    for (int r = 0; r < f.form->FGrid->model()->rowCount(); ++r)
        if (f.form->FGrid->model()->index(r, 1).data().toString() == QStringLiteral("10"))
            f.form->FGrid->setCurrentIndex(f.form->FGrid->model()->index(r, 1));
    QTest::mouseClick(f.form->findChild<QPushButton*>(QStringLiteral("BPallet")), Qt::LeftButton);
    auto* view = f.form->findChild<PalletView*>(QStringLiteral("FPalletView"));
    QVERIFY(view && view->isVisible());
    auto* summary = view->findChild<QLabel*>(QStringLiteral("FPalletSummary"));
    // Box 10: 400 × 300 × 200 inside, 406 × 306 × 212 outside in B board; 1 200 × 800: six per
    // layer ((1 800 − 144) / 212 → 7 layers).
    QVERIFY2(summary->text().contains(QStringLiteral("406 × 306 × 212")),
             qPrintable(summary->text()));
    QCOMPARE(int(view->drawing().plan.layer.boxes.size()), 6);
    QCOMPARE(view->drawing().plan.layers, 7);
    QVERIFY(summary->text().contains(QStringLiteral("Ящиков в слое: 6")));
    // The 1 200 × 1 000 pallet takes more.
    auto* size = view->findChild<QComboBox*>(QStringLiteral("FPalletSize"));
    size->setCurrentIndex(1);
    QVERIFY(view->drawing().plan.layer.boxes.size() > 6);
    // The drawings paint without a fault.
    QVERIFY(!view->findChild<QWidget*>(QStringLiteral("FPalletTop"))->grab().isNull());
    QVERIFY(!view->findChild<QWidget*>(QStringLiteral("FPalletSide"))->grab().isNull());

    // Export the layer; an independent reader takes each file.
    QString target, suggested;
    Dialogs::hooks().saveFileName = [&](const QString&, const QString& name) {
        suggested = name;
        return target;
    };
    target = f.folder.file(QStringLiteral("layer.svg"));
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("BPalletSvg")), Qt::LeftButton);
    // Named after the box and the pallet; the next export is offered where this one went.
    QVERIFY2(QFileInfo(suggested).fileName().startsWith(QStringLiteral("ГОСТ ")) &&
                 suggested.endsWith(QStringLiteral(" — паллета 1200 × 1000.svg")),
             qPrintable(suggested));
    int code = 0;
    const QString png = f.folder.file(QStringLiteral("layer.png"));
    const QString svgOut =
        runTool(QStringLiteral("rsvg-convert"), {target, QStringLiteral("-o"), png}, &code);
    QVERIFY2(code == 0, qPrintable(svgOut));
    QVERIFY(QFileInfo(png).size() > 0);
    QVERIFY(readAll(target).contains("Раскладка слоя на паллете"));
    target = f.folder.file(QStringLiteral("layer.pdf"));
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("BPalletPdf")), Qt::LeftButton);
    QCOMPARE(QFileInfo(suggested).absolutePath(),
             QFileInfo(f.folder.file("layer.svg")).absolutePath());
    const QString info = runTool(QStringLiteral("pdfinfo"), {target}, &code);
    QVERIFY2(code == 0, qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    // A floor longer than a PDF page may be (200 inches) is drawn reduced, the scale in the title.
    size->setCurrentIndex(2);
    view->findChild<QDoubleSpinBox*>(QStringLiteral("FPalletLength"))->setValue(12000);
    view->findChild<QDoubleSpinBox*>(QStringLiteral("FPalletWidth"))->setValue(2400);
    target = f.folder.file(QStringLiteral("floor.pdf"));
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("BPalletPdf")), Qt::LeftButton);
    const QString floorInfo = runTool(QStringLiteral("pdfinfo"), {target}, &code);
    QVERIFY2(code == 0, qPrintable(floorInfo));
    const QRegularExpressionMatch pageSize =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
            .match(floorInfo);
    QVERIFY2(pageSize.hasMatch(), qPrintable(floorInfo));
    // 12 080 mm with the margins, at 1:5: 2 416 mm.
    QVERIFY2(std::abs(pageSize.captured(1).toDouble() - 2416 / 25.4 * 72) < 2,
             qPrintable(floorInfo));
    QVERIFY2(floorInfo.contains(QStringLiteral("масштаб 1:5")), qPrintable(floorInfo));
    // A cancelled save writes nothing; a folder that does not exist is an error, not a file.
    target.clear();
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("BPalletSvg")), Qt::LeftButton);
    target = f.folder.file(QStringLiteral("missing/layer.svg"));
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("BPalletSvg")), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!f.messages.isEmpty() &&
            f.messages.last().contains(QStringLiteral("Не удалось записать")));
    // A pallet smaller than the box: said so, and no empty layer to export.
    view->findChild<QDoubleSpinBox*>(QStringLiteral("FPalletLength"))->setValue(300);
    view->findChild<QDoubleSpinBox*>(QStringLiteral("FPalletWidth"))->setValue(300);
    QVERIFY2(summary->text().contains(QStringLiteral("не помещается на паллету 300 × 300 мм")),
             qPrintable(summary->text()));
    QVERIFY(!view->findChild<QPushButton*>(QStringLiteral("BPalletSvg"))->isEnabled());
}

// A second program on the same SQLite file (another window, a command-line import) commits boxes:
// the fit search and the JSON API look through them within seconds, without a restart. A file
// another tool switched to WAL mode commits into the log beside it, not into the file's header.
void TestLoadWindow::anotherProgramsBoxesReachTheFitSearch_data() {
    QTest::addColumn<bool>("wal");
    QTest::newRow("rollback journal") << false;
    QTest::newRow("write-ahead log") << true;
}

void TestLoadWindow::anotherProgramsBoxesReachTheFitSearch() {
    if (testBackend() != DbBackend::Sqlite)
        QSKIP("PostgreSQL announces another desktop's import by NOTIFY (tst_postgres)");
    QFETCH(bool, wal);
    BrowserFixture f;
    const auto fitFinds = [&](const QString& number) {
        const auto boxes = f.form->FLoadSnapshot.get().boxes;
        return boxes && std::any_of(boxes->begin(), boxes->end(),
                                    [&](const CatalogBox& c) { return c.number == number; });
    };
    QVERIFY(!fitFinds(QStringLiteral("77")));
    DbConnection other;
    openCatalog(other);
    if (wal) {
        QCOMPARE(other.execSqlScalar(QStringLiteral("PRAGMA journal_mode=WAL")).toString(),
                 QStringLiteral("wal"));
        // The switch itself is a change the window may notice; the commit below must be one too.
        QTest::qWait(2500);
    }
    other.execSql(
        QStringLiteral("INSERT INTO Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm) "
                       "SELECT Id,'77',300,200,100 FROM Standards WHERE Code=?"),
        {QStringLiteral("1111-2000")});
    QTRY_VERIFY_WITH_TIMEOUT(fitFinds(QStringLiteral("77")), 5000);
}

// The window's own import runs in a transaction while its progress lets timers run: a refresh then
// must not take rows that may yet be rolled back; it waits for the end and reads what was kept.
void TestLoadWindow::refreshWaitsForTheWindowsOwnImport() {
    BrowserFixture f;
    const auto fitFinds = [&](const QString& number) {
        const auto boxes = f.form->FLoadSnapshot.get().boxes;
        return boxes && std::any_of(boxes->begin(), boxes->end(),
                                    [&](const CatalogBox& c) { return c.number == number; });
    };
    const QString insert =
        QStringLiteral("INSERT INTO Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm) "
                       "SELECT Id,?,300,200,100 FROM Standards WHERE Code='1111-2000'");
    DbConnection& c = *f.form->FConnection;
    {
        DbTransaction rolledBack(c);
        c.execSql(insert, {QStringLiteral("77")});
        f.form->RefreshLoadBoxes();
        QVERIFY(!fitFinds(QStringLiteral("77")));
    }
    {
        DbTransaction kept(c);
        c.execSql(insert, {QStringLiteral("78")});
        f.form->RefreshLoadBoxes();
        kept.commit();
    }
    QTRY_VERIFY_WITH_TIMEOUT(fitFinds(QStringLiteral("78")), 5000);
    QVERIFY(!fitFinds(QStringLiteral("77")));
}

// A factors file damaged by hand: the window starts on the defaults, says so, and keeps the file
// under another name, so the next save of factors does not write over it.
void TestLoadWindow::damagedFactorsFileIsSetAside() {
    BrowserFixture f;
    const QByteArray damaged = "{\"storageDays\": [{\"from\": 0, \"to\": 30, \"factor\": 1.6},]}";
    f.folder.write(QStringLiteral("data/strength-factors.json"), damaged);
    f.messages.clear();
    f.form.reset();
    f.form = std::make_unique<TStandardsMainForm>(nullptr, QStringList{});
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("Повреждённый файл переименован в «")) &&
                 f.messages[0].contains(QStringLiteral("Используются значения по умолчанию.")),
             qPrintable(f.messages[0]));
    QVERIFY(!QFile::exists(f.folder.file(QStringLiteral("data/strength-factors.json"))));
    QCOMPARE(readAll(f.folder.file(QStringLiteral("data/strength-factors.json.bad"))), damaged);
    QVERIFY(f.form->FLoadSnapshot.get().factors->storage.empty());
}

// A profile whose thickness was cleared in the catalogue (by SQL on a shared server): both views
// name the missing figure instead of judging a box of outer sizes 0.
void TestLoadWindow::profileWithoutThicknessIsNamed() {
    BrowserFixture f;
    f.clickRow(f.rowOf(QStringLiteral("▦ ГОСТ 1111-2000")));
    f.form->FConnection->execSql(
        QStringLiteral("UPDATE BoardProfiles SET ThicknessMm = NULL WHERE Flute = 'B'"));
    f.form->LoadBoardProfiles();
    QTest::mouseClick(f.form->findChild<QPushButton*>(QStringLiteral("BStrength")), Qt::LeftButton);
    const QString strength = f.form->findChild<QLabel*>(QStringLiteral("FStrengthResult"))->text();
    QVERIFY2(strength.contains(QStringLiteral("у профиля B не указана толщина картона")),
             qPrintable(strength));
    QTest::mouseClick(f.form->findChild<QPushButton*>(QStringLiteral("BPallet")), Qt::LeftButton);
    const QString pallet = f.form->findChild<QLabel*>(QStringLiteral("FPalletSummary"))->text();
    QVERIFY2(pallet.contains(QStringLiteral("у профиля B не указана толщина картона")),
             qPrintable(pallet));
}

// The McKee box shows three decimals between 0.01 and 100; a constant from the file beyond that
// goes back as it was unless the user changes it.
void TestLoadWindow::factorsDialogKeepsTheFilesConstant() {
    for (const double constant : {5.8765, 150.0, 0.005}) {
        StrengthFactors f = defaultStrengthFactors();
        f.mckeeConstant = constant;
        StrengthFactorsDialog untouched(f);
        QCOMPARE(untouched.factors().mckeeConstant, constant);
        StrengthFactorsDialog changed(f);
        changed.FMckeeConstant->setValue(6.1);
        QCOMPARE(changed.factors().mckeeConstant, 6.1);
        // Typing the figure the box shows stores that figure.
        StrengthFactorsDialog retyped(f);
        const QString shown = retyped.FMckeeConstant->text();
        retyped.FMckeeConstant->selectAll();
        QTest::keyClicks(retyped.FMckeeConstant, shown);
        QCOMPARE(retyped.factors().mckeeConstant, retyped.FMckeeConstant->value());
    }
}

QTEST_MAIN(TestLoadWindow)
// An added row is dropped only when every cell is empty; one with figures but no name is refused
// with its row named, so what was typed is not lost without a word.
void TestLoadWindow::gradesDialogKeepsNoHalfFilledRow() {
    BoardGrade t11;
    t11.grade = QStringLiteral("Т11");
    BoardGradesDialog dialog({t11});
    QTableWidget* table = dialog.FGradesTable;
    table->setRowCount(3);
    table->setItem(1, 1, new QTableWidgetItem(QString())); // added and left empty
    QCOMPARE(dialog.grades().size(), size_t(1));
    table->setItem(2, 1, new QTableWidgetItem(QStringLiteral("2")));
    table->setItem(2, 2, new QTableWidgetItem(QStringLiteral("B")));
    try {
        dialog.grades();
        QFAIL("a row without a name was dropped or kept");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("Строка 3: не указано название марки картона"));
    }
}

void TestLoadWindow::numberBoxesTakeCommaAndPoint_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    // fa_IR writes "٫": neither typed separator is its own.
    for (const char* locale : {"C", "ru_RU", "fa_IR"}) {
        QTest::addRow("%s, comma", locale) << locale << "3,5" << 3.5;
        QTest::addRow("%s, point", locale) << locale << "375.5" << 375.5;
        QTest::addRow("%s, whole", locale) << locale << "12" << 12.0;
    }
}

// Every number box of the fit, strength and pallet views reads a typed decimal comma or point
// as the decimal it is, in either language (the C locale once read "3,5" as 35).
void TestLoadWindow::numberBoxesTakeCommaAndPoint() {
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    BrowserFixture f;
    f.form->ShowFitDialog();
    auto* box = f.form->FFitDialog->findChild<QDoubleSpinBox*>(QStringLiteral("FFitClearance"));
    QVERIFY(box);
    box->setLocale(QLocale(locale));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(box->value(), value);
}

// Days and counts are whole: "1,5" typed into the storage time is not read as 15 days (the C
// locale's thousands separator), whatever the language; the whole number before it stays.
void TestLoadWindow::wholeNumberBoxesTakeNoSeparator() {
    BrowserFixture f;
    f.form->ShowStrengthPanel();
    auto* days = f.form->findChild<QSpinBox*>(QStringLiteral("FStrengthDays"));
    QVERIFY(days);
    for (const char* locale : {"C", "ru_RU"}) {
        days->setLocale(QLocale(QString::fromLatin1(locale)));
        // Enter runs Qt's repair of an unfinished text even in a window that is not active.
        for (const QString& typed : {QStringLiteral("1,5"), QStringLiteral("1.5")}) {
            for (const Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return}) {
                days->setFocus();
                days->selectAll();
                QTest::keyClicks(days, typed);
                QTest::keyClick(days, leave);
                QCOMPARE(days->value(), 1);
            }
        }
    }
}

#include "tst_load_window.moc"
