#include "base/errors.h"
#include "base/settings.h"
#include "db/catalog_bootstrap.h"
#include "load/board_grades.h"
#include "test_support.h"

#include <QTest>

class TestBoardGrades : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shippedGradesCarryOnlyCitedFigures();
    void editsSurviveTheSchemaScriptRerun();
    void invalidEditsStoreNothing_data();
    void invalidEditsStoreNothing();
    void findByName();
    void anotherDesktopsSaveStays();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<DbConnection> m_db;
};

void TestBoardGrades::init() {
    m_folder = std::make_unique<TempProgramFolder>();
    m_db = std::make_unique<DbConnection>();
    connectCatalog(*m_db, loadSettings());
    runSchemaScript(*m_db, SqlDialect(testBackend()));
}

void TestBoardGrades::cleanup() {
    m_db.reset();
    m_folder.reset();
}

void TestBoardGrades::shippedGradesCarryOnlyCitedFigures() {
    const std::vector<BoardGrade> grades = loadBoardGrades(*m_db);
    QCOMPARE(grades.size(), std::size_t(19)); // Т11–Т15, Т21–Т27, П31–П37
    const BoardGrade t11 = *findBoardGrade(grades, u"Т11");
    QCOMPARE(t11.gradeClass, QStringLiteral("1"));
    QCOMPARE(*t11.ectKnPerM, 3.0);
    QCOMPARE(*t11.burstMpa, 1.10);
    QVERIFY(t11.source.contains(QStringLiteral("ГОСТ 7376-89")));
    QCOMPARE(*findBoardGrade(grades, u"Т15")->ectKnPerM, 4.0);
    // Class 2 has its bursting strength from the same table; its ECT is left empty.
    const BoardGrade t23 = *findBoardGrade(grades, u"Т23");
    QVERIFY(!t23.ectKnPerM);
    QCOMPARE(*t23.burstMpa, 1.10);
    const BoardGrade p33 = *findBoardGrade(grades, u"П33");
    QVERIFY(!p33.ectKnPerM && !p33.burstMpa);
    // No usual flute is shipped: no source for it was found.
    for (const BoardGrade& g : grades)
        QVERIFY2(g.flute.isEmpty() && !g.source.isEmpty(), qPrintable(g.grade));
}

void TestBoardGrades::editsSurviveTheSchemaScriptRerun() {
    std::vector<BoardGrade> grades = loadBoardGrades(*m_db);
    for (BoardGrade& g : grades)
        if (g.grade == QStringLiteral("Т23")) {
            g.ectKnPerM = 4.4;
            g.flute = QStringLiteral("B");
            g.source = QStringLiteral("данные поставщика");
        }
    BoardGrade own;
    own.grade = QStringLiteral("Т23-Б");
    own.ectKnPerM = 5.1;
    grades.push_back(own);
    saveBoardGrades(*m_db, grades);
    // Every start runs the script again: nothing of the user's is overwritten or doubled.
    runSchemaScript(*m_db, SqlDialect(testBackend()));
    const std::vector<BoardGrade> back = loadBoardGrades(*m_db);
    QCOMPARE(back.size(), std::size_t(20));
    const BoardGrade t23 = *findBoardGrade(back, u"Т23");
    QCOMPARE(*t23.ectKnPerM, 4.4);
    QCOMPARE(t23.flute, QStringLiteral("B"));
    QCOMPARE(t23.source, QStringLiteral("данные поставщика"));
    QCOMPARE(*findBoardGrade(back, u"Т23-Б")->ectKnPerM, 5.1);
    QVERIFY(!findBoardGrade(back, u"Т23-Б")->burstMpa); // stored as NULL, not 0
    // Clearing a figure stores NULL again.
    std::vector<BoardGrade> cleared = back;
    for (BoardGrade& g : cleared)
        if (g.grade == QStringLiteral("Т11"))
            g.ectKnPerM.reset();
    saveBoardGrades(*m_db, cleared);
    QVERIFY(!findBoardGrade(loadBoardGrades(*m_db), u"Т11")->ectKnPerM);
}

void TestBoardGrades::invalidEditsStoreNothing_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("twice") << 0 << "дважды";
    QTest::newRow("no name") << 1 << "не указано название";
    QTest::newRow("negative") << 2 << "числа от 0 до 100";
    QTest::newRow("infinite") << 3 << "числа от 0 до 100";
    QTest::newRow("new name differing only in case") << 4 << "только регистром букв";
    QTest::newRow("source wider than every catalogue takes") << 5 << "источник длиннее 400 знаков";
    // The notice to other desktops goes with the save: a save they never hear of is none.
    QTest::newRow("notice to other desktops fails") << 6 << "связь прервалась";
}

void TestBoardGrades::invalidEditsStoreNothing() {
    QFETCH(int, fault);
    QFETCH(QString, message);
    std::vector<BoardGrade> grades = loadBoardGrades(*m_db);
    grades[0].ectKnPerM = 9.9; // an edit that must not be stored alone
    BoardGrade bad;
    bad.grade = fault == 0   ? grades[1].grade
                : fault == 1 ? QStringLiteral("  ")
                : fault == 4 ? grades[1].grade.toLower()
                             : QStringLiteral("Т99");
    if (fault == 2)
        bad.burstMpa = -1;
    if (fault == 3)
        bad.ectKnPerM = qInf();
    if (fault == 5)
        bad.source = QString(401, u'и');
    grades.push_back(bad);
    try {
        saveBoardGrades(*m_db, grades, loadBoardGrades(*m_db), [fault] {
            if (fault == 6)
                throw DatabaseError(QStringLiteral("связь прервалась"));
        });
        QFAIL("saved");
    } catch (const Exception& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QVERIFY(loadBoardGrades(*m_db)[0].ectKnPerM != std::optional<double>(9.9));
    QCOMPARE(loadBoardGrades(*m_db).size(), std::size_t(19));
}

void TestBoardGrades::findByName() {
    const std::vector<BoardGrade> grades = loadBoardGrades(*m_db);
    QVERIFY(findBoardGrade(grades, u" Т12 "));
    QVERIFY(!findBoardGrade(grades, u"T12")); // Latin T is another grade name
    QVERIFY(!findBoardGrade(grades, u""));
}

// Two desktops edit the grades at the same time, each from what it read: the second save writes
// only its own changes and keeps the first one's.
void TestBoardGrades::anotherDesktopsSaveStays() {
    DbConnection other;
    connectCatalog(other, loadSettings());
    const std::vector<BoardGrade> readHere = loadBoardGrades(*m_db);
    const std::vector<BoardGrade> readThere = loadBoardGrades(other);

    std::vector<BoardGrade> there = readThere;
    for (BoardGrade& g : there)
        if (g.grade == QStringLiteral("Т23"))
            g.ectKnPerM = 4.5;
    BoardGrade added;
    added.grade = QStringLiteral("Т23-Б");
    added.ectKnPerM = 5.1;
    there.push_back(added);
    saveBoardGrades(other, there, readThere);

    std::vector<BoardGrade> here = readHere;
    for (BoardGrade& g : here)
        if (g.grade == QStringLiteral("Т24") || g.grade == QStringLiteral("Т23"))
            g.source = QStringLiteral("данные поставщика"); // Т23: another figure than theirs
    saveBoardGrades(*m_db, here, readHere);

    std::vector<BoardGrade> back = loadBoardGrades(*m_db);
    QCOMPARE(*findBoardGrade(back, u"Т23")->ectKnPerM, 4.5);
    QCOMPARE(findBoardGrade(back, u"Т23")->source, QStringLiteral("данные поставщика"));
    QCOMPARE(*findBoardGrade(back, u"Т23-Б")->ectKnPerM, 5.1);
    QCOMPARE(findBoardGrade(back, u"Т24")->source, QStringLiteral("данные поставщика"));

    // A name the other desktop added meanwhile, in another case: refused, theirs kept.
    BoardGrade clash;
    clash.grade = QStringLiteral("т23-б");
    clash.ectKnPerM = 9;
    here.push_back(clash);
    try {
        saveBoardGrades(*m_db, here, readHere);
        QFAIL("saved");
    } catch (const Exception& e) {
        QVERIFY2(e.message().contains(QStringLiteral("только регистром")), qPrintable(e.message()));
    }
    back = loadBoardGrades(*m_db);
    QCOMPARE(*findBoardGrade(back, u"Т23-Б")->ectKnPerM, 5.1);
    QVERIFY(!findBoardGrade(back, u"т23-б"));
}

QTEST_MAIN(TestBoardGrades)
#include "tst_board_grades.moc"
