// The catalogue browser driven through the real window on a real SQLite catalogue.
#include "browser_fixture.h"
#include "db/db_query.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>

// Drives the catalogue window with mouse and key events and compares the list rows, grid cells,
// labels and the JSON of the selected box with literal values. Each test builds its own
// BrowserFixture, from the default catalogue or from a JSON text of its own, so no test depends on
// the catalogue another one left. Row numbers count the header rows: in the default catalogue rows
// 0 and 4 are headers, 1 to 3 dimensional standards, 5 and 6 documents. The clipboard and the
// default locale belong to the whole process, so the tests that use them clear or reset them.
class TestCatalogueBrowser : public QObject {
    Q_OBJECT
private slots:
    void startShowsGroupsAndTheFirstStandard();
    void headerRowsLandOnTheirStandards();
    void keyboardSkipsHeadersTheWayItMoves();
    void searchWithTheDesignationWord_data();
    void searchWithTheDesignationWord();
    void activeFilterShowsPressed();
    void statusAndNotesOfTheStandard();
    void emptyGridSaysWhy();
    void longRowsShowTheirTextAsTooltip();
    void volumesWithOneDecimal();
    void copyTheCurrentBox();
    void tabLeavesTheGrid();
    void filtersShowNoHeaderRows();
    void sortToggleKeepsGroups();
    void searchOnEveryKeystroke();
    void viewModes();
    void boxSearchWithoutMatch();
    void unreadableSizeHandsOnNoBox();
    void boxSortTitlesAndOrder();
    void sortOrderSurvivesAnotherStandard();
    void currentRowDrivesTheSelectedBox();
    void numberColumnWidth();
    void refreshKeepsTheCurrentBoxOnScreen();
};

// Fixes the default catalogue that the row numbers of the other tests rest on. A standard added to
// it shifts those numbers.
void TestCatalogueBrowser::startShowsGroupsAndTheFirstStandard() {
    BrowserFixture f;
    QCOMPARE(
        f.listRows(),
        (QStringList{"──── РАЗМЕРНЫЕ ГОСТЫ ────", "▦ ГОСТ 0999-90 — Размерный без ящиков",
                     "▦ ГОСТ 1111-2000 — Ящики для проверки",
                     "▦ ГОСТ 2222-2001 — Коробки второго стандарта", "──── НЕРАЗМЕРНЫЕ ГОСТЫ ────",
                     "PDF ГОСТ 9142-2014 — Ящики из гофрированного картона",
                     "PDF ГОСТ Р 52901-2007 — Картон гофрированный"}));
    // FStandardIds runs parallel to the list rows, with 0 in place of an id for a header: 2
    // headers + 3 dimensional + 2 documents = 7.
    QCOMPARE(f.form->FStandardIds.size(), 7);
    QCOMPARE(f.form->FStandardIds[0], 0);
    QCOMPARE(f.form->FStandardIds[4], 0);
    // Row 0 is a header, so the first row that can be shown is 1.
    QCOMPARE(f.form->FList->currentRow(), 1);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
    QCOMPARE(f.form->FSubtitle->text(), QStringLiteral("Размерный без ящиков"));
    // The first standard has no boxes, so no box is selected: the document is an empty object and
    // the blank shows its prompt.
    QCOMPARE(f.form->SelectedJson(), QByteArray("{}"));
    QCOMPARE(f.form->FBlank->text(), QStringLiteral("Выберите ящик"));
}

void TestCatalogueBrowser::headerRowsLandOnTheirStandards() {
    BrowserFixture f;
    // Row 4 is the header of the second group; the click has to end on row 5, the first standard
    // below it.
    f.clickRow(4);
    QCOMPARE(f.form->FList->currentRow(), 5);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 9142-2014"));
    QVERIFY(!f.form->FCurrentIsDimensional);
    // A clicked header leads downwards even when the current row was further down: from 5 to 1,
    // not to a neighbour of the old row.
    f.clickRow(0);
    QCOMPARE(f.form->FList->currentRow(), 1);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
    QVERIFY(f.form->FCurrentIsDimensional);
    f.clickRow(2);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 1111-2000"));
    // A click on the current standard loads it again: the grid comes back to its first box.
    f.form->FGrid->setCurrentIndex(f.form->FGrid->model()->index(3, 1));
    // Makes sure the query has left row 0. Without this the check after the second click would
    // pass even if nothing was loaded again.
    QCOMPARE(f.form->FBoxesQuery->currentRow(), 3);
    f.clickRow(2);
    QCOMPARE(f.form->FBoxesQuery->currentRow(), 0);

    // The list never marks one standard while the window shows another: a right click leaves the
    // row as it is, and a press dragged off the rows loads the row it marked.
    QListWidget* list = f.form->FList;
    // Row 1 is clicked while row 2 is current, so either a moved mark or a changed title would
    // show here.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                      list->visualItemRect(list->item(1)).center());
    QCOMPARE(list->currentRow(), 2);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 1111-2000"));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    // The release point is 2 pixels above the lower edge of the viewport. It lies off the rows as
    // long as the seven rows do not fill the list. The load must therefore not depend on a release
    // over an item.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                        QPoint(5, list->viewport()->height() - 2));
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
}

// A header is passed in the direction of the key, unlike a click, which leads downwards. From row
// 5, Up crosses header 4 to row 3, and Down from row 3 crosses it back to row 5.
void TestCatalogueBrowser::keyboardSkipsHeadersTheWayItMoves() {
    BrowserFixture f;
    f.clickRow(5); // the first document standard, just below its header
    QTest::keyClick(f.form->FList, Qt::Key_Up);
    QCOMPARE(f.form->FList->currentRow(), 3); // over the header, upwards
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 2222-2001"));
    QTest::keyClick(f.form->FList, Qt::Key_Down);
    QCOMPARE(f.form->FList->currentRow(), 5); // over the header, downwards
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 9142-2014"));
    QTest::keyClick(f.form->FList, Qt::Key_Down);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ Р 52901-2007"));
    // At the top there is nothing above the header: the first standard stays as it was shown,
    // not loaded afresh (which would leave the PDF view).
    f.clickRow(1);
    QTest::mouseClick(f.form->BViewPdf, Qt::LeftButton);
    QVERIFY(f.form->FShowPdf);
    QTest::keyClick(f.form->FList, Qt::Key_Up);
    QCOMPARE(f.form->FList->currentRow(), 1);
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
    // Row and title would be the same after a second load of the same standard; the PDF view still
    // being on is what tells that no load took place.
    QVERIFY(f.form->FShowPdf);
    QTest::keyClick(f.form->FList, Qt::Key_End);
    QCOMPARE(f.form->FList->currentRow(), 6);
    // Home aims at row 0, which is a header, so the selection ends on row 1.
    QTest::keyClick(f.form->FList, Qt::Key_Home);
    QCOMPARE(f.form->FList->currentRow(), 1);
}

// Qt Test pairs this function with the test by the _data suffix and runs the test once for each
// row. The column names have to match the names in QFETCH.
void TestCatalogueBrowser::searchWithTheDesignationWord_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("codes");
    // The codes stand in list order, because the test compares ordered lists. The letter Р in the
    // last one is Cyrillic.
    const QStringList all{"0999-90", "1111-2000", "2222-2001", "9142-2014", "Р 52901-2007"};
    QTest::newRow("the word alone, lower case") << "гост" << all;
    QTest::newRow("the word and blanks") << "  ГОСТ  " << all;
    QTest::newRow("Latin word") << "gost" << all;
    QTest::newRow("word and code") << "ГОСТ 1111" << QStringList{"1111-2000"};
    QTest::newRow("word without a blank") << "гост2222" << QStringList{"2222-2001"};
    QTest::newRow("word and Cyrillic Р") << "ГОСТ Р 52901" << QStringList{"Р 52901-2007"};
    // The stored code has a Cyrillic Р, so a typed Latin P, which looks the same, has to be
    // matched to it.
    QTest::newRow("Latin word and Latin P") << "GOST P 52901" << QStringList{"Р 52901-2007"};
    // Here the number is cut short as well: "5290" has to match as a part of "52901-2007".
    QTest::newRow("Latin p alone") << "p 5290" << QStringList{"Р 52901-2007"};
    QTest::newRow("Р without a blank") << "гост р52901" << QStringList{"Р 52901-2007"};
    QTest::newRow("code without the word") << "9142" << QStringList{"9142-2014"};
    QTest::newRow("title words still found") << "коробки" << QStringList{"2222-2001"};
    // Dropping the first four letters would leave "Ы", which occurs in "Размерный" and would find
    // standards. The empty result shows that the word is not cut out of a longer one.
    QTest::newRow("a longer word is no designation") << "ГОСТЫ" << QStringList{};
}

void TestCatalogueBrowser::searchWithTheDesignationWord() {
    QFETCH(QString, typed);
    QFETCH(QStringList, codes);
    BrowserFixture f;
    f.type(f.form->FSearch, typed); // each keystroke searches
    QStringList found;
    // Takes the code out of the row text: "▦ ГОСТ 1111-2000 — Ящики для проверки" becomes
    // "1111-2000 — Ящики для проверки" after the first cut and "1111-2000" after the second.
    // Header rows start with a line character and are left out.
    for (const QString& row : f.listRows())
        if (!row.startsWith(u'─'))
            found << row.section(QStringLiteral("ГОСТ "), 1).section(QStringLiteral(" — "), 0, 0);
    QCOMPARE(found, codes);
}

void TestCatalogueBrowser::activeFilterShowsPressed() {
    BrowserFixture f;
    // Captures the fixture by reference, so each call reads the buttons as they are at that
    // moment.
    const auto pressed = [&] {
        return QList<bool>{f.form->BAll->isChecked(), f.form->BDimensional->isChecked(),
                           f.form->BDocuments->isChecked()};
    };
    QCOMPARE(pressed(), (QList<bool>{true, false, false}));
    QTest::mouseClick(f.form->BDocuments, Qt::LeftButton);
    QCOMPARE(pressed(), (QList<bool>{false, false, true}));
    QTest::mouseClick(f.form->BDocuments, Qt::LeftButton); // a second click keeps it pressed
    QCOMPARE(pressed(), (QList<bool>{false, false, true}));
    QTest::mouseClick(f.form->BDimensional, Qt::LeftButton);
    QCOMPARE(pressed(), (QList<bool>{false, true, false}));
    // Started with --select-box-json the window opens with the dimensional filter pressed. Its
    // list then has no header rows, which the picker tests below count on.
    BrowserFixture picker({"--select-box-json=out.json"});
    QVERIFY(picker.form->BDimensional->isChecked() && !picker.form->BAll->isChecked());
}

// The three standards cover status with notes, status alone and neither. The first one is shown at
// the start without a click.
void TestCatalogueBrowser::statusAndNotesOfTheStandard() {
    BrowserFixture f(QStringList{}, R"({"standards":[
        {"code":"13512-91","title":"Ящики","is_dimensional":true,"status":"не действует с 01.03.2012",
         "notes":"Таблица размеров ящиков не внесена; её можно импортировать из Excel."},
        {"code":"9142-2014","title":"Ящики","is_dimensional":false,"status":"действует"},
        {"code":"9999-99","title":"Без сведений","is_dimensional":false}]})");
    QVERIFY(!f.form->FStandardInfo->isHidden());
    QCOMPARE(f.form->FStandardStatus->text(), QStringLiteral("не действует с 01.03.2012"));
    QCOMPARE(
        f.form->FStandardNotes->text(),
        QStringLiteral("Таблица размеров ящиков не внесена; её можно импортировать из Excel."));
    QVERIFY(!f.form->FStandardNotes->isHidden());
    // Looks the row up by its text, so the test does not depend on where the headers fall in this
    // catalogue.
    f.clickRow(f.rowOf("PDF ГОСТ 9142-2014"));
    QCOMPARE(f.form->FStandardStatus->text(), QStringLiteral("действует"));
    // The notes are hidden on their own while the strip around them stays, because this standard
    // still has a status. isHidden() reads the widget's own flag, whatever its parents do.
    QVERIFY(f.form->FStandardNotes->isHidden());
    QVERIFY(!f.form->FStandardInfo->isHidden());
    f.clickRow(f.rowOf("PDF ГОСТ 9999-99"));
    QVERIFY(f.form->FStandardInfo->isHidden()); // nothing recorded: no empty strip
}

// An empty grid has two explanations, a standard without sizes and a box search without a match,
// and the note has to tell which one applies.
void TestCatalogueBrowser::emptyGridSaysWhy() {
    BrowserFixture f;
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90")); // a standard without sizes
    QVERIFY(f.form->FGridNote->isVisible());
    QVERIFY(f.form->FGridNote->text().contains(QStringLiteral("не внесена")));
    QVERIFY(f.form->FGridNote->text().contains(QStringLiteral("«Импорт Excel»")));
    // geometry() is in the parent's coordinates and rect() starts at 0,0, so the note has to sit
    // at its parent's origin with the full size of the viewport.
    QCOMPARE(f.form->FGridNote->geometry(), f.form->FGrid->viewport()->rect());
    f.clickRow(2);
    QVERIFY(!f.form->FGridNote->isVisible());
    f.type(f.form->FBoxSearch, QStringLiteral("нет"));
    QVERIFY(f.form->FGridNote->isVisible());
    // The note quotes the searched text, so it cannot be mistaken for the note about a standard
    // without sizes.
    QVERIFY(f.form->FGridNote->text().contains(QStringLiteral("«нет»")));
    f.form->FBoxSearch->clear();
    QVERIFY(!f.form->FGridNote->isVisible());
    // A list search without a match closes the grid: no stale note over it.
    f.clickRow(1);
    // Row 1 is the standard whose empty grid shows a note, so there is a note on screen for this
    // search to take away.
    f.type(f.form->FSearch, QStringLiteral("zzz"));
    QVERIFY(!f.form->FGridNote->isVisible());
}

void TestCatalogueBrowser::longRowsShowTheirTextAsTooltip() {
    BrowserFixture f(QStringList{}, R"({"standards":[
        {"code":"1","title":"Короткое","is_dimensional":false},
        {"code":"2","title":"Очень длинное наименование стандарта, которое не помещается в ширину списка","is_dimensional":false}]})");
    const auto tipAt = [&](int row) {
        QListWidget* list = f.form->FList;
        const QPoint at = list->visualItemRect(list->item(row)).center();
        // The event goes straight to the viewport, so the test does not wait for the hover delay.
        // It needs the point twice, in viewport and in screen coordinates.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Both standards are documents, so there is one header at row 0 and the standards are rows 1
    // and 2. The short row is asked first, before the long one has put a tooltip on screen.
    QCOMPARE(tipAt(1), QString());       // it fits: no tooltip
    QCOMPARE(tipAt(2), f.listRows()[2]); // the whole row
}

void TestCatalogueBrowser::volumesWithOneDecimal() {
    BrowserFixture f(QStringList{}, R"({"standards":[{"code":"1","is_dimensional":true,"boxes":[
        {"number":"1","length":1,"width":1,"height":1,"volume":27.4},
        {"number":"2","length":1,"width":1,"height":1,"volume":27.436},
        {"number":"3","length":1,"width":1,"height":1,"volume":9},
        {"number":"4","length":1,"width":1,"height":1}]}]})");
    // 27.436 is rounded to 27.4, the whole number 9 still gets its decimal, and a box without a
    // volume shows 0.0 instead of an empty cell.
    QCOMPARE(f.gridColumn("Объем, дм3"), (QStringList{"27.4", "27.4", "9.0", "0.0"}));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString shown = f.gridColumn("Объем, дм3").first();
    // The locale is set back before the comparison: a failing QCOMPARE leaves the function at
    // once, and the Russian locale would stay in force for the tests after it.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(shown, QStringLiteral("27,4")); // the user's decimal separator
}

void TestCatalogueBrowser::copyTheCurrentBox() {
    BrowserFixture f;
    // The first standard has no boxes, so both copy actions start disabled.
    QVERIFY(!f.form->ACopySizes->isEnabled() && !f.form->ACopyJson->isEnabled()); // no box yet
    f.clickRow(2);
    QVERIFY(f.form->ACopySizes->isEnabled() && f.form->ACopyJson->isEnabled());
    f.form->FGrid->setCurrentIndex(f.form->FGrid->model()->index(3, 1)); // box 5
    // Emptied first, so that the text compared below can come only from the key press.
    QApplication::clipboard()->clear();
    // The shortcut needs an active window and the focus in the grid, so both are set before the
    // key is sent.
    QApplication::setActiveWindow(f.form.get());
    f.form->FGrid->setFocus();
    QTest::keyClick(f.form->FGrid, Qt::Key_C, Qt::ControlModifier);
    // The visible columns in their order, separated by tabs; the hidden column 0 is left out. The
    // volume agrees with the sizes: 300 × 200 × 150 mm = 9 dm³, shown as 9.0.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("5\t300\t200\t150\t9.0\t12\tТ23"));
    // The context menu offers both copies.
    QCOMPARE(f.form->FGrid->contextMenuPolicy(), Qt::ActionsContextMenu);
    // Comparing the lists also fixes the order of the menu: sizes first, then JSON.
    QCOMPARE(f.form->FGrid->actions(), (QList<QAction*>{f.form->ACopySizes, f.form->ACopyJson}));
    QCOMPARE(f.form->ACopySizes->text(), QStringLiteral("Копировать размеры"));
    QCOMPARE(f.form->ACopyJson->text(), QStringLiteral("Копировать JSON"));
    f.form->ACopyJson->trigger();
    QCOMPARE(QApplication::clipboard()->text().toLatin1(), f.form->SelectedJson());
    // currentRowDrivesTheSelectedBox expects the same length for the same box 5, so a change to
    // the fields of the document has to be made in both places.
    QCOMPARE(f.form->SelectedJson().size(), 858);
    // A search without a match leaves nothing to copy.
    f.type(f.form->FBoxSearch, QStringLiteral("нет"));
    QVERIFY(!f.form->ACopySizes->isEnabled() && !f.form->ACopyJson->isEnabled());
}

// By default a QTableView uses Tab to go from cell to cell, which would hold keyboard users inside
// the grid. Here Tab has to go on to another widget and Shift+Tab back to the box search.
void TestCatalogueBrowser::tabLeavesTheGrid() {
    BrowserFixture f;
    f.clickRow(2);
    QApplication::setActiveWindow(f.form.get());
    f.form->FGrid->setFocus();
    // Activation and focus may arrive through the event loop, so this waits for them instead of
    // checking once.
    QTRY_COMPARE(QApplication::focusWidget(), f.form->FGrid);
    const int row = f.form->FBoxesQuery->currentRow();
    QTest::keyClick(f.form->FGrid, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != f.form->FGrid);
    QCOMPARE(f.form->FBoxesQuery->currentRow(), row); // no move inside the grid
    f.form->FGrid->setFocus();
    QTest::keyClick(f.form->FGrid, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), f.form->FBoxSearch);
}

void TestCatalogueBrowser::filtersShowNoHeaderRows() {
    BrowserFixture f;
    QTest::mouseClick(f.form->BDimensional, Qt::LeftButton);
    QCOMPARE(f.form->FFilter, QStringLiteral("1"));
    QCOMPARE(f.listRows().size(), 3);
    // No id of 0 means no header row, so row 0 is a standard and may be the current row.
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
    // "картон" occurs only in the titles of the two documents. The dimensional group is empty and
    // its header is left out with it.
    QCOMPARE(f.form->FStandardIds.count(0), 1);
}

// The order turns round inside each group while the dimensional group stays on top: rows 1 and 3
// change places, and row 5 becomes the other document.
void TestCatalogueBrowser::sortToggleKeepsGroups() {
    BrowserFixture f;
    QTest::mouseClick(f.form->FStandardsHeader, Qt::LeftButton);
    QCOMPARE(f.form->FStandardsHeader->text(), QStringLiteral("ГОСТ / Наименование ▼"));
    QCOMPARE(f.form->FStandardIds.size(), 7);
    QVERIFY(f.listRows()[1].startsWith("▦ ГОСТ 2222-2001"));
    QVERIFY(f.listRows()[3].startsWith("▦ ГОСТ 0999-90"));
    QVERIFY(f.listRows()[5].startsWith("PDF ГОСТ Р 52901-2007"));
    // Sorting also shows the standard that is now first, not the one shown before the click.
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 2222-2001"));
    QTest::mouseClick(f.form->FStandardsHeader, Qt::LeftButton);
    QCOMPARE(f.form->FStandardsHeader->text(), QStringLiteral("ГОСТ / Наименование ▲"));
    QVERIFY(f.listRows()[1].startsWith("▦ ГОСТ 0999-90"));
}

void TestCatalogueBrowser::searchOnEveryKeystroke() {
    BrowserFixture f;
    // The leading blanks must not count, and the capitals have to match "ящиков" and "Ящики".
    // SQLite's built-in LIKE ignores case for ASCII letters only, so it would not find these by
    // itself.
    f.type(f.form->FSearch, QStringLiteral("  ЯЩИК"));
    QCOMPARE(f.listRows(),
             (QStringList{"──── РАЗМЕРНЫЕ ГОСТЫ ────", "▦ ГОСТ 0999-90 — Размерный без ящиков",
                          "▦ ГОСТ 1111-2000 — Ящики для проверки", "──── НЕРАЗМЕРНЫЕ ГОСТЫ ────",
                          "PDF ГОСТ 9142-2014 — Ящики из гофрированного картона"}));
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
    f.form->FSearch->clear();
    f.type(f.form->FSearch, QStringLiteral("2_0"));
    // Three standards match and each group keeps its header, 3 + 2 = 5: "200" in 1111-2000 and in
    // 2222-2001, "290" in Р 52901-2007. 9142-2014 has no such run of characters.
    QCOMPARE(f.listRows().size(), 5); // "_" is any one character
    // type() adds to the text already in the field, as the next check shows. That is why the field
    // was cleared before "2_0".
    f.type(f.form->FSearch, QStringLiteral("zzz"));
    QCOMPARE(f.form->FSearch->text(), QStringLiteral("2_0zzz"));
    QCOMPARE(f.form->FList->count(), 0);
    QCOMPARE(f.form->FList->currentRow(), -1);
    // The title is that of the first standard found by "2_0". The empty result leaves it standing,
    // yet closes the query of the boxes.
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

    // Sets a box search and a sort order before leaving the sizes view, to see that both still
    // hold on the way back.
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

    // A document standard has no sizes to switch to, so the toolbar with the view buttons is
    // hidden as well and the PDF panel stands alone.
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
    // The picker list has no headers, so row 1 is already ГОСТ 1111-2000; in the full list it is
    // row 2.
    f.clickRow(1);
    QVERIFY(!f.form->BSelectBox->isHidden());
    QVERIFY(f.form->BSelectBox->isEnabled());
    const QString area = f.form->FArea->text();
    f.type(f.form->FBoxSearch, QStringLiteral("нет"));
    QCOMPARE(f.form->FGrid->model()->rowCount(), 0);
    // The query stays open with no rows. A list search without a match closes it instead, see
    // searchOnEveryKeystroke.
    QVERIFY(f.form->FBoxesQuery->active());
    QCOMPARE(f.form->SelectedJson(), QByteArray("{}"));
    QCOMPARE(f.form->FBlank->text(), QStringLiteral("Выберите ящик"));
    QVERIFY(!f.form->BSelectBox->isEnabled());
    // The area text keeps the values of the last box, while the document, the blank and the button
    // are reset.
    QCOMPARE(f.form->FArea->text(), area);
    f.form->FBoxSearch->setText(QStringLiteral("   "));
    QCOMPARE(f.form->FGrid->model()->rowCount(), 5); // blanks only: every box
}

// A size stored as text another tool wrote (SQLite keeps it): moving onto that row is an error,
// and the box before it is no longer handed on (picker, document, blank).
void TestCatalogueBrowser::unreadableSizeHandsOnNoBox() {
    if (testBackend() != DbBackend::Sqlite)
        QSKIP("the server's typed columns hold no text in a size");
    BrowserFixture f({"--select-box-json=out.json"});
    // Changes the table behind the window's back while ГОСТ 0999-90 is shown. The click that
    // follows reads the boxes with the text already in place.
    f.form->FConnection->execSql("UPDATE Boxes SET LengthMm = '400 мм' WHERE BoxNumber = '10'");
    f.clickRow(f.rowOf(QStringLiteral("▦ ГОСТ 1111-2000")));
    // The box that is current after loading is a readable one. Without this state the checks below
    // could not show that the move took it away.
    QVERIFY(f.form->BSelectBox->isEnabled());
    QVERIFY(f.form->SelectedJson() != QByteArray("{}"));
    // Drops what was collected so far, so that the single message counted below belongs to the
    // move onto box 10.
    f.messages.clear();
    const QStringList numbers = f.gridColumn("Номер");
    f.form->FGrid->setCurrentIndex(
        f.form->FGrid->model()->index(int(numbers.indexOf(QStringLiteral("10"))), 1));
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.form->SelectedJson(), QByteArray("{}"));
    QVERIFY(!f.form->BSelectBox->isEnabled());
    QCOMPARE(f.form->FBlank->text(), QStringLiteral("Выберите ящик"));
    QVERIFY(!f.form->BlankSnapshot().box);
}

void TestCatalogueBrowser::boxSortTitlesAndOrder() {
    BrowserFixture f;
    f.clickRow(2);
    // Numbers sort by value, not as text, which would put 10 before 2; "1а" comes before "1".
    QCOMPARE(f.gridColumn("Номер"), (QStringList{"1а", "1", "2", "5", "10"}));
    // Column 0 is hidden but still counted: in gridTitles() index 1 is the number and index 7 the
    // board grade.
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
    // The mark moves with the sort: the column sorted before gets its plain title back.
    QCOMPARE(f.gridTitles()[1], QStringLiteral("Номер"));
    f.clickTitle("Картон");
    QCOMPARE(f.gridColumn("Картон").first(), QStringLiteral("Т24"));
    QCOMPARE(f.gridTitles()[7], QStringLiteral("Картон ▼"));
    // A column clicked for the first time starts ascending, even though the one before it was left
    // descending.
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
    // The second click turns the order round, so the heaviest box, 20 kg, comes first.
    f.clickTitle("Масса, кг");
    QCOMPARE(f.gridColumn("Масса, кг").first(), QStringLiteral("20"));
    f.clickRow(3);
    // B before A is the descending order by mass carried over from the other standard. The title
    // has lost its ▼ all the same, as after a box search.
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
    // The box order is 1а, 1, 2, 5, 10, so three steps down from row 0 reach row 3, box 5.
    QCOMPARE(f.form->FBoxesQuery->currentRow(), 3);
    const QByteArray json = f.form->SelectedJson();
    QCOMPARE(json.size(), 858); // box 5 of ГОСТ 1111-2000: the worked example
    QVERIFY(json.startsWith(R"({"boxNumber":"5","gost":"\u0413\u041E\u0421\u0422 1111-2000")"));
    // The numbers fit together: 350 = 200 + 150, 1040 = 2 × (300 + 200) + 40, and 1040 × 350 mm
    // gives the 0.3640 m² checked next.
    QCOMPARE(f.form->FBlank->text(),
             QStringLiteral("Ящик №5: 300 × 200 × 150 мм   •   заготовка 1040 × 350 мм"));
    QVERIFY(f.form->FArea->text().startsWith(QStringLiteral("Площадь FEFCO 0201: 0.3640 м²")));
    QCOMPARE(f.form->BuildSelectedBoxJson(), json);
    // Box 10 is of grade Т22: the document hands that grade on, not the old fixed Т23.
    QTest::keyClick(f.form->FGrid, Qt::Key_Down);
    QVERIFY(f.form->SelectedJson().contains(R"("boardGrade":"\u042222")"));
    QVERIFY(f.form->SelectedJson().contains(R"("mark":"\u042222")"));
}

void TestCatalogueBrowser::numberColumnWidth() {
    BrowserFixture f(QStringList{}, R"({"standards":[{"code":"1","is_dimensional":true,"boxes":[
        {"number":"1"},{"number":"Очень длинный номер ящика, который не помещается в колонку"}]}]})");
    // The long number would need more room, but the column stops at 180.
    QCOMPARE(f.form->FGrid->columnWidth(1), 180);
    // Short numbers: the title decides, never less than 70.
    const int titleWidth =
        QFontMetrics(f.form->FGrid->font()).horizontalAdvance(QStringLiteral("Номер")) + 28;
    // The long number contains no "1", so the search leaves the short one alone and the column has
    // to shrink from 180. The 28 in titleWidth has to equal what the form adds to the text width.
    f.type(f.form->FBoxSearch, QStringLiteral("1"));
    // qBound keeps the width between 70 and 180: a title of 30 pixels gives 58 and is raised to
    // 70, one of 60 gives 88 and stays.
    QCOMPARE(f.form->FGrid->columnWidth(1), qBound(70, titleWidth, 180));
    f.type(f.form->FBoxSearch, QStringLiteral("xyz")); // an empty result: the title alone
    QCOMPARE(f.form->FGrid->columnWidth(1), qBound(70, titleWidth, 180));
}

// Another program adds boxes above the current one: the grid is read again and the current box
// stays current at the same place on screen, not pushed out of view by the new rows.
void TestCatalogueBrowser::refreshKeepsTheCurrentBoxOnScreen() {
    QByteArray boxes;
    for (int n = 100; n < 160; ++n)
        boxes += QStringLiteral(R"({"number":"%1","length":300,"width":200,"height":100},)")
                     .arg(n)
                     .toUtf8();
    // Takes off the comma after the last box, which JSON does not allow.
    boxes.chop(1);
    BrowserFixture f(QStringList{}, R"({"standards":[{"code":"1","is_dimensional":true,"boxes":[)" +
                                        boxes + "]}]}");
    QTableView* grid = f.form->FGrid;
    // The numbers start at 100 and rise by one, so row 40 is box 140.
    grid->setCurrentIndex(grid->model()->index(40, 1));
    grid->scrollTo(grid->currentIndex(), QAbstractItemView::PositionAtCenter);
    // Measured after scrolling, in pixels from the top of the viewport. The row index cannot be
    // compared, because it changes when boxes are added above.
    const int top = grid->visualRect(grid->currentIndex()).top();
    QCOMPARE(f.form->CurrentBox().number, QStringLiteral("140"));
    // Numbers 1 to 20 sort before 100, so all the new rows land above the current box. They are
    // written by plain SQL, past the window's own editing.
    for (int n = 1; n <= 20; ++n)
        f.form->FConnection->execSql(
            QStringLiteral("INSERT INTO Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm) "
                           "VALUES(%1,'%2',300,200,100)")
                .arg(f.form->FCurrentStandardId)
                .arg(n));
    // Tells the window of the change by a direct call, so the refresh is done before the checks
    // below.
    f.form->CatalogueChanged(QStringLiteral("boxes"), f.form->FCurrentStandardId);
    QCOMPARE(grid->model()->rowCount(), 80);
    QCOMPARE(f.form->CurrentBox().number, QStringLiteral("140"));
    // 20 rows were added above, so row 40 becomes row 60 while the box and its place on screen
    // stay the same.
    QCOMPARE(grid->currentIndex().row(), 60);
    QCOMPARE(grid->visualRect(grid->currentIndex()).top(), top);
}

// Creates the application object and runs the private slots as tests. The .moc file is included
// below because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestCatalogueBrowser)
#include "tst_catalogue_browser.moc"
