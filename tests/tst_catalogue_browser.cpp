// The catalogue browser driven through the real window on a real SQLite catalogue.
#include "browser_fixture.h"
#include "db/db_query.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TestCatalogueBrowser : public QObject {
    Q_OBJECT
private slots:
    void startShowsGroupsAndTheFirstStandard();
    void headerRowsLandOnTheirStandards();
    void keyboardUpOntoAHeaderComesBack();
    void filtersShowNoHeaderRows();
    void sortToggleKeepsGroups();
    void searchOnEveryKeystroke();
    void viewModes();
    void boxSearchWithoutMatch();
    void boxSortTitlesAndOrder();
    void sortOrderSurvivesAnotherStandard();
    void currentRowDrivesTheSelectedBox();
    void numberColumnWidth();
};

void TestCatalogueBrowser::startShowsGroupsAndTheFirstStandard() {
    BrowserFixture f;
    QCOMPARE(
        f.listRows(),
        (QStringList{"──── РАЗМЕРНЫЕ ГОСТЫ ────", "▦ ГОСТ 0999-90 — Размерный без ящиков",
                     "▦ ГОСТ 1111-2000 — Ящики для проверки",
                     "▦ ГОСТ 2222-2001 — Коробки второго стандарта", "──── НЕРАЗМЕРНЫЕ ГОСТЫ ────",
                     "PDF ГОСТ 9142-2014 — Ящики из гофрированного картона",
                     "PDF ГОСТ Р 52901-2007 — Картон гофрированный"}));
    QCOMPARE(f.form->FStandardIds.size(), 7);
    QCOMPARE(f.form->FStandardIds[0], 0);
    QCOMPARE(f.form->FStandardIds[4], 0);
    QCOMPARE(f.form->FList->currentRow(), 1);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
    QCOMPARE(f.form->FSubtitle->text(), QStringLiteral("Размерный без ящиков"));
    QCOMPARE(f.form->SelectedJson(), QByteArray("{}"));
    QCOMPARE(f.form->FBlank->text(), QStringLiteral("Выберите ящик"));
}

void TestCatalogueBrowser::headerRowsLandOnTheirStandards() {
    BrowserFixture f;
    f.clickRow(4);
    QCOMPARE(f.form->FList->currentRow(), 5);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 9142-2014"));
    QVERIFY(!f.form->FCurrentIsDimensional);
    f.clickRow(0);
    QCOMPARE(f.form->FList->currentRow(), 1);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
    QVERIFY(f.form->FCurrentIsDimensional);
    f.clickRow(2);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 1111-2000"));
    // A click on the current standard loads it again: the grid comes back to its first box.
    f.form->FGrid->setCurrentIndex(f.form->FGrid->model()->index(3, 1));
    QCOMPARE(f.form->FBoxesQuery->currentRow(), 3);
    f.clickRow(2);
    QCOMPARE(f.form->FBoxesQuery->currentRow(), 0);
}

void TestCatalogueBrowser::keyboardUpOntoAHeaderComesBack() {
    BrowserFixture f;
    f.clickRow(5);
    QTest::keyClick(f.form->FList, Qt::Key_Up);
    QCOMPARE(f.form->FList->currentRow(), 5); // the forward look wins
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 9142-2014"));
    QTest::keyClick(f.form->FList, Qt::Key_Down);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ Р 52901-2007"));
}

void TestCatalogueBrowser::filtersShowNoHeaderRows() {
    BrowserFixture f;
    QTest::mouseClick(f.form->BDimensional, Qt::LeftButton);
    QCOMPARE(f.form->FFilter, QStringLiteral("1"));
    QCOMPARE(f.listRows().size(), 3);
    QVERIFY(!f.form->FStandardIds.contains(0));
    QCOMPARE(f.form->FList->currentRow(), 0);
    QTest::mouseClick(f.form->BDocuments, Qt::LeftButton);
    QCOMPARE(f.listRows(), (QStringList{"PDF ГОСТ 9142-2014 — Ящики из гофрированного картона",
                                        "PDF ГОСТ Р 52901-2007 — Картон гофрированный"}));
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 9142-2014"));
    QTest::mouseClick(f.form->BAll, Qt::LeftButton);
    QCOMPARE(f.listRows().size(), 7);
    // One kind only: only its header row.
    f.type(f.form->FSearch, QStringLiteral("картон"));
    QCOMPARE(f.listRows().first(), QStringLiteral("──── НЕРАЗМЕРНЫЕ ГОСТЫ ────"));
    QCOMPARE(f.form->FStandardIds.count(0), 1);
}

void TestCatalogueBrowser::sortToggleKeepsGroups() {
    BrowserFixture f;
    QTest::mouseClick(f.form->FStandardsHeader, Qt::LeftButton);
    QCOMPARE(f.form->FStandardsHeader->text(), QStringLiteral("ГОСТ / Наименование ▼"));
    QCOMPARE(f.form->FStandardIds.size(), 7);
    QVERIFY(f.listRows()[1].startsWith("▦ ГОСТ 2222-2001"));
    QVERIFY(f.listRows()[3].startsWith("▦ ГОСТ 0999-90"));
    QVERIFY(f.listRows()[5].startsWith("PDF ГОСТ Р 52901-2007"));
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 2222-2001"));
    QTest::mouseClick(f.form->FStandardsHeader, Qt::LeftButton);
    QCOMPARE(f.form->FStandardsHeader->text(), QStringLiteral("ГОСТ / Наименование ▲"));
    QVERIFY(f.listRows()[1].startsWith("▦ ГОСТ 0999-90"));
}

void TestCatalogueBrowser::searchOnEveryKeystroke() {
    BrowserFixture f;
    f.type(f.form->FSearch, QStringLiteral("  ЯЩИК"));
    QCOMPARE(f.listRows(),
             (QStringList{"──── РАЗМЕРНЫЕ ГОСТЫ ────", "▦ ГОСТ 0999-90 — Размерный без ящиков",
                          "▦ ГОСТ 1111-2000 — Ящики для проверки", "──── НЕРАЗМЕРНЫЕ ГОСТЫ ────",
                          "PDF ГОСТ 9142-2014 — Ящики из гофрированного картона"}));
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
    f.form->FSearch->clear();
    f.type(f.form->FSearch, QStringLiteral("2_0"));
    QCOMPARE(f.listRows().size(), 5); // "_" is any one character
    f.type(f.form->FSearch, QStringLiteral("zzz"));
    QCOMPARE(f.form->FSearch->text(), QStringLiteral("2_0zzz"));
    QCOMPARE(f.form->FList->count(), 0);
    QCOMPARE(f.form->FList->currentRow(), -1);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 1111-2000")); // the view is not updated
    QVERIFY(!f.form->FBoxesQuery->active());
}

void TestCatalogueBrowser::viewModes() {
    BrowserFixture f;
    f.clickRow(2);
    const auto shown = [&](QWidget* w) { return !w->isHidden(); };
    QVERIFY(shown(f.form->FViewToolbar) && shown(f.form->FGridPanel) &&
            shown(f.form->FFormulaPanel));
    QVERIFY(!shown(f.form->FPdfPanel) && shown(f.form->BImport) && !shown(f.form->BPdf));
    QVERIFY(f.form->BViewSizes->font().bold() && !f.form->BViewPdf->font().bold());
    QCOMPARE(f.gridColumn("Номер").size(), 5);

    f.type(f.form->FBoxSearch, QStringLiteral("1"));
    f.clickTitle(QStringLiteral("Длина, мм"));
    QTest::mouseClick(f.form->BViewPdf, Qt::LeftButton);
    QVERIFY(shown(f.form->FViewToolbar) && !shown(f.form->FGridPanel) &&
            !shown(f.form->FFormulaPanel));
    QVERIFY(shown(f.form->FPdfPanel) && !shown(f.form->BImport) && shown(f.form->BPdf));
    QVERIFY(f.form->BViewPdf->font().bold() && !f.form->BViewSizes->font().bold());
    QVERIFY(!f.form->FDocumentHint->isHidden());
    QVERIFY(f.form->FBoxesQuery->active()); // the grid keeps its row in the PDF view

    QTest::mouseClick(f.form->BViewSizes, Qt::LeftButton);
    QVERIFY(shown(f.form->FGridPanel) && !shown(f.form->FPdfPanel));
    QCOMPARE(f.gridColumn("Номер"), (QStringList{"1а", "1", "10"})); // search and sort still apply

    // A dimensional standard opens in the sizes view even after the PDF view of another.
    QTest::mouseClick(f.form->BViewPdf, Qt::LeftButton);
    f.form->FBoxSearch->clear();
    f.clickRow(3);
    QVERIFY(shown(f.form->FGridPanel) && f.form->BViewSizes->font().bold());

    f.clickRow(6);
    QVERIFY(!shown(f.form->FViewToolbar) && !shown(f.form->FGridPanel) &&
            !shown(f.form->FFormulaPanel));
    QVERIFY(shown(f.form->FPdfPanel) && !shown(f.form->BImport) && shown(f.form->BPdf));
    QVERIFY(f.form->BViewPdf->font().bold());
    QTest::mouseClick(f.form->BViewSizes, Qt::LeftButton); // does nothing for a document standard
    QVERIFY(!shown(f.form->FGridPanel));
    // The last box of the dimensional standard stays the selected box.
    QVERIFY(f.form->SelectedJson().contains("\"boxNumber\":\"A\""));
}

void TestCatalogueBrowser::boxSearchWithoutMatch() {
    BrowserFixture f({"--select-box-json=out.json"});
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
    f.clickRow(1);
    QVERIFY(!f.form->BSelectBox->isHidden());
    QVERIFY(f.form->BSelectBox->isEnabled());
    const QString area = f.form->FArea->text();
    f.type(f.form->FBoxSearch, QStringLiteral("нет"));
    QCOMPARE(f.form->FGrid->model()->rowCount(), 0);
    QVERIFY(f.form->FBoxesQuery->active());
    QCOMPARE(f.form->SelectedJson(), QByteArray("{}"));
    QCOMPARE(f.form->FBlank->text(), QStringLiteral("Выберите ящик"));
    QVERIFY(!f.form->BSelectBox->isEnabled());
    QCOMPARE(f.form->FArea->text(), area);
    f.form->FBoxSearch->setText(QStringLiteral("   "));
    QCOMPARE(f.form->FGrid->model()->rowCount(), 5); // blanks only: every box
}

void TestCatalogueBrowser::boxSortTitlesAndOrder() {
    BrowserFixture f;
    f.clickRow(2);
    QCOMPARE(f.gridColumn("Номер"), (QStringList{"1а", "1", "2", "5", "10"}));
    QVERIFY(f.form->FGrid->isColumnHidden(0));
    QCOMPARE(f.gridTitles().mid(1), (QStringList{"Номер", "Длина, мм", "Ширина, мм", "Высота, мм",
                                                 "Объем, дм3", "Масса, кг", "Картон"}));

    f.clickTitle("Номер"); // the order already in force, now marked
    QCOMPARE(f.gridColumn("Номер"), (QStringList{"1а", "1", "2", "5", "10"}));
    QCOMPARE(f.gridTitles()[1], QStringLiteral("Номер ▲"));
    f.clickTitle("Номер");
    QCOMPARE(f.gridColumn("Номер"), (QStringList{"10", "5", "2", "1", "1а"}));
    QCOMPARE(f.gridTitles()[1], QStringLiteral("Номер ▼"));

    f.clickTitle("Картон");
    QCOMPARE(f.gridColumn("Картон"), (QStringList{"П32", "Т21", "Т22", "Т23", "Т24"}));
    QCOMPARE(f.gridTitles()[7], QStringLiteral("Картон ▲"));
    QCOMPARE(f.gridTitles()[1], QStringLiteral("Номер"));
    f.clickTitle("Картон");
    QCOMPARE(f.gridColumn("Картон").first(), QStringLiteral("Т24"));
    QCOMPARE(f.gridTitles()[7], QStringLiteral("Картон ▼"));
    f.clickTitle("Длина, мм");
    QCOMPARE(f.gridColumn("Длина, мм"), (QStringList{"200", "250", "300", "350", "400"}));
    QCOMPARE(f.gridTitles()[2], QStringLiteral("Длина, мм ▲"));
    QCOMPARE(f.gridTitles()[7], QStringLiteral("Картон"));

    // A search keeps the order but clears the marks.
    f.type(f.form->FBoxSearch, QStringLiteral("1"));
    QCOMPARE(f.gridColumn("Номер"), (QStringList{"1а", "1", "10"}));
    QCOMPARE(f.gridTitles()[2], QStringLiteral("Длина, мм"));
}

void TestCatalogueBrowser::sortOrderSurvivesAnotherStandard() {
    BrowserFixture f;
    f.clickRow(2);
    f.clickTitle("Масса, кг");
    f.clickTitle("Масса, кг");
    QCOMPARE(f.gridColumn("Масса, кг").first(), QStringLiteral("20"));
    f.clickRow(3);
    QCOMPARE(f.gridColumn("Номер"), (QStringList{"B", "A"}));
    QCOMPARE(f.gridTitles()[6], QStringLiteral("Масса, кг"));
}

void TestCatalogueBrowser::currentRowDrivesTheSelectedBox() {
    BrowserFixture f;
    f.clickRow(2);
    f.form->FGrid->setFocus();
    QTest::keyClick(f.form->FGrid, Qt::Key_Down);
    QTest::keyClick(f.form->FGrid, Qt::Key_Down);
    QTest::keyClick(f.form->FGrid, Qt::Key_Down);
    QCOMPARE(f.form->FBoxesQuery->currentRow(), 3);
    const QByteArray json = f.form->SelectedJson();
    QCOMPARE(json.size(), 858); // box 5 of ГОСТ 1111-2000: the worked example
    QVERIFY(json.startsWith(R"({"boxNumber":"5","gost":"\u0413\u041E\u0421\u0422 1111-2000")"));
    QCOMPARE(f.form->FBlank->text(),
             QStringLiteral("Ящик №5: 300 × 200 × 150 мм   •   заготовка 1040 × 350 мм"));
    QVERIFY(f.form->FArea->text().startsWith(QStringLiteral("Площадь FEFCO 0201: 0.3640 м²")));
    QCOMPARE(f.form->BuildSelectedBoxJson(), json);
}

void TestCatalogueBrowser::numberColumnWidth() {
    BrowserFixture f(QStringList{}, R"({"standards":[{"code":"1","is_dimensional":true,"boxes":[
        {"number":"1"},{"number":"Очень длинный номер ящика, который не помещается в колонку"}]}]})");
    QCOMPARE(f.form->FGrid->columnWidth(1), 180);
    // Short numbers: the title decides, never less than 70.
    const int titleWidth =
        QFontMetrics(f.form->FGrid->font()).horizontalAdvance(QStringLiteral("Номер")) + 28;
    f.type(f.form->FBoxSearch, QStringLiteral("1"));
    QCOMPARE(f.form->FGrid->columnWidth(1), qBound(70, titleWidth, 180));
    f.type(f.form->FBoxSearch, QStringLiteral("xyz")); // an empty result: the title alone
    QCOMPARE(f.form->FGrid->columnWidth(1), qBound(70, titleWidth, 180));
}

QTEST_MAIN(TestCatalogueBrowser)
#include "tst_catalogue_browser.moc"
