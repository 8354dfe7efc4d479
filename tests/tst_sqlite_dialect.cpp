// The SQLite forms of the catalogue's statements must give what users had on SQL Server.
#include "base/errors.h"
#include "base/settings.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "db/db_query.h"
#include "db/sql_dialect.h"
#include "db/sqlite_functions.h"
#include "test_support.h"

#include <QTest>

class TestSqliteDialect : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void like_data();
    void like();
    void numberOrder();
    void standardsListIgnoresCaseInEveryAlphabet();
    void mergeMatchesAllFiveColumns();
    void sqlServerTexts();
    void namedParameters();

private:
    QStringList boxNumbers(const QString& orderBy, const QString& search = {});
    void addBox(const QString& number);
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<DbConnection> m_db;
    SqlDialect m_dialect{DbBackend::Sqlite};
};

void TestSqliteDialect::init() {
    m_folder = std::make_unique<TempProgramFolder>();
    m_db = std::make_unique<DbConnection>();
    connectCatalog(*m_db, loadSettings());
    runSchemaScript(*m_db, m_dialect);
    m_db->execSql("INSERT INTO Standards(Code,Title,IsDimensional) VALUES(?,?,?)",
                  {"1111-2000", "Ящики", 1});
}

void TestSqliteDialect::cleanup() {
    m_db.reset();
    m_folder.reset();
}

void TestSqliteDialect::like_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("matches");
    QTest::newRow("cyrillic case") << "%ящик%"
                                   << "ЯЩИКИ ИЗ КАРТОНА" << true;
    QTest::newRow("latin case") << "%fefco%"
                                << "FEFCO 0201" << true;
    QTest::newRow("percent in the middle") << "%1%2%"
                                           << "A1B2" << true;
    QTest::newRow("underscore is one character") << "1_3"
                                                 << "1а3" << true;
    QTest::newRow("underscore needs a character") << "1_3"
                                                  << "13" << false;
    QTest::newRow("set") << "[аб]%"
                         << "Бета" << true;
    QTest::newRow("negated set") << "[^аб]%"
                                 << "Бета" << false;
    QTest::newRow("range") << "[0-9]%"
                           << "7x" << true;
    QTest::newRow("unclosed bracket matches nothing") << "%[%"
                                                      << "a[b" << false;
    QTest::newRow("whole value") << "абв"
                                 << "абвг" << false;
    QTest::newRow("e and yo differ") << "%е%"
                                     << "ё" << false;
    QTest::newRow("backtracking") << "%aab%"
                                  << "aaab" << true;
}

void TestSqliteDialect::like() {
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QFETCH(bool, matches);
    QCOMPARE(sqlLikeMatch(pattern.toUtf8().constData(), value.toUtf8().constData()), matches);
    QCOMPARE(m_db->execSqlScalar("SELECT ? LIKE ?", {value, pattern}).toInt(), matches ? 1 : 0);
}

void TestSqliteDialect::addBox(const QString& number) {
    m_db->execSql(
        "INSERT INTO Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm) VALUES(1,?,1,1,1)",
        {number});
}

QStringList TestSqliteDialect::boxNumbers(const QString& orderBy, const QString& search) {
    DbQuery q(m_db.get());
    q.setSql(m_dialect.boxesList(orderBy));
    q.setParam("sid", 1);
    q.setParam("q", search);
    q.setParam("likeq", "%" + search + "%");
    q.open();
    QStringList numbers;
    for (q.first(); !q.eof(); q.next())
        numbers << q.fieldByName("Номер").asString();
    return numbers;
}

void TestSqliteDialect::numberOrder() {
    for (const char* n : {"10", "1", "2", "1а", "Б", "а", " 3 ", "-4", "99999999999"})
        addBox(QString::fromUtf8(n));
    QCOMPARE(boxNumbers(m_dialect.boxesOrderBy(QString(), true)),
             (QStringList{"1а", "99999999999", "а", "Б", "-4", "1", "2", " 3 ", "10"}));
    QCOMPARE(boxNumbers(m_dialect.boxesOrderBy(QStringLiteral("Номер"), false)),
             (QStringList{"10", " 3 ", "2", "1", "-4", "Б", "а", "99999999999", "1а"}));
    QCOMPARE(boxNumbers(m_dialect.boxesOrderBy(QString(), true), "1"),
             (QStringList{"1а", "1", "10"}));
    QCOMPARE(m_db->execSqlScalar("SELECT veltara_try_int('')").toInt(), 0);
    QVERIFY(m_db->execSqlScalar("SELECT veltara_try_int('1.5')").isNull());
}

void TestSqliteDialect::standardsListIgnoresCaseInEveryAlphabet() {
    m_db->execSql("INSERT INTO Standards(Code,Title,IsDimensional) VALUES(?,?,?)",
                  {"Р 52901-2007", "Картон", 0});
    m_db->execSql("INSERT INTO Standards(Code,Title,IsDimensional) VALUES(?,?,?)",
                  {"р 10-1", "бумага", 0});
    DbQuery q(m_db.get());
    const auto codes = [&](const QString& search, bool ascending, int filter) {
        q.setSql(m_dialect.standardsList(ascending));
        q.setParam("q", search);
        q.setParam("likeq", "%" + search + "%");
        q.setParam("f", filter);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName("Code").asString();
        return out;
    };
    QCOMPARE(codes("картон", true, 0), QStringList{"Р 52901-2007"});
    QCOMPARE(codes("ЯЩИК", true, 0), QStringList{"1111-2000"});
    QCOMPARE(codes("", true, 0), (QStringList{"1111-2000", "р 10-1", "Р 52901-2007"}));
    QCOMPARE(codes("", false, 0), (QStringList{"1111-2000", "Р 52901-2007", "р 10-1"}));
    QCOMPARE(codes("", true, 2), (QStringList{"р 10-1", "Р 52901-2007"}));
    QCOMPARE(codes("_ 5", true, 0), QStringList{"Р 52901-2007"});
}

void TestSqliteDialect::mergeMatchesAllFiveColumns() {
    const auto count = [&] { return m_db->execSqlScalar("SELECT COUNT(*) FROM Boxes").toInt(); };
    m_dialect.mergeBox(*m_db, 1, "5", 300, 200, 150, 9);
    m_dialect.mergeBox(*m_db, 1, "5", 300, 200, 150, 9);
    QCOMPARE(count(), 1);
    QVERIFY(!m_db->execSqlScalar("SELECT UpdatedAt FROM Boxes").isNull());
    m_dialect.mergeBox(*m_db, 1, "5", 300, 200, 151, 9.06);
    QCOMPARE(count(), 2);
    m_dialect.mergeBox(*m_db, 1, "5А", 1, 1, 1, 0);
    m_dialect.mergeBox(*m_db, 1, "5а", 1, 1, 1, 0.000001);
    QCOMPARE(count(), 3); // the number compares without regard to case, as on SQL Server
}

void TestSqliteDialect::sqlServerTexts() {
    const SqlDialect ms(DbBackend::SqlServer);
    QCOMPARE(ms.insertStandard(),
             QStringLiteral("INSERT "
                            "dbo.Standards(Code,Title,Category,IsDimensional,Status,SourceKind,"
                            "SourceUrl,PdfPath,Notes) VALUES(:c,:t,:cat,:d,:st,:sk,:url,:pdf,:n)"));
    QCOMPARE(
        ms.insertBox(),
        QStringLiteral(
            "INSERT "
            "dbo.Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm,VolumeDm3,StandardAreaM2,"
            "MaxWeightKg,BoardGrade,Notes) VALUES(:sid,:num,:l,:b,:h,:v,:a,:m,:g,:n)"));
    QCOMPARE(ms.countStandards(), QStringLiteral("SELECT COUNT(*) FROM dbo.Standards"));
    QCOMPARE(ms.standardIdByCode(), QStringLiteral("SELECT Id FROM dbo.Standards WHERE Code=?"));
    QCOMPARE(ms.databaseExists(), QStringLiteral("SELECT DB_ID(N'Veltara')"));
    QCOMPARE(ms.createDatabase(), QStringLiteral("CREATE DATABASE Veltara"));
    QCOMPARE(
        ms.standardsList(true),
        QStringLiteral("SELECT Id,Code,Title,IsDimensional FROM dbo.Standards WHERE (:q='' OR Code "
                       "LIKE :likeq OR Title LIKE :likeq) AND (:f=0 OR (:f=1 AND IsDimensional=1) "
                       "OR (:f=2 AND IsDimensional=0)) ORDER BY IsDimensional DESC, Code ASC"));
    QVERIFY(ms.standardsList(false).endsWith(QStringLiteral("Code DESC")));
    QCOMPARE(ms.standardById(), QStringLiteral("SELECT * FROM dbo.Standards WHERE Id=:id"));
    QCOMPARE(ms.boxesList(ms.boxesOrderBy(QString(), true)),
             QStringLiteral(
                 "SELECT Id,BoxNumber AS [Номер],LengthMm AS [Длина, мм],WidthMm AS [Ширина, "
                 "мм],HeightMm AS [Высота, мм],VolumeDm3 AS [Объем, дм3],MaxWeightKg AS [Масса, "
                 "кг],BoardGrade AS [Картон] FROM dbo.Boxes WHERE StandardId=:sid AND (:q='' OR "
                 "BoxNumber LIKE :likeq) ORDER BY TRY_CONVERT(int,BoxNumber) ASC,BoxNumber ASC"));
    QCOMPARE(ms.boxesOrderBy(QStringLiteral("Масса, кг"), false),
             QStringLiteral("MaxWeightKg DESC"));
    QCOMPARE(ms.boxesOrderBy(QStringLiteral("Картон"), true), QStringLiteral("BoardGrade ASC"));
    QCOMPARE(ms.boxesOrderBy(QStringLiteral("картон"), true),
             QStringLiteral("TRY_CONVERT(int,BoxNumber) ASC,BoxNumber ASC"));
    QCOMPARE(
        ms.attachPdf(),
        QStringLiteral("UPDATE dbo.Standards SET PdfPath=?,UpdatedAt=sysdatetime() WHERE Id=?"));
    QCOMPARE(ms.mergeBox(),
             QStringLiteral(
                 "MERGE dbo.Boxes AS t USING (SELECT ? StandardId,? BoxNumber,? LengthMm,? "
                 "WidthMm,? HeightMm) s ON t.StandardId=s.StandardId AND t.BoxNumber=s.BoxNumber "
                 "AND t.LengthMm=s.LengthMm AND t.WidthMm=s.WidthMm AND t.HeightMm=s.HeightMm WHEN "
                 "MATCHED THEN UPDATE SET VolumeDm3=?,UpdatedAt=sysdatetime() WHEN NOT MATCHED "
                 "THEN INSERT(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm,VolumeDm3) "
                 "VALUES(?,?,?,?,?,?);"));
}

void TestSqliteDialect::namedParameters() {
    const PositionalSql p =
        toPositionalSql("SELECT ':x', [a:b] FROM t WHERE a=:q OR b LIKE :LikeQ OR c=:q -- :no\n");
    QCOMPARE(p.text,
             QStringLiteral("SELECT ':x', [a:b] FROM t WHERE a=? OR b LIKE ? OR c=? -- :no\n"));
    QCOMPARE(p.names, (QStringList{"q", "likeq", "q"}));
    DbQuery q(m_db.get());
    q.setSql("SELECT :v + :v AS s, :t AS t, NULL AS n");
    q.setParam("v", 2);
    q.setParam("T", "x");
    q.open();
    QCOMPARE(q.fieldByName("s").asInteger(), 4);
    QCOMPARE(q.fieldByName("t").asString(), QStringLiteral("x"));
    QCOMPARE(q.fieldByName("n").asString(), QString());
    QCOMPARE(q.fieldByName("n").asFloat(), 0.0);
    QCOMPARE(q.fieldByName("n").asBoolean(), false);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.setParam("missing", 1));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.fieldByName("missing"));
}

QTEST_GUILESS_MAIN(TestSqliteDialect)
#include "tst_sqlite_dialect.moc"
