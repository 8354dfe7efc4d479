// "Импорт Excel" in the window: a workbook merged into the current standard, the grid reloaded.
#include "browser_fixture.h"
#include "db/db_query.h"
#include "tst_import_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <optional>

namespace {
// A workbook of 5 000 new boxes, long enough to read that the window's events run meanwhile, is
// what the file dialog gives; ГОСТ 1111-2000 is current.
void chooseLargeWorkbook(BrowserFixture& f) {
    const QString book = f.folder.file("large.xlsx");
    SheetRows rows{{"Номер", "Длина", "Ширина", "Высота"}};
    for (int i = 0; i < 5000; ++i)
        rows.push_back({QStringLiteral("к%1").arg(i), 300.0, 200.0, 150.0});
    QVERIFY(writeXlsx(book, rows));
    Dialogs::hooks().openFileName = [book](const QString&) { return book; };
    f.clickRow(2);
}
} // namespace

class TestImportWindow : public QObject {
    Q_OBJECT
private slots:
    void importReloadsTheGridKeepingSearchAndSort();
    void failureChangesNothing();
    void anotherProgramOnTheFileSeesTheImportOnItsNextLoad();
    void escOnTheProgressCancelsTheWholeImport();
    void closeDuringAnImportIsRefused();
};

void TestImportWindow::importReloadsTheGridKeepingSearchAndSort() {
    BrowserFixture f;
    const QString book = f.folder.file("boxes.xlsx");
    QVERIFY(writeXlsx(book, {{"Номер", "Длина, мм", "Ширина, мм", "Высота, мм"},
                             {"11", 300.0, 200.0, 150.0},
                             {"12", 310.0, 210.0, 160.0},
                             {"5", 300.0, 200.0, 150.0}}));
    QString filter;
    Dialogs::hooks().openFileName = [&](const QString& qtFilter) {
        filter = qtFilter;
        return book;
    };
    f.clickRow(2); // ГОСТ 1111-2000
    f.type(f.form->FBoxSearch, "1");
    f.clickTitle("Длина, мм");
    f.clickTitle("Длина, мм"); // descending
    QTest::mouseClick(f.form->BImport, Qt::LeftButton);
    QCOMPARE(filter, QStringLiteral("Excel (*.xlsx *.xls)"));
    QCOMPARE(f.messages, QStringList{"information: Импортировано строк: 3\n"
                                     "Добавлено: 2, обновлено: 1\n"
                                     "Книга «boxes.xlsx», лист «Лист1»"});
    QCOMPARE(f.gridColumn("Номер"),
             (QStringList{"10", "1", "12", "11", "1а"}));           // search and order kept
    QCOMPARE(f.gridColumn("Объем, дм3")[3], QStringLiteral("9.0")); // renewed, one decimal
    QCOMPARE(f.gridColumn("Длина, мм").size(), 5);

    // The same sheet again adds nothing.
    f.form->FBoxSearch->clear();
    const int before = f.form->FGrid->model()->rowCount();
    QTest::mouseClick(f.form->BImport, Qt::LeftButton);
    QCOMPARE(f.form->FGrid->model()->rowCount(), before);

    // A catalogue that cannot be read again after the commit: the import is still reported done.
    f.messages.clear();
    QVERIFY(writeXlsx(book, {{"Номер", "Длина", "Ширина", "Высота"}, {"13", 300.0, 200.0, 150.0}}));
    f.form->FConnection->execSql("ALTER TABLE BoardGrades RENAME TO BoardGradesAway");
    QTest::mouseClick(f.form->BImport, Qt::LeftButton);
    f.form->FConnection->execSql("ALTER TABLE BoardGradesAway RENAME TO BoardGrades");
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].startsWith("information: Импортировано строк: 1\nДобавлено: 1, "
                                      "обновлено: 0\nКнига «boxes.xlsx», лист «Лист1»\n\nОкно не "
                                      "обновлено: "),
             qPrintable(f.messages[0]));
}

// Esc hides a dialog without cancelling it: it must cancel the import here, or the rows would go
// in while the window behind took input. The whole import is rolled back and said so.
void TestImportWindow::escOnTheProgressCancelsTheWholeImport() {
    BrowserFixture f;
    chooseLargeWorkbook(f);
    const int before = f.form->FGrid->model()->rowCount();
    // Pressed as soon as the progress window exists (the workbook is read meanwhile).
    QTimer esc;
    esc.setInterval(0);
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (auto* progress = f.form->findChild<QProgressDialog*>()) {
            esc.stop();
            QTest::keyClick(progress, Qt::Key_Escape);
            // A click queued behind the cancel does not start anything inside the import.
            QTest::mouseClick(f.form->BImport, Qt::LeftButton);
        }
    });
    esc.start();
    QTest::mouseClick(f.form->BImport, Qt::LeftButton);
    QVERIFY(!esc.isActive());
    QCOMPARE(f.messages, QStringList{"information: Импорт отменён: справочник не изменён."});
    QCOMPARE(f.form->FGrid->model()->rowCount(), before);
    QVERIFY(!f.form->FConnection->inTransaction());
    QVERIFY(!f.form->findChild<QProgressDialog*>());
    QVERIFY(f.form->isEnabled());
}

// A close that reaches the window while an import runs (a compositor's or a session manager's,
// which the progress does not hold back as user input) is refused: the import ends and says
// what it did, instead of the program ending with the rows in and no word.
void TestImportWindow::closeDuringAnImportIsRefused() {
    BrowserFixture f;
    chooseLargeWorkbook(f);
    std::optional<bool> closed;
    QTimer attempt;
    attempt.setInterval(0);
    QObject::connect(&attempt, &QTimer::timeout, [&] {
        if (f.form->findChild<QProgressDialog*>()) {
            attempt.stop();
            closed = f.form->close();
        }
    });
    attempt.start();
    QTest::mouseClick(f.form->BImport, Qt::LeftButton);
    QCOMPARE(closed, std::optional<bool>(false));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].startsWith("information: Импортировано строк: 5000"),
             qPrintable(f.messages[0]));
    QVERIFY(f.form->close()); // once it has ended, the window closes
}

void TestImportWindow::failureChangesNothing() {
    BrowserFixture f;
    const QString book = f.folder.file("bad.xlsx");
    QVERIFY(writeXlsx(
        book,
        {{"Номер", "Длина", "Ширина", "Высота"}, {"20", 1.0, 1.0, 1.0}, {"21", 1.0, 0.0, 1.0}}));
    Dialogs::hooks().openFileName = [&](const QString&) { return book; };
    f.clickRow(2);
    QTest::mouseClick(f.form->BImport, Qt::LeftButton);
    QCOMPARE(f.messages,
             QStringList{"error: Ошибка размеров в строке 3\nШирина 0: размер должен быть больше "
                         "нуля\nКнига «bad.xlsx», лист «Лист1»."});
    QCOMPARE(f.form->FGrid->model()->rowCount(), 5);
    QVERIFY(!f.form->FConnection->inTransaction());

    f.messages.clear();
    f.folder.write("not-a-book.xlsx", "plain text");
    Dialogs::hooks().openFileName = [&](const QString&) {
        return f.folder.file("not-a-book.xlsx");
    };
    QTest::mouseClick(f.form->BImport, Qt::LeftButton);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].startsWith("error: ") && f.messages[0].contains("not-a-book.xlsx"),
             qPrintable(f.messages[0]));

    f.messages.clear();
    Dialogs::hooks().openFileName = [&](const QString&) { return QString(); }; // cancelled
    QTest::mouseClick(f.form->BImport, Qt::LeftButton);
    QVERIFY(f.messages.isEmpty());
}

// Two programs on one catalogue file: what one imports the other shows the next time it loads
// the standard (on PostgreSQL it would come sooner, pushed; see tst_postgres).
void TestImportWindow::anotherProgramOnTheFileSeesTheImportOnItsNextLoad() {
    BrowserFixture b;
    b.clickRow(2); // ГОСТ 1111-2000
    const int before = b.form->FGrid->model()->rowCount();
    TStandardsMainForm a(nullptr, QStringList{});
    a.FList->setCurrentRow(2);
    a.ShowSelectedStandard();
    const QString book = b.folder.file("more.xlsx");
    QVERIFY(writeXlsx(book, {{"Номер", "Длина", "Ширина", "Высота"}, {"41", 500, 300, 200}}));
    Dialogs::hooks().openFileName = [&](const QString&) { return book; };
    QTest::mouseClick(a.BImport, Qt::LeftButton);
    QCOMPARE(a.FBoxesQuery->recordCount(), before + 1);
    b.clickRow(1);
    b.clickRow(2);
    QCOMPARE(b.form->FGrid->model()->rowCount(), before + 1);
    QVERIFY(b.gridColumn("Номер").contains("41"));
}

QTEST_MAIN(TestImportWindow)
#include "tst_import_window.moc"
