#include "base/errors.h"
#include "base/settings.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "db/seed_loader.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <QTest>

class TestSeedLoader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shippedSeedLoads();
    void filledCatalogueIsLeftAlone();
    void memberRules_data();
    void memberRules();
    void commaLocaleNumbers();
    void seedSqlWinsAndCountsStatements();
    void failingSeedSqlLineRollsBack();
    void failingStatementMidwayLeavesNothing();
    void badJson_data();
    void badJson();
    void emptyStandardsArrayLoadsAgainNextTime();
    void fileWithoutByteOrderMarkLoadsWhole();
    void seedFileAboveTheLimitIsRefusedUnread();
    void twoFirstStartsSeedOnce();

private:
    int count(const char* table);
    QString failureOf(const std::function<void()>& f);
    void ensure() { ensureSeedData(*m_db, SqlDialect(testBackend())); }
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<DbConnection> m_db;
};

void TestSeedLoader::init() {
    m_folder = std::make_unique<TempProgramFolder>();
    m_db = std::make_unique<DbConnection>();
    openCatalog(*m_db);
    runSchemaScript(*m_db, SqlDialect(testBackend()));
}

void TestSeedLoader::cleanup() {
    m_db.reset();
    m_folder.reset();
    QLocale::setDefault(QLocale::c());
}

int TestSeedLoader::count(const char* table) {
    return m_db->execSqlScalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

QString TestSeedLoader::failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.kind() + ": " + e.message();
    }
    return QStringLiteral("<no failure>");
}

void TestSeedLoader::shippedSeedLoads() {
    ensure();
    QCOMPARE(count("Standards"), 16);
    QCOMPARE(count("Boxes"), 7);
    const QStringList log = startupLogLines(*m_folder);
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[0], QStringLiteral("Проверка начальных данных"));
    QVERIFY(log[1].startsWith(QStringLiteral("JSON прочитан: ")));
    QCOMPARE(log[1],
             QStringLiteral("JSON прочитан: %1 символов")
                 .arg(QString::fromUtf8(readAll(sourcePath("data/seed.json")).mid(3)).size()));
    QCOMPARE(log[2], QStringLiteral("JSON разобран"));
    QCOMPARE(log[3], QStringLiteral("Стандартов в JSON: 16"));
    QCOMPARE(m_db->execSqlScalar("SELECT MaxWeightKg FROM Boxes WHERE BoxNumber='3'").toDouble(),
             7.5);
    QCOMPARE(
        m_db->execSqlScalar("SELECT IsDimensional FROM Standards WHERE Code='9142-2014'").toInt(),
        0);
}

void TestSeedLoader::filledCatalogueIsLeftAlone() {
    m_db->execSql("INSERT INTO Standards(Code,Title) VALUES('x','y')");
    ensure();
    QCOMPARE(count("Standards"), 1);
    QCOMPARE(startupLogLines(*m_folder), QStringList{"Проверка начальных данных"});
}

void TestSeedLoader::memberRules_data() {
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("is_dimensional string True")
        << QByteArray(R"("is_dimensional":"True")") << "IsDimensional" << QVariant(1);
    QTest::newRow("is_dimensional true")
        << QByteArray(R"("is_dimensional":true)") << "IsDimensional" << QVariant(1);
    QTest::newRow("is_dimensional number 1")
        << QByteArray(R"("is_dimensional":1)") << "IsDimensional" << QVariant(0);
    QTest::newRow("is_dimensional missing") << QByteArray() << "IsDimensional" << QVariant(0);
    QTest::newRow("title missing stores empty text")
        << QByteArray() << "Title" << QVariant(QString());
    QTest::newRow("title null stores empty text")
        << QByteArray(R"("title":null)") << "Title" << QVariant(QString());
    QTest::newRow("title number") << QByteArray(R"("title":12)") << "Title" << QVariant("12");
    QTest::newRow("title object") << QByteArray(R"("title":{"a":1})") << "Title"
                                  << QVariant(QString());
    QTest::newRow("notes false") << QByteArray(R"("notes":false)") << "Notes" << QVariant("false");
    QTest::newRow("member names match case")
        << QByteArray(R"("Title":"x")") << "Title" << QVariant(QString());
}

void TestSeedLoader::memberRules() {
    QFETCH(QByteArray, member);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    const QByteArray sep = member.isEmpty() ? "" : ",";
    m_folder->write("data/seed.json", R"({"standards":[{"code":"A")" + sep + member + "}]}");
    ensure();
    const QVariant v = m_db->execSqlScalar(QStringLiteral("SELECT %1 FROM Standards").arg(column));
    QVERIFY(!v.isNull()); // missing members store empty text or 0, never NULL
    QCOMPARE(v.toString(), stored.toString());
}

void TestSeedLoader::commaLocaleNumbers() {
    const QByteArray seed = R"({"standards":[{"code":"A","boxes":[
        {"number":"1","length":300.5},{"number":"2","length":"300.5"},{"number":"3"},
        {"number":"4","length":"300,5"},{"number":"5","length":true},{"number":"6","length":"x"}]}]})";
    const auto lengths = [&] {
        QStringList out;
        for (int n = 1; n <= 6; ++n)
            out << QString::number(
                m_db->execSqlScalar("SELECT LengthMm FROM Boxes WHERE BoxNumber=?",
                                    {QString::number(n)})
                    .toDouble());
        return out;
    };
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    m_folder->write("data/seed.json", seed);
    ensure();
    QCOMPARE(lengths(), (QStringList{"300.5", "300.5", "0", "300.5", "0", "0"}));

    m_db->execSql("DELETE FROM Boxes");
    m_db->execSql("DELETE FROM Standards");
    QLocale::setDefault(QLocale::c());
    ensure();
    QCOMPARE(lengths(), (QStringList{"300.5", "300.5", "0", "0", "0", "0"}));
}

void TestSeedLoader::seedSqlWinsAndCountsStatements() {
    m_folder->write(
        "data/seed.sql",
        "\xEF\xBB\xBF-- standards\r\nINSERT INTO Standards(Code,Title) VALUES('a','1');\r\n\r\n"
        "   \r\n  INSERT INTO Standards(Code,Title) VALUES('b','2');  \r\n"
        "   -- indented comment\nINSERT INTO Standards(Code,Title) VALUES('c','3')");
    ensure();
    QCOMPARE(count("Standards"), 3);
    QCOMPARE(startupLogLines(*m_folder),
             (QStringList{"Проверка начальных данных", "SQL-загрузка выполнена: 3 команд"}));
}

void TestSeedLoader::failingSeedSqlLineRollsBack() {
    m_folder->write(
        "data/seed.sql",
        "INSERT INTO Standards(Code,Title) VALUES('a','1');\nINSERT INTO Nowhere VALUES(1);\n");
    const QString failure = failureOf([&] { ensure(); });
    QVERIFY2(failure.startsWith("DatabaseError: ") &&
                 failure.contains("nowhere", Qt::CaseInsensitive),
             qPrintable(failure));
    QCOMPARE(count("Standards"), 0);
    QCOMPARE(startupLogLines(*m_folder), QStringList{"Проверка начальных данных"});
}

void TestSeedLoader::failingStatementMidwayLeavesNothing() {
    if (testBackend() == DbBackend::Sqlite) {
        m_db->execSql("CREATE TRIGGER boom BEFORE INSERT ON Boxes WHEN NEW.BoxNumber='boom' "
                      "BEGIN SELECT RAISE(ABORT,'refused by the catalogue'); END");
    } else {
        m_db->execSql("CREATE FUNCTION boom() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
                      "NEW.BoxNumber='boom' THEN RAISE EXCEPTION 'refused by the catalogue'; END "
                      "IF; RETURN NEW; END $$");
        m_db->execSql("CREATE TRIGGER boom BEFORE INSERT ON Boxes FOR EACH ROW EXECUTE FUNCTION "
                      "boom()");
    }
    m_folder->write("data/seed.json", R"({"standards":[
        {"code":"A","boxes":[{"number":"1","length":1}]},
        {"code":"B","boxes":[{"number":"2"},{"number":"boom"}]},
        {"code":"C"}]})");
    const QString failure = failureOf([&] { ensure(); });
    QVERIFY2(failure.startsWith("DatabaseError: ") && failure.endsWith("refused by the catalogue"),
             qPrintable(failure));
    QCOMPARE(count("Standards"), 0);
    QCOMPARE(count("Boxes"), 0);
    QVERIFY(!m_db->inTransaction());
    m_db->execSql(testBackend() == DbBackend::Sqlite ? "DROP TRIGGER boom"
                                                     : "DROP TRIGGER boom ON Boxes");
    ensure(); // the next start tries again
    QCOMPARE(count("Standards"), 3);
}

void TestSeedLoader::badJson_data() {
    QTest::addColumn<QByteArray>("seed");
    QTest::addColumn<QString>("failure");
    QTest::newRow("not json") << QByteArray("{\"standards\":[")
                              << "Exception: Не удалось разобрать data\\seed.json";
    QTest::newRow("two values") << QByteArray("{} {}")
                                << "Exception: Не удалось разобрать data\\seed.json";
    QTest::newRow("root is a number") << QByteArray("42") << "JsonTypeError";
    QTest::newRow("root is an array") << QByteArray("[]") << "JsonTypeError";
    QTest::newRow("no standards") << QByteArray(R"({"x":[]})")
                                  << "Exception: В data\\seed.json отсутствует массив standards";
    QTest::newRow("standards null") << QByteArray(R"({"standards":null})") << "JsonTypeError";
    QTest::newRow("standards object") << QByteArray(R"({"standards":{}})") << "JsonTypeError";
    QTest::newRow("element not an object")
        << QByteArray(R"({"standards":[{"code":"A"},1]})") << "JsonTypeError";
    QTest::newRow("boxes null") << QByteArray(R"({"standards":[{"code":"A","boxes":null}]})")
                                << "JsonTypeError";
    QTest::newRow("box not an object")
        << QByteArray(R"({"standards":[{"code":"A","boxes":[[]]}]})") << "JsonTypeError";
}

void TestSeedLoader::badJson() {
    QFETCH(QByteArray, seed);
    QFETCH(QString, failure);
    m_folder->write("data/seed.json", "\xEF\xBB\xBF" + seed);
    QVERIFY2(failureOf([&] { ensure(); }).startsWith(failure),
             qPrintable(failureOf([&] { ensure(); })));
    QCOMPARE(count("Standards"), 0);

    m_folder->remove("data/seed.json");
    QCOMPARE(failureOf([&] { ensure(); }), QStringLiteral("Exception: Не найден data\\seed.json"));
}

void TestSeedLoader::emptyStandardsArrayLoadsAgainNextTime() {
    m_folder->write("data/seed.json", R"({"standards":[]})");
    ensure();
    QCOMPARE(startupLogLines(*m_folder).last(), QStringLiteral("Стандартов в JSON: 0"));
    m_folder->write("data/seed.json", R"({"standards":[{"code":"A","boxes":[]},{"code":"B"}]})");
    ensure();
    QCOMPARE(count("Standards"), 2);
    QCOMPARE(count("Boxes"), 0);
}

void TestSeedLoader::fileWithoutByteOrderMarkLoadsWhole() {
    // Without the mark the first bytes are real content and must be kept.
    m_folder->write("data/seed.json", R"({"standards":[{"code":"A"}]})");
    ensure();
    QCOMPARE(count("Standards"), 1);
    QCOMPARE(startupLogLines(*m_folder)[1], QStringLiteral("JSON прочитан: 28 символов"));
}

void TestSeedLoader::seedFileAboveTheLimitIsRefusedUnread() {
    for (const char* name : {"data/seed.json", "data/seed.sql"}) {
        QFile file(m_folder->file(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(kSeedFileMaxBytes + 1)); // sparse: no memory and no disk to speak of
        file.close();
        QCOMPARE(failureOf([&] { ensure(); }),
                 QStringLiteral("FileError: Файл %1 слишком велик: 65 МиБ при пределе 64 МиБ")
                     .arg(QDir::toNativeSeparators(m_folder->file(name))));
        QCOMPARE(count("Standards"), 0);
    }
}

// Two programs started at the same moment on an empty catalogue seed it once: the check and
// the seed are one step no other program can come between.
void TestSeedLoader::twoFirstStartsSeedOnce() {
    cleanup(); // each round makes its own program folder and catalogue
    const int rounds = testBackend() == DbBackend::Sqlite ? 40 : 20;
    for (int round = 0; round < rounds; ++round) {
        TempProgramFolder folder;
        QProcess first, second;
        for (QProcess* p : {&first, &second}) {
            p->setProgram(QStringLiteral(FIRST_START_PATH));
            p->setArguments({folder.path()});
        }
        first.start();
        second.start();
        for (QProcess* p : {&first, &second}) {
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
        }
        DbConnection db;
        openCatalog(db);
        QCOMPARE(db.execSqlScalar("SELECT COUNT(*) FROM Standards").toInt(), 16);
        QCOMPARE(db.execSqlScalar("SELECT COUNT(*) FROM Boxes").toInt(), 7);
        QCOMPARE(db.execSqlScalar("SELECT COUNT(*) FROM BoardProfiles").toInt(), 5);
    }
}

QTEST_GUILESS_MAIN(TestSeedLoader)
#include "tst_seed_loader.moc"
