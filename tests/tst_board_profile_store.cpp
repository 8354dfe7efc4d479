// The board profiles table on a real SQLite catalogue made by the schema script: defaults on first
// use, missing figures, and saving all or nothing.
#include "base/errors.h"
#include "base/settings.h"
#include "box/blank_geometry.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "db/sql_dialect.h"
#include "profiles/board_profile_store.h"
#include "test_support.h"

#include <QTest>
#include <cmath>

class TestBoardProfileStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultsOnFirstUseOnly();
    void schemaRerunKeepsProfiles();
    void missingFigureReadsAsMissing();
    void saveIsAllOrNothing();
    void saveAddsANewFlute();
    void anotherDesktopsSaveStays();

private:
    int rows();
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<DbConnection> m_db;
    SqlDialect m_dialect{testBackend()};
};

void TestBoardProfileStore::init() {
    m_folder = std::make_unique<TempProgramFolder>();
    m_db = std::make_unique<DbConnection>();
    connectCatalog(*m_db, loadSettings());
    runSchemaScript(*m_db, m_dialect);
}

void TestBoardProfileStore::cleanup() {
    m_db.reset();
    m_folder.reset();
}

int TestBoardProfileStore::rows() {
    return m_db->execSqlScalar("SELECT COUNT(*) FROM BoardProfiles").toInt();
}

void TestBoardProfileStore::defaultsOnFirstUseOnly() {
    QCOMPARE(rows(), 0);
    const std::vector<BoardProfile> first = loadBoardProfiles(*m_db);
    QCOMPARE(rows(), 5);
    QCOMPARE(first.size(), defaultBoardProfiles().size());
    for (size_t i = 0; i < first.size(); ++i) {
        const BoardProfile &a = first[i], &b = defaultBoardProfiles()[i];
        QCOMPARE(a.flute, b.flute);
        QCOMPARE(a.thicknessMm, b.thicknessMm);
        QCOMPARE(a.panelAllowanceMm, b.panelAllowanceMm);
        QCOMPARE(a.endAllowanceMm, b.endAllowanceMm);
        QCOMPARE(a.flapAllowanceMm, b.flapAllowanceMm);
        QCOMPARE(a.glueFlapMm, b.glueFlapMm);
        QCOMPARE(a.slotMm, b.slotMm);
        QCOMPARE(a.source, b.source);
    }
    loadBoardProfiles(*m_db);
    QCOMPARE(rows(), 5);
}

void TestBoardProfileStore::schemaRerunKeepsProfiles() {
    std::vector<BoardProfile> profiles = loadBoardProfiles(*m_db);
    profiles[0].thicknessMm = 1.8;
    saveBoardProfiles(*m_db, profiles);
    runSchemaScript(*m_db, m_dialect); // every start runs it again
    QCOMPARE(loadBoardProfiles(*m_db)[0].thicknessMm, 1.8);
    QCOMPARE(rows(), 5);
}

void TestBoardProfileStore::missingFigureReadsAsMissing() {
    loadBoardProfiles(*m_db);
    m_db->execSql("UPDATE BoardProfiles SET ThicknessMm = NULL, SlotMm = NULL WHERE Flute = 'C'");
    const BoardProfile c = loadBoardProfiles(*m_db)[2];
    QCOMPARE(c.flute, QStringLiteral("C"));
    QVERIFY(std::isnan(c.thicknessMm) && std::isnan(c.slotMm));
    try {
        computeBlankGeometry({300, 200, 150}, c);
        QFAIL("a blank was drawn for a profile without a thickness");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("В профиле картона C не задана толщина"));
    }
}

void TestBoardProfileStore::saveIsAllOrNothing() {
    std::vector<BoardProfile> profiles = loadBoardProfiles(*m_db);
    profiles[0].glueFlapMm = 35; // sound
    profiles[3].slotMm = -1;     // not
    QVERIFY_THROWS_EXCEPTION(Exception, saveBoardProfiles(*m_db, profiles));
    QCOMPARE(loadBoardProfiles(*m_db)[0].glueFlapMm, 30.0);
    profiles[3].slotMm = 6;
    profiles[4].flute = QStringLiteral("b"); // B twice
    try {
        saveBoardProfiles(*m_db, profiles);
        QFAIL("a repeated flute was saved");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("Профиль картона b задан дважды"));
    }
    QCOMPARE(loadBoardProfiles(*m_db)[0].glueFlapMm, 30.0);
    profiles[4].flute =
        QStringLiteral("BC") + QString(19, u'x'); // wider than every catalogue takes
    QVERIFY_THROWS_EXCEPTION(Exception, saveBoardProfiles(*m_db, profiles));
    QCOMPARE(loadBoardProfiles(*m_db)[0].glueFlapMm, 30.0);
    // A failure inside the transaction (here: the table is gone) leaves nothing behind either.
    profiles[4].flute = QStringLiteral("BC");
    m_db->execSql("ALTER TABLE BoardProfiles RENAME TO BoardProfilesAway");
    QVERIFY_THROWS_EXCEPTION(DatabaseError, saveBoardProfiles(*m_db, profiles));
    QVERIFY(!m_db->inTransaction());
    m_db->execSql("ALTER TABLE BoardProfilesAway RENAME TO BoardProfiles");
    // So does a notice to other desktops that cannot be sent: they would never read the save.
    const auto noNotice = [] { throw DatabaseError(QStringLiteral("связь прервалась")); };
    QVERIFY_THROWS_EXCEPTION(DatabaseError, saveBoardProfiles(*m_db, profiles, {}, noNotice));
    QCOMPARE(loadBoardProfiles(*m_db)[0].glueFlapMm, 30.0);
    saveBoardProfiles(*m_db, profiles);
    QCOMPARE(loadBoardProfiles(*m_db)[0].glueFlapMm, 35.0);
}

void TestBoardProfileStore::saveAddsANewFlute() {
    std::vector<BoardProfile> profiles = loadBoardProfiles(*m_db);
    BoardProfile a = profiles[2];
    a.flute = QStringLiteral(" A ");
    a.thicknessMm = 5;
    profiles.push_back(a);
    saveBoardProfiles(*m_db, profiles);
    const std::vector<BoardProfile> stored = loadBoardProfiles(*m_db);
    QCOMPARE(stored.size(), size_t(6));
    QCOMPARE(stored.back().flute, QStringLiteral("A")); // trimmed, last in order
    QCOMPARE(stored.back().thicknessMm, 5.0);
}

// Two desktops edit the profiles at the same time, each from what it read: the second save
// writes only its own change and keeps the first one's.
void TestBoardProfileStore::anotherDesktopsSaveStays() {
    DbConnection other;
    connectCatalog(other, loadSettings());
    const std::vector<BoardProfile> readHere = loadBoardProfiles(*m_db);
    const std::vector<BoardProfile> readThere = loadBoardProfiles(other);
    std::vector<BoardProfile> there = readThere;
    there[1].thicknessMm = 3.2; // B
    saveBoardProfiles(other, there, readThere);
    std::vector<BoardProfile> here = readHere;
    here[2].slotMm = 7;      // C
    here[1].glueFlapMm = 35; // B as well, another figure than the other desktop's
    saveBoardProfiles(*m_db, here, readHere);
    const std::vector<BoardProfile> back = loadBoardProfiles(*m_db);
    QCOMPARE(back[1].thicknessMm, 3.2);
    QCOMPARE(back[1].glueFlapMm, 35.0);
    QCOMPARE(back[2].slotMm, 7.0);
}

QTEST_GUILESS_MAIN(TestBoardProfileStore)
#include "tst_board_profile_store.moc"
