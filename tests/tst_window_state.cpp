// Where the user left off: the state file, and the window restored from it at the next start.
#include "base/program_folder.h"
#include "base/window_state.h"
#include "browser_fixture.h"
#include "db/db_query.h"

#include <QLabel>
#include <QPushButton>
#include <QSplitter>

class TestWindowState : public QObject {
    Q_OBJECT
private slots:
    void init() {
        TStandardsMainForm::s_apiPort = 0;
        Dialogs::hooks().message = [](const QString& icon, const QString& text) {
            QFAIL(qPrintable(icon + ": " + text));
        };
    }
    void cleanup() { Dialogs::hooks() = {}; }
    void roundTrip();
    void damagedFilesGiveTheDefaults_data();
    void damagedFilesGiveTheDefaults();
    void windowComesBackAsItWasLeft();
    void goneStandardIsIgnored();
    void pickerKeepsItsFilter();
    void unwritableStateDoesNotStopTheClose();
    void firstPlaceFitsTheScreen_data();
    void firstPlaceFitsTheScreen();
    void windowsOfTheirOwnFitTheScreen();
};

void TestWindowState::roundTrip() {
    TempProgramFolder folder;
    QCOMPARE(windowStatePath(), folder.file("window-state.json")); // beside settings.ini
    WindowState s;
    s.geometry = QByteArray("\x01\x02geometry\xff", 11);
    s.listWidth = 400;
    s.filter = "2";
    s.standardsSort = -1;
    s.boxSortField = QStringLiteral("Масса, кг");
    s.boxSort = -1;
    s.standardId = 7;
    s.standardCode = QStringLiteral("Р 52901-2007");
    writeWindowState(windowStatePath(), s);
    const WindowState r = readWindowState(windowStatePath());
    QCOMPARE(r.geometry, s.geometry);
    QCOMPARE(r.listWidth, 400);
    QCOMPARE(r.filter, QStringLiteral("2"));
    QCOMPARE(r.standardsSort, -1);
    QCOMPARE(r.boxSortField, s.boxSortField);
    QCOMPARE(r.boxSort, -1);
    QCOMPARE(r.standardId, 7);
    QCOMPARE(r.standardCode, s.standardCode);
    // Never in the catalogue: the state is a file of its own.
    QVERIFY(!readAll(windowStatePath()).isEmpty());
}

void TestWindowState::damagedFilesGiveTheDefaults_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not JSON") << QByteArray("\x00\x01garbage", 9);
    QTest::newRow("an array") << QByteArray("[1,2,3]");
    QTest::newRow("values out of range")
        << QByteArray(R"({"listWidth":-5,"filter":"7","standardsSort":3,"boxSort":"x",)"
                      R"("standardId":-2})");
    QTest::newRow("wrong types") << QByteArray(
        R"({"geometry":5,"listWidth":"wide","filter":1,"standardId":"7"})");
    QTest::newRow("too large") << QByteArray(100000, ' ') + "{}";
}

void TestWindowState::damagedFilesGiveTheDefaults() {
    QFETCH(QByteArray, bytes);
    TempProgramFolder folder;
    folder.write("window-state.json", bytes);
    const WindowState r = readWindowState(windowStatePath());
    QVERIFY(r.geometry.isEmpty());
    QCOMPARE(r.listWidth, 0);
    QVERIFY(r.filter.isEmpty());
    QCOMPARE(r.standardsSort, 0);
    QCOMPARE(r.boxSort, 0);
    QCOMPARE(r.standardId, 0);
    // The window starts as it always has.
    BrowserFixture f;
    QCOMPARE(f.form->size(), QSize(1280, 800));
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
}

void TestWindowState::windowComesBackAsItWasLeft() {
    auto f = std::make_unique<BrowserFixture>();
    f->form->resize(1100, 700);
    f->form->move(40, 30);
    f->form->FMainSplitter->setSizes({420, 1100 - 420 - 9});
    QTest::mouseClick(f->form->BDimensional, Qt::LeftButton);
    QTest::mouseClick(f->form->FStandardsHeader, Qt::LeftButton); // descending
    f->clickRow(f->rowOf("▦ ГОСТ 1111-2000"));
    f->clickTitle(QStringLiteral("Масса, кг"));
    f->clickTitle(QStringLiteral("Масса, кг")); // descending
    const QRect geometry = f->form->geometry();
    const int listWidth = f->form->FListPanel->width();
    f->form->close();
    // The next start, in the same program folder.
    auto form = std::make_unique<TStandardsMainForm>(nullptr, QStringList{});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->size(), geometry.size());
    QCOMPARE(form->FListPanel->width(), listWidth);
    QCOMPARE(form->FFilter, QStringLiteral("1"));
    QVERIFY(form->BDimensional->isChecked());
    QVERIFY(!form->FStandardsSortAscending);
    QCOMPARE(form->FStandardsHeader->text(), QStringLiteral("ГОСТ / Наименование ▼"));
    QCOMPARE(form->FTitle->text(), QStringLiteral("ГОСТ 1111-2000"));
    QCOMPARE(form->FList->currentItem()->text(),
             QStringLiteral("▦ ГОСТ 1111-2000 — Ящики для проверки"));
    QCOMPARE(form->FBoxSortField, QStringLiteral("Масса, кг"));
    QVERIFY(!form->FBoxSortAscending);
    QStringList masses;
    for (int r = 0; r < form->FGrid->model()->rowCount(); ++r)
        masses << form->FGrid->model()->index(r, 6).data().toString();
    QCOMPARE(masses, (QStringList{"20", "15", "12", "5", "3"}));
    // The start-up log is the same as ever.
    QCOMPARE(startupLogLines(f->folder).last(), QStringLiteral("Главное окно подготовлено"));
    form.reset();
    f.reset();
}

void TestWindowState::goneStandardIsIgnored() {
    TempProgramFolder folder;
    WindowState s;
    s.standardId = 999; // no such standard
    s.standardCode = QStringLiteral("1111-2000");
    folder.write("data/seed.json", kBrowserSeed);
    writeWindowState(windowStatePath(), s);
    {
        TStandardsMainForm form(nullptr, QStringList{});
        QCOMPARE(form.FTitle->text(), QStringLiteral("ГОСТ 0999-90")); // the first, as ever
    }
    // An id that now names another standard (a catalogue made anew) is taken as gone too.
    s.standardId = 3;
    s.standardCode = QStringLiteral("7777-77");
    writeWindowState(windowStatePath(), s);
    TStandardsMainForm form(nullptr, QStringList{});
    QCOMPARE(form.FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
}

void TestWindowState::pickerKeepsItsFilter() {
    TempProgramFolder folder;
    folder.write("data/seed.json", kBrowserSeed);
    WindowState s;
    s.filter = "2";
    s.standardId = 5; // the fifth of the seed, a document standard
    s.standardCode = QStringLiteral("9142-2014");
    writeWindowState(windowStatePath(), s);
    {
        TStandardsMainForm picker(nullptr, QStringList{"--select-box-json=out.json"});
        QCOMPARE(picker.FFilter, QStringLiteral("1")); // a picker lists dimensional standards
        QVERIFY(picker.FCurrentStandardId > 0 && picker.FCurrentStandardId != 5);
        picker.close();
    }
    // Kept for later: the filter and the standard of the normal start.
    QCOMPARE(readWindowState(windowStatePath()).filter, QStringLiteral("2"));
    QCOMPARE(readWindowState(windowStatePath()).standardId, 5);
    TStandardsMainForm normal(nullptr, QStringList{});
    QCOMPARE(normal.FFilter, QStringLiteral("2"));
    QCOMPARE(normal.FTitle->text(), QStringLiteral("ГОСТ 9142-2014"));
}

void TestWindowState::unwritableStateDoesNotStopTheClose() {
    BrowserFixture f;
    QDir().mkpath(f.folder.file("window-state.json")); // a folder where the file should be
    QVERIFY(f.form->close());
    QVERIFY(!f.form->isVisible());
    QVERIFY(f.messages.isEmpty());
}

// The first start's window: 1280 × 800 centred where the screen holds it, smaller on a smaller
// screen (a laptop's 1366 × 768 less its panel), never with an edge off the screen.
void TestWindowState::firstPlaceFitsTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("desktop") << QRect(0, 0, 1920, 1040) << QRect(320, 120, 1280, 800);
    QTest::newRow("laptop with a panel") << QRect(0, 0, 1366, 728) << QRect(43, 0, 1280, 728);
    QTest::newRow("second screen on the right")
        << QRect(1920, 0, 1024, 600) << QRect(1920, 0, 1024, 600);
    QTest::newRow("no screen") << QRect() << QRect(0, 0, 1280, 800);
}

void TestWindowState::firstPlaceFitsTheScreen() {
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(initialWindowGeometry(QSize(1280, 800), available), expected);
}

// The load views and dialogs ask for a size of their own: on a small screen they take less, and
// no button of theirs lies past the screen's edge.
void TestWindowState::windowsOfTheirOwnFitTheScreen() {
    QWidget parent;
    QWidget window(&parent, Qt::Window);
    const QSize screen = parent.screen()->availableGeometry().size();
    Dialogs::resizeWithinScreen(&window, 700, 500);
    QCOMPARE(window.size(), QSize(700, 500));
    Dialogs::resizeWithinScreen(&window, screen.width() * 2, screen.height() * 2);
    QVERIFY(window.width() < screen.width() && window.width() > screen.width() / 2);
    QVERIFY(window.height() < screen.height() && window.height() > screen.height() / 2);
}

QTEST_MAIN(TestWindowState)
#include "tst_window_state.moc"
