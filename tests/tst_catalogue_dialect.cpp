// The catalogue's statements on SQLite and PostgreSQL must give what users had on SQL Server,
// and the same rows in the same order on both. Runs on the backend of testBackend(); on
// PostgreSQL it also builds the same catalogue in SQLite and compares every list.
#include "base/errors.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "db/db_query.h"
#include "db/sql_dialect.h"
#include "db/sqlite_functions.h"
#include "test_support.h"

#include <QTest>

class TestCatalogueDialect : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void like_data();
    void like();
    void numberOrder();
    void standardsListIgnoresCaseInEveryAlphabet();
    void codesInNaturalOrder();
    void sameRowsOnEveryBackend();
    void mergeMatchesAllFiveColumns();
    void sqlServerTexts();
    void namedParameters();
    void execEachRunsRowsInOrder();

private:
    void addBox(const QString& number);
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<DbConnection> m_db;
    SqlDialect m_dialect{testBackend()};
};

namespace {
QStringList column(DbConnection& db, const QString& sql, const QHash<QString, QVariant>& params,
                   const QString& name) {
    DbQuery q(&db);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldByName(name).asString();
    return out;
}

QStringList boxNumbers(DbConnection& db, const SqlDialect& dialect, const QString& orderBy,
                       const QString& search = {}, const QString& name = QStringLiteral("Номер")) {
    return column(db, dialect.boxesList(orderBy),
                  {{"sid", 1}, {"q", search}, {"likeq", "%" + search + "%"}}, name);
}

QStringList standardCodes(DbConnection& db, const SqlDialect& dialect, const QString& search,
                          bool ascending, int filter) {
    return column(db, dialect.standardsList(ascending),
                  {{"q", search}, {"likeq", "%" + search + "%"}, {"f", filter}},
                  QStringLiteral("Code"));
}

void insertStandard(DbConnection& db, const QString& code, const QString& title, int dimensional) {
    db.execSql("INSERT INTO Standards(Code,Title,IsDimensional) VALUES(?,?,?)",
               {code, title, dimensional});
}
} // namespace

void TestCatalogueDialect::init() {
    m_folder = std::make_unique<TempProgramFolder>();
    m_db = std::make_unique<DbConnection>();
    openCatalog(*m_db);
    runSchemaScript(*m_db, m_dialect);
    insertStandard(*m_db, "1111-2000", "Ящики", 1);
}

void TestCatalogueDialect::cleanup() {
    m_db.reset();
    m_folder.reset();
}

void TestCatalogueDialect::like_data() {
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
    QTest::newRow("range written backwards holds nothing") << "[9-0]%"
                                                           << "7x" << false;
    QTest::newRow("bracket first in a set is a character") << "[]a]b"
                                                           << "]b" << true;
    QTest::newRow("unclosed bracket matches nothing") << "%[%"
                                                      << "a[b" << false;
    QTest::newRow("whole value") << "абв"
                                 << "абвг" << false;
    QTest::newRow("e and yo differ") << "%е%"
                                     << "ё" << false;
    QTest::newRow("backtracking") << "%aab%"
                                  << "aaab" << true;
    QTest::newRow("backslash is a character") << "%a\\b%"
                                              << "xa\\by" << true;
    QTest::newRow("regex characters are characters") << "a.b[x]"
                                                     << "a.bx" << true;
    QTest::newRow("a dot is no wildcard") << "a.b"
                                          << "axb" << false;
}

// Through the box search itself, on the backend under test.
void TestCatalogueDialect::like() {
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QFETCH(bool, matches);
    if (testBackend() == DbBackend::Sqlite)
        QCOMPARE(sqlLikeMatch(pattern.toUtf8().constData(), value.toUtf8().constData()), matches);
    addBox(value);
    const QStringList found =
        column(*m_db, m_dialect.boxesList(m_dialect.boxesOrderBy({}, true)),
               {{"sid", 1}, {"q", pattern}, {"likeq", pattern}}, QStringLiteral("Номер"));
    QCOMPARE(found, matches ? QStringList{value} : QStringList{});
}

void TestCatalogueDialect::addBox(const QString& number) {
    m_db->execSql(
        "INSERT INTO Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm) VALUES(1,?,1,1,1)",
        {number});
}

void TestCatalogueDialect::numberOrder() {
    for (const char* n : {"10", "1", "2", "1а", "Б", "а", " 3 ", "-4", "99999999999"})
        addBox(QString::fromUtf8(n));
    QCOMPARE(boxNumbers(*m_db, m_dialect, m_dialect.boxesOrderBy(QString(), true)),
             (QStringList{"1а", "99999999999", "а", "Б", "-4", "1", "2", " 3 ", "10"}));
    QCOMPARE(boxNumbers(*m_db, m_dialect, m_dialect.boxesOrderBy(QStringLiteral("Номер"), false)),
             (QStringList{"10", " 3 ", "2", "1", "-4", "Б", "а", "99999999999", "1а"}));
    QCOMPARE(boxNumbers(*m_db, m_dialect, m_dialect.boxesOrderBy(QString(), true), "1"),
             (QStringList{"1а", "1", "10"}));
    QCOMPARE(m_db->execSqlScalar("SELECT veltara_try_int('')").toInt(), 0);
    QVERIFY(m_db->execSqlScalar("SELECT veltara_try_int('1.5')").isNull());
}

void TestCatalogueDialect::standardsListIgnoresCaseInEveryAlphabet() {
    insertStandard(*m_db, "Р 52901-2007", "Картон", 0);
    insertStandard(*m_db, "р 10-1", "бумага", 0);
    insertStandard(*m_db, "Ω 1", "ΣΟΦΊΑ", 0);
    const auto codes = [&](const QString& search, bool ascending, int filter) {
        return standardCodes(*m_db, m_dialect, search, ascending, filter);
    };
    QCOMPARE(codes("картон", true, 0), QStringList{"Р 52901-2007"});
    QCOMPARE(codes("ЯЩИК", true, 0), QStringList{"1111-2000"});
    QCOMPARE(codes("σοφία", true, 0), QStringList{"Ω 1"});
    // Letters order by their lower case (ω before р); digits before letters.
    QCOMPARE(codes("", true, 0), (QStringList{"1111-2000", "Ω 1", "р 10-1", "Р 52901-2007"}));
    QCOMPARE(codes("", false, 0), (QStringList{"1111-2000", "Р 52901-2007", "р 10-1", "Ω 1"}));
    QCOMPARE(codes("", true, 2), (QStringList{"Ω 1", "р 10-1", "Р 52901-2007"}));
    QCOMPARE(codes("_ 5", true, 0), QStringList{"Р 52901-2007"});
}

// Numbers inside codes compare as numbers: 7376-89 before 34033-2016.
void TestCatalogueDialect::codesInNaturalOrder() {
    for (const char* code : {"34033-2016", "7376-89", "16535-95", "9142-2014", "9142-90",
                             "Р 52901-2007", "р 52901-2007", "12301-2006", "0999-90", "2.1-2000"})
        insertStandard(*m_db, QString::fromUtf8(code), "x", 1);
    // Equal keys (Р and р) keep the order of their ids.
    const QStringList ascending{"2.1-2000",   "0999-90",      "1111-2000",   "7376-89",
                                "9142-90",    "9142-2014",    "12301-2006",  "16535-95",
                                "34033-2016", "Р 52901-2007", "р 52901-2007"};
    QCOMPARE(standardCodes(*m_db, m_dialect, "", true, 0), ascending);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(standardCodes(*m_db, m_dialect, "", false, 0), descending);
    // The key itself, as the program computes it and as the backend's own function does.
    QCOMPARE(naturalSortKey(QStringLiteral("ГОСТ 007-89 ")), QStringLiteral("гост 0017-00289"));
    for (const char* code : {"ГОСТ 007-89 ", "Р 52901-2007", "000", "ΣΊ 1.02", "x0010y"})
        QCOMPARE(m_db->execSqlScalar("SELECT veltara_natural_key(?)", {QString::fromUtf8(code)})
                     .toString(),
                 naturalSortKey(QString::fromUtf8(code)));
}

// Every sort column in both directions and a set of searches give the same rows in the same
// order on PostgreSQL as on SQLite: NULLs, ties, letter case and trailing blanks included.
void TestCatalogueDialect::sameRowsOnEveryBackend() {
    struct Box {
        const char* number;
        double length;
        QVariant volume;
        QVariant mass;
        QVariant grade;
    };
    const QVariant null;
    const Box boxes[] = {
        {"10", 300, 9.0, 12.0, "Т23"},  {"2", 250, null, 5.0, "т23"},
        {"1а", 300, 2.0, null, "П32 "}, {"1", 350, 10.5, 15.0, null},
        {"1А", 200, 2.0, 3.0, ""},      {"B", 100, null, null, "Т22"},
        {" 3 ", 300, 9.0, 12.0, "Т21"}, {"b", 100, 1.5, 9.0, "t22"},
        {"[x]", 120, 1.0, 1.0, "Ё"},    {"ёж", 130, 1.0, 1.0, "е"},
    };
    const auto fill = [&](DbConnection& db) {
        for (const Box& b : boxes)
            db.execSql("INSERT INTO Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm,"
                       "VolumeDm3,MaxWeightKg,BoardGrade) VALUES(1,?,?,1,1,?,?,?)",
                       {QString::fromUtf8(b.number), b.length, b.volume, b.mass, b.grade});
        insertStandard(db, "Р 52901-2007", "Картон гофрированный", 0);
        insertStandard(db, "р 10-1", "Бумага", 0);
        insertStandard(db, "7376-89", "ящики", 1);
        insertStandard(db, "34033-2016", "Ящики", 1);
    };
    fill(*m_db);

    DbConnection sqlite;
    const SqlDialect sqliteDialect(DbBackend::Sqlite);
    if (testBackend() != DbBackend::Sqlite) {
        sqlite.openSqlite(m_folder->file("data/reference.db"));
        runSchemaScript(sqlite, sqliteDialect);
        insertStandard(sqlite, "1111-2000", "Ящики", 1);
        fill(sqlite);
    }
    DbConnection& reference = testBackend() == DbBackend::Sqlite ? *m_db : sqlite;

    const QStringList sortColumns{"",           "Номер",      "Длина, мм", "Ширина, мм",
                                  "Высота, мм", "Объем, дм3", "Масса, кг", "Картон"};
    for (const QString& sort : sortColumns)
        for (const bool ascending : {true, false})
            for (const QString& search : {QString(), QStringLiteral("1"), QStringLiteral("Б"),
                                          QStringLiteral("[[]"), QStringLiteral("_")}) {
                const QString what = QStringLiteral("sort «%1» %2, search «%3»")
                                         .arg(sort, ascending ? "up" : "down", search);
                const QStringList got = boxNumbers(
                    *m_db, m_dialect, m_dialect.boxesOrderBy(sort, ascending), search, "Id");
                const QStringList expected =
                    boxNumbers(reference, sqliteDialect,
                               sqliteDialect.boxesOrderBy(sort, ascending), search, "Id");
                QVERIFY2(got == expected, qPrintable(what + ": " + got.join(',') + " instead of " +
                                                     expected.join(',')));
            }
    for (const bool ascending : {true, false})
        for (const int filter : {0, 1, 2})
            for (const QString& search :
                 {QString(), QStringLiteral("ЯЩИК"), QStringLiteral("р "), QStringLiteral("[7]")})
                QCOMPARE(standardCodes(*m_db, m_dialect, search, ascending, filter),
                         standardCodes(reference, sqliteDialect, search, ascending, filter));
    // What SQL Server gives for the number order (NULL numbers first, then by number, then text).
    QCOMPARE(boxNumbers(*m_db, m_dialect, m_dialect.boxesOrderBy({}, true)),
             (QStringList{"1а", "1А", "[x]", "B", "b", "ёж", "1", "2", " 3 ", "10"}));
    QCOMPARE(boxNumbers(*m_db, m_dialect, m_dialect.boxesOrderBy("Объем, дм3", true)),
             (QStringList{"2", "B", "[x]", "ёж", "b", "1а", "1А", "10", " 3 ", "1"}));
}

void TestCatalogueDialect::mergeMatchesAllFiveColumns() {
    const auto count = [&] { return m_db->execSqlScalar("SELECT COUNT(*) FROM Boxes").toInt(); };
    m_dialect.mergeBox(*m_db, 1, "5", 300, 200, 150, 9);
    m_dialect.mergeBox(*m_db, 1, "5", 300, 200, 150, 9);
    QCOMPARE(count(), 1);
    QVERIFY(!m_db->execSqlScalar("SELECT UpdatedAt FROM Boxes").isNull());
    m_dialect.mergeBox(*m_db, 1, "5", 300, 200, 151, 9.06);
    QCOMPARE(count(), 2);
    m_dialect.mergeBox(*m_db, 1, "5А", 1, 1, 1, 0);
    m_dialect.mergeBox(*m_db, 1, "5а", 1, 1, 1, 0.000001);
    m_dialect.mergeBox(*m_db, 1, "5а  ", 1, 1, 1, 0.000002);
    QCOMPARE(count(), 3); // the number compares without regard to case, as on SQL Server
    QCOMPARE(m_db->execSqlScalar("SELECT VolumeDm3 FROM Boxes WHERE LengthMm=1").toDouble(),
             0.000002);
}

void TestCatalogueDialect::sqlServerTexts() {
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

void TestCatalogueDialect::namedParameters() {
    const PositionalSql p =
        toPositionalSql("SELECT ':x', [a:b] FROM t WHERE a=:q OR b LIKE :LikeQ OR c=:q -- :no\n");
    QCOMPARE(p.text,
             QStringLiteral("SELECT ':x', [a:b] FROM t WHERE a=? OR b LIKE ? OR c=? -- :no\n"));
    QCOMPARE(p.names, (QStringList{"q", "likeq", "q"}));
    DbQuery q(m_db.get());
    q.setSql("SELECT :v + :v AS s, :t AS t, ':v' AS k, NULL AS n");
    q.setParam("v", 2);
    q.setParam("T", "x");
    q.open();
    QCOMPARE(q.fieldByName("s").asInteger(), 4);
    QCOMPARE(q.fieldByName("t").asString(), QStringLiteral("x"));
    QCOMPARE(q.fieldByName("k").asString(), QStringLiteral(":v"));
    QCOMPARE(q.fieldByName("n").asString(), QString());
    QCOMPARE(q.fieldByName("n").asFloat(), 0.0);
    QCOMPARE(q.fieldByName("n").asBoolean(), false);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.setParam("missing", 1));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.fieldByName("missing"));
}

// One statement over many rows (a pipeline on PostgreSQL, across several batches): the rows
// take effect in order, as one execSql each; a failing row fails the whole call with the server's
// message, the transaction rolls back, and the connection goes on.
void TestCatalogueDialect::execEachRunsRowsInOrder() {
    m_db->execSql("CREATE TABLE Pipeline (Id integer PRIMARY KEY, V integer NOT NULL)");
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 600; ++i)
        rows.push_back({i, i});
    rows.push_back({600, 0}); // each row sees the ones before it
    const QString upsert = "INSERT INTO Pipeline (Id, V) VALUES (?, ?) ON CONFLICT (Id) DO UPDATE "
                           "SET V = Pipeline.V + 1000";
    m_db->execEach(upsert, rows);
    QCOMPARE(m_db->execSqlScalar("SELECT COUNT(*) FROM Pipeline").toInt(), 600);
    QCOMPARE(m_db->execSqlScalar("SELECT V FROM Pipeline WHERE Id = 600").toInt(), 1600);

    std::vector<QVariantList> failing;
    for (int i = 601; i <= 900; ++i)
        failing.push_back({i, i});
    failing[280] = {700, QVariant()}; // NULL into a NOT NULL column, in the second batch
    {
        DbTransaction transaction(*m_db);
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, m_db->execEach("INSERT INTO Pipeline (Id, V) VALUES (?, ?)", failing));
    }
    QCOMPARE(m_db->execSqlScalar("SELECT COUNT(*) FROM Pipeline").toInt(), 600);
    m_db->execEach(upsert, {{601, 1}});
    QCOMPARE(m_db->execSqlScalar("SELECT COUNT(*) FROM Pipeline").toInt(), 601);
}

QTEST_GUILESS_MAIN(TestCatalogueDialect)
#include "tst_catalogue_dialect.moc"
