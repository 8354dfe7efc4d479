// The SQLite catalogue file: opened with SQLite's own library, marked as the program's own, and
// no other program's file changed; messages that name the file.
#include "base/errors.h"
#include "base/settings.h"
#include "box/board_profile.h"
#include "db/catalog_bootstrap.h"
#include "db/catalogue_watcher.h"
#include "db/db_connection.h"
#include "db/seed_loader.h"
#include "db/sqlite_catalog_mark.h"
#include "test_support.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"
#include "ui/standards_list_box.h"
#include "write_faults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {
// Makes a SQLite file with SQLite's own library, as another program would.
void makeSqliteFile(const QString& path, const QByteArray& sql) {
    sqlite3* db = nullptr;
    QVERIFY(sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    QVERIFY2(rc == SQLITE_OK, error);
    sqlite3_close(db);
}

// The catalogue's tables as every earlier version of the program made them.
const QByteArray kEarlierCatalogue = R"(
CREATE TABLE Standards (Id INTEGER PRIMARY KEY AUTOINCREMENT, Code TEXT NOT NULL DEFAULT '',
  Title TEXT NOT NULL DEFAULT '', Category TEXT, IsDimensional INTEGER NOT NULL DEFAULT 0,
  Status TEXT, SourceKind TEXT, SourceUrl TEXT, PdfPath TEXT, Notes TEXT, UpdatedAt TEXT);
CREATE TABLE Boxes (Id INTEGER PRIMARY KEY AUTOINCREMENT,
  StandardId INTEGER NOT NULL REFERENCES Standards(Id), BoxNumber TEXT NOT NULL DEFAULT '',
  LengthMm REAL NOT NULL DEFAULT 0, WidthMm REAL NOT NULL DEFAULT 0, HeightMm REAL NOT NULL DEFAULT 0,
  VolumeDm3 REAL, StandardAreaM2 REAL, MaxWeightKg REAL, BoardGrade TEXT, Notes TEXT, UpdatedAt TEXT);
CREATE INDEX IX_Boxes_Standard ON Boxes(StandardId);
INSERT INTO Standards(Code,Title,IsDimensional) VALUES('1111-2000','Мои ящики',1);
)";

QString failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.kind() + ": " + e.message();
    }
    return QStringLiteral("<no failure>");
}

qint64 pragma(DbConnection& db, const char* name) {
    return db.execSqlScalar(QStringLiteral("PRAGMA %1").arg(QLatin1String(name))).toLongLong();
}
} // namespace

class TestCatalogueFile : public QObject {
    Q_OBJECT
private slots:
    void newFileIsMarkedAndOpenedWithoutQtSql();
    void earlierCatalogueIsAdoptedAndKept();
    void writeCutOffByACrashIsRolledBack();
    void filesOfOtherProgramsAreRefusedUnchanged_data();
    void filesOfOtherProgramsAreRefusedUnchanged();
    void startUpNamesTheRefusedFile();
    void catalogueThatTakesNoWriteStillOpens_data();
    void catalogueThatTakesNoWriteStillOpens();
    void mistypedSettingOpensNothing_data();
    void mistypedSettingOpensNothing();
    void unreadableSettingsOpenNothing();
    void fileNameOfEitherCodePage_data();
    void fileNameOfEitherCodePage();
    void watchingTheFileKeepsTheWindowsLock();
};

void TestCatalogueFile::newFileIsMarkedAndOpenedWithoutQtSql() {
    TempProgramFolder folder;
    DbConnection db;
    openCatalog(db);
    QCOMPARE(pragma(db, "application_id"), kCatalogApplicationId);
    QCOMPARE(pragma(db, "user_version"), kCatalogFormatVersion);
    // The library the program linked, not one that a Qt SQL plugin brought along.
    QCOMPARE(db.execSqlScalar("SELECT sqlite_version()").toString(),
             QString::fromLatin1(sqlite3_libversion()));
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList{});
    // A second open of the marked file changes nothing and keeps it.
    db.close();
    openCatalog(db);
    QCOMPARE(pragma(db, "application_id"), kCatalogApplicationId);
}

void TestCatalogueFile::earlierCatalogueIsAdoptedAndKept() {
    // The first builds with board profiles made their table before they marked the file.
    const QByteArray withProfiles = kEarlierCatalogue + R"(
CREATE TABLE BoardProfiles (Flute TEXT NOT NULL PRIMARY KEY, SortOrder INTEGER NOT NULL DEFAULT 0,
  ThicknessMm REAL, Panel1AllowanceMm REAL, Panel2AllowanceMm REAL, Panel3AllowanceMm REAL,
  Panel4AllowanceMm REAL, EndAllowanceMm REAL, FlapAllowanceMm REAL, GlueFlapMm REAL, SlotMm REAL,
  Source TEXT);)";
    for (const QByteArray& earlier : {kEarlierCatalogue, withProfiles}) {
        TempProgramFolder folder;
        makeSqliteFile(folder.file("data/Veltara.db"), earlier);
        DbConnection db;
        openCatalog(db);
        QCOMPARE(pragma(db, "application_id"), kCatalogApplicationId);
        const SqlDialect dialect(DbBackend::Sqlite);
        runSchemaScript(db, dialect);
        ensureSeedData(db, dialect);
        QCOMPARE(db.execSqlScalar("SELECT COUNT(*) FROM Standards").toInt(), 1);
        QCOMPARE(db.execSqlScalar("SELECT Title FROM Standards").toString(),
                 QStringLiteral("Мои ящики"));
    }
}

// A write cut off by a crash leaves a journal beside the catalogue; the next start rolls it back
// and opens the catalogue as it was before that write.
void TestCatalogueFile::writeCutOffByACrashIsRolledBack() {
    TempProgramFolder folder;
    const QString file = folder.file("data/Veltara.db");
    const SqlDialect dialect(DbBackend::Sqlite);
    int boxes = 0;
    {
        DbConnection db;
        openCatalog(db);
        runSchemaScript(db, dialect);
        ensureSeedData(db, dialect);
        boxes = db.execSqlScalar("SELECT COUNT(*) FROM Boxes").toInt();
    }
    // A large write on a copy, with a cache so small that SQLite writes pages into the file
    // before the commit; the copy and its journal are taken in mid-write, as a crash leaves them.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath("copy.db");
    QVERIFY(QFile::copy(file, copy));
    sqlite3* writer = nullptr;
    QVERIFY(sqlite3_open(copy.toUtf8().constData(), &writer) == SQLITE_OK);
    const char* write = "PRAGMA cache_size=10; BEGIN;"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5000)"
                        " INSERT INTO Boxes(StandardId,BoxNumber,Notes) SELECT 1,'x'||i,"
                        " printf('%.200c','z') FROM n;";
    QVERIFY(sqlite3_exec(writer, write, nullptr, nullptr, nullptr) == SQLITE_OK);
    QVERIFY(QFile::exists(copy + "-journal"));
    QFile::remove(file);
    QVERIFY(QFile::copy(copy, file));
    QVERIFY(QFile::copy(copy + "-journal", file + "-journal"));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    DbConnection db;
    openCatalog(db);
    QCOMPARE(db.execSqlScalar("SELECT COUNT(*) FROM Boxes").toInt(), boxes);
    QCOMPARE(db.execSqlScalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    QVERIFY(!QFile::exists(file + "-journal"));
}

void TestCatalogueFile::filesOfOtherProgramsAreRefusedUnchanged_data() {
    QTest::addColumn<QByteArray>("sql");     // how the other program made its SQLite file
    QTest::addColumn<QByteArray>("content"); // or the bytes of a file that is no SQLite file
    QTest::addColumn<QString>("reason");
    QTest::newRow("tables of another program")
        << QByteArray("CREATE TABLE Notes(Text TEXT); INSERT INTO Notes VALUES('x');")
        << QByteArray() << "в нём таблицы другой программы (notes)";
    QTest::newRow("a Standards table of its own")
        << QByteArray("CREATE TABLE Standards(Name TEXT);") << QByteArray()
        << "в нём таблицы другой программы (standards)";
    QTest::newRow("our tables and one more")
        << kEarlierCatalogue + "CREATE TABLE Extra(x);" << QByteArray()
        << "в нём таблицы другой программы (boxes, extra, standards)";
    QTest::newRow("marked by another program")
        << QByteArray("PRAGMA application_id=42;") << QByteArray()
        << "файл помечен другой программой (application_id 42)";
    QTest::newRow("no database at all")
        << QByteArray() << QByteArray("Это текст, а не база данных.\n").repeated(200)
        << "file is not a database";
}

void TestCatalogueFile::filesOfOtherProgramsAreRefusedUnchanged() {
    QFETCH(QByteArray, sql);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    TempProgramFolder folder;
    const QString file = folder.file("data/Veltara.db");
    if (content.isEmpty())
        makeSqliteFile(file, sql);
    else
        folder.write("data/Veltara.db", content);
    const QByteArray before = readAll(file);
    const QStringList filesBefore = QDir(folder.file("data")).entryList(QDir::Files);

    DbConnection db;
    const QString failure = failureOf([&] { openCatalog(db); });
    QVERIFY2(failure.contains(QStringLiteral("«%1»").arg(QDir::toNativeSeparators(file))),
             qPrintable(failure));
    QVERIFY2(failure.contains(reason), qPrintable(failure));
    QCOMPARE(readAll(file), before);
    QCOMPARE(QDir(folder.file("data")).entryList(QDir::Files), filesBefore);
}

void TestCatalogueFile::startUpNamesTheRefusedFile() {
    TempProgramFolder folder;
    const QString file = folder.file("data/Veltara.db");
    makeSqliteFile(file, "CREATE TABLE Standards(Name TEXT);");
    const QByteArray before = readAll(file);
    QStringList messages;
    Dialogs::hooks().message = [&](const QString& icon, const QString& text) {
        messages << icon + ": " + text;
    };
    TStandardsMainForm::s_apiPort = 0;
    {
        TStandardsMainForm form(nullptr, QStringList{});
        QCOMPARE(form.FList->count(), 0);
    }
    Dialogs::hooks() = {};
    const QString expected =
        QStringLiteral("Файл «%1» не является справочником Veltara: в нём таблицы другой программы "
                       "(standards). Файл не изменён; укажите в settings.ini (File=) другой файл")
            .arg(QDir::toNativeSeparators(file));
    QCOMPARE(messages, QStringList{"error: Не удалось открыть справочник:\r\n" + expected});
    QCOMPARE(startupLogLines(folder).mid(3, 1), QStringList{"ОШИБКА: Exception: " + expected});
    QCOMPARE(readAll(file), before);
}

void TestCatalogueFile::catalogueThatTakesNoWriteStillOpens_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("withoutProfiles");
    QTest::newRow("another program is writing") << false << false;
    QTest::newRow("read-only file system") << true << false;
    // An earlier version's catalogue has no board profiles: they serve unsaved.
    QTest::newRow("another program is writing, no profiles") << false << true;
    QTest::newRow("read-only file system, no profiles") << true << true;
}

// A catalogue that is complete needs no write to open: neither a read-only one nor one another
// program holds the write lock on (a long import) stops the start.
void TestCatalogueFile::catalogueThatTakesNoWriteStillOpens() {
    QFETCH(bool, readOnly);
    QFETCH(bool, withoutProfiles);
    TempProgramFolder folder;
    SmallTmpfs disk(QString(), 8192);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString file = disk.file("Veltara.db");
    folder.write("settings.ini", "[Database]\nFile=" + file.toUtf8() + "\n");
    TStandardsMainForm::s_apiPort = 0;
    QStringList messages;
    Dialogs::hooks().message = [&](const QString& icon, const QString& text) {
        messages << icon + ": " + text;
    };
    int standards = 0;
    {
        TStandardsMainForm first(nullptr, QStringList{});
        standards = first.FList->count();
    }
    QVERIFY(standards > 0);
    if (withoutProfiles) {
        DbConnection db;
        openCatalog(db);
        db.execSql("DELETE FROM BoardProfiles");
    }
    sqlite3* other = nullptr;
    if (readOnly) {
        QVERIFY(disk.makeReadOnly());
    } else {
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    {
        TStandardsMainForm form(nullptr, QStringList{});
        QCOMPARE(form.FList->count(), standards);
        QCOMPARE(form.BlankSnapshot().profiles.size(), defaultBoardProfiles().size());
    }
    if (other) {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    Dialogs::hooks() = {};
    QCOMPARE(messages, QStringList{});
    QCOMPARE(startupLogLines(folder).last(), QStringLiteral("Главное окно подготовлено"));
}

// A mistyped Driver= or Port= is named, and nothing is opened in its place: no catalogue of its
// own, and no other server's database on the default port.
void TestCatalogueFile::mistypedSettingOpensNothing_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("named");
    QTest::newRow("driver") << QByteArray("[Database]\nDriver=postgress\n")
                            << "неизвестный драйвер базы данных Driver=«postgress»";
    QTest::newRow("port with a comment")
        << QByteArray("[Database]\nDriver=postgres\nHost=/nonexistent\nPort=5433 ; основной\n")
        << "неверный порт PostgreSQL Port=«5433 ; основной»: нужно целое число от 1 до 65535";
    QTest::newRow("port out of range")
        << QByteArray("[Database]\nDriver=postgres\nHost=/nonexistent\nPort=70000\n")
        << "Port=«70000»";
    QTest::newRow("port zero") << QByteArray("[Database]\nDriver=postgres\nPort=0\n") << "Port=«0»";
}

void TestCatalogueFile::mistypedSettingOpensNothing() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, named);
    TempProgramFolder folder;
    folder.write("settings.ini", ini);
    DbConnection db;
    const QString failure = failureOf([&] { openCatalog(db); });
    QVERIFY2(failure.contains(named), qPrintable(failure));
    QVERIFY(!db.connected());
    QVERIFY(!QFile::exists(folder.file("data/Veltara.db")));
}

// A settings.ini that is there but cannot be read names a server as likely as not: the defaults
// would put the work into a catalogue of this computer's own.
void TestCatalogueFile::unreadableSettingsOpenNothing() {
    TempProgramFolder folder;
    folder.remove("settings.ini");
    QVERIFY(QDir(folder.path()).mkdir("settings.ini"));
    DbConnection db;
    const QString failure = failureOf([&] { openCatalog(db); });
    QVERIFY2(failure.contains("Не удалось прочитать " + folder.file("settings.ini") +
                              ": это папка, а не файл"),
             qPrintable(failure));
    QVERIFY(!db.connected());
    QVERIFY(!QFile::exists(folder.file("data/Veltara.db")));
}

// A settings.ini brought from Windows is in its code page; a comment of that code page next to a
// UTF-8 name leaves the name as it is.
void TestCatalogueFile::fileNameOfEitherCodePage_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("name in Windows-1251")
        << QByteArray("[Database]\r\nFile=data/\xD1\xEF\xF0\xE0\xE2.db\r\n");
    QTest::newRow("UTF-8 name, Windows-1251 comment")
        << QByteArray("; \xCA\xE0\xF2\xE0\xEB\xEE\xE3\r\n[Database]\r\nFile=data/"
                      "\xD0\xA1\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2.db\r\n");
}

void TestCatalogueFile::fileNameOfEitherCodePage() {
    QFETCH(QByteArray, ini);
    TempProgramFolder folder;
    folder.write("settings.ini", ini);
    DbConnection db;
    openCatalog(db);
    QVERIFY(QFile::exists(folder.file(QStringLiteral("data/Справ.db"))));
}

// The watcher reads the file's change counter every second while the window may be inside its
// import's transaction. Closing a descriptor of the file would drop every POSIX lock the process
// holds on it: another program (here Python's sqlite3) could then write at the same time.
void TestCatalogueFile::watchingTheFileKeepsTheWindowsLock() {
    TempProgramFolder folder;
    DbConnection db;
    openCatalog(db);
    runSchemaScript(db, SqlDialect(DbBackend::Sqlite));
    CatalogueWatcher watcher(&db);
    DbTransaction importing(db);
    db.execSql("INSERT INTO Standards(Code,Title,IsDimensional) VALUES('1-1','x',1)");
    watcher.pollSqlite();
    watcher.takeSqliteChangesAsSeen();
    QProcess other;
    other.start("/usr/bin/python3",
                {"-c",
                 "import sqlite3, sys\n"
                 "c = sqlite3.connect(sys.argv[1], timeout=0, isolation_level=None)\n"
                 "try:\n"
                 "    c.execute('BEGIN IMMEDIATE')\n"
                 "    print('wrote')\n"
                 "except sqlite3.OperationalError as e:\n"
                 "    print(e)\n",
                 db.sqliteFile()});
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(other.readAllStandardOutput()).trimmed(),
             QStringLiteral("database is locked"));
}

QTEST_MAIN(TestCatalogueFile)
#include "tst_catalogue_file.moc"
