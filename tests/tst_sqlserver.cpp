// The catalogue's statements against a real SQL Server. Runs when VELTARA_TEST_MSSQL holds an
// ODBC connection string to a database the test may change, e.g.
//   DRIVER={ODBC Driver 17 for SQL Server};SERVER=localhost;DATABASE=VeltaraTest;UID=sa;PWD=...
#include "db/db_connection.h"
#include "db/db_query.h"
#include "db/script_text.h"
#include "db/seed_loader.h"
#include "db/sql_dialect.h"
#include "test_support.h"

#include <QTest>

class TestSqlServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("VELTARA_TEST_MSSQL"))
            QSKIP("VELTARA_TEST_MSSQL names no SQL Server");
    }
    void schemaSeedListAndMerge();
};

void TestSqlServer::schemaSeedListAndMerge() {
    TempProgramFolder folder;
    DbConnection db;
    db.openOdbc(qEnvironmentVariable("VELTARA_TEST_MSSQL"));
    const SqlDialect dialect(DbBackend::SqlServer);
    for (int run = 0; run < 2; ++run) // safe to run at every start
        for (const QString& batch :
             splitGoBatches(decodeScriptText(readAll(folder.file("sql/schema.sql")))))
            db.execSql(batch);
    db.execSql("DELETE FROM dbo.Boxes");
    db.execSql("DELETE FROM dbo.Standards");
    ensureSeedData(db, dialect);
    QCOMPARE(db.execSqlScalar(dialect.countStandards()).toInt(), 16);

    DbQuery q(&db);
    q.setSql(dialect.standardsList(true));
    q.setParam("q", "ЯЩИКИ");
    q.setParam("likeq", "%ЯЩИКИ%");
    q.setParam("f", 1);
    q.open();
    QVERIFY(q.recordCount() > 0);

    const int id = db.execSqlScalar(dialect.standardIdByCode(), {"16535-95"}).toInt();
    dialect.mergeBox(db, id, "1", 380, 380, 190, 27.436);
    dialect.mergeBox(db, id, "1", 380, 380, 191, 27.58);
    q.setSql(dialect.boxesList(dialect.boxesOrderBy(QString(), true)));
    q.setParam("sid", id);
    q.setParam("q", "");
    q.setParam("likeq", "%%");
    q.open();
    QCOMPARE(q.recordCount(), 8);
}

QTEST_GUILESS_MAIN(TestSqlServer)
#include "tst_sqlserver.moc"
