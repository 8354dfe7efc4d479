#include "base/errors.h"
#include "base/ini_file.h"
#include "base/settings.h"
#include "base/window_state.h"
#include "db/db_backend.h"
#include "db/sqlite_catalog_mark.h"
#include "load/strength_factors.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void longValueIsCut();
    void settingsDefaultsAndOverrides();
    void specialFilesAreRefusedUnopened();
};

void TestIniFile::read_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray ini = "[Tiverno]\r\nPath = C:\\Tools\\t.exe  \r\nCaption=\"  Quoted  \"\r\n"
                           "Arguments=\r\nSingle='x'\r\nHalf=\"x\r\n; comment=1\r\n"
                           "[brunsel]\nCAPTION=Other\nCaption=Second\n[Tiverno]\nExtra=ignored\n";
    QTest::newRow("value trimmed, backslashes kept") << ini << "Tiverno"
                                                     << "Path"
                                                     << R"(C:\Tools\t.exe)";
    QTest::newRow("double quotes stripped, inner blanks kept") << ini << "Tiverno"
                                                               << "Caption"
                                                               << "  Quoted  ";
    QTest::newRow("single quotes stripped") << ini << "Tiverno"
                                            << "Single"
                                            << "x";
    QTest::newRow("unpaired quote kept") << ini << "Tiverno"
                                         << "Half"
                                         << "\"x";
    QTest::newRow("present but empty") << ini << "Tiverno"
                                       << "Arguments"
                                       << "";
    QTest::newRow("missing key gives default") << ini << "Tiverno"
                                               << "Nope"
                                               << "<default>";
    QTest::newRow("section and key case") << ini << "BRUNSEL"
                                          << "caption"
                                          << "Other";
    QTest::newRow("first section of a name wins") << ini << "Tiverno"
                                                  << "Extra"
                                                  << "<default>";
    QTest::newRow("missing section") << ini << "Quellow"
                                     << "Path"
                                     << "<default>";
    QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF[A]\nCaption=Расчёт\n") << "A"
                                    << "Caption"
                                    << "Расчёт";
    QTest::newRow("utf-16 with bom")
        << QByteArray::fromRawData(reinterpret_cast<const char*>(u"\uFEFF[A]\r\nK=Я\r\n"), 22)
        << "A"
        << "K"
        << "Я";
    // "Раскрой" as Windows tools on a Russian system write it.
    QTest::newRow("windows-1251") << QByteArray("[A]\r\nCaption=\xD0\xE0\xF1\xEA\xF0\xEE\xE9\r\n")
                                  << "A"
                                  << "Caption"
                                  << "Раскрой";
    QTest::newRow("utf-8 value beside a windows-1251 comment")
        << QByteArray("; \xCA\xE0\xF2\xE0\xEB\xEE\xE3\n[A]\nPath=/home/иван/t\n") << "A"
        << "Path"
        << "/home/иван/t";
    QTest::newRow("CR line ends, windows-1251 comment, utf-8 value")
        << QByteArray("; \xCA\xE0\xF2\xE0\xEB\xEE\xE3\r[A]\rFile=data/Справ.db\r") << "A"
        << "File"
        << "data/Справ.db";
    QTest::newRow("value outside any section ignored") << QByteArray("K=1\n[A]\n") << "A"
                                                       << "K"
                                                       << "<default>";
}

void TestIniFile::read() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(IniFile::parse(file).readString(section, key, QStringLiteral("<default>")), expected);
}

void TestIniFile::longValueIsCut() {
    const QByteArray ini = "[A]\nK=" + QByteArray(3000, 'x') + "\n";
    QCOMPARE(IniFile::parse(ini).readString("A", "K", {}).size(), 2047);
}

void TestIniFile::settingsDefaultsAndOverrides() {
    TempProgramFolder folder(false);
    AppSettings s = loadSettings();
    QCOMPARE(s.databaseDriver, QStringLiteral("sqlite"));
    QCOMPARE(s.databaseFile, QStringLiteral("data/Veltara.db"));
    QCOMPARE(s.databaseServer, QStringLiteral(".\\MYSERVER"));
    QCOMPARE(s.odbcDriver, QStringLiteral("ODBC Driver 17 for SQL Server"));
    QCOMPARE(s.loginTimeoutSeconds, 5);
    QCOMPARE(s.catalogSearchHost, QStringLiteral("www.gostinfo.ru"));
    QCOMPARE(s.protectedViewerHost, QStringLiteral("protect.gost.ru"));
    QCOMPARE(backendOf(s), DbBackend::Sqlite);

    folder.write("settings.ini",
                 "[database]\ndriver=MSSQL\nLoginTimeout=abc\n[Catalog]\nSearchHost=example.org\n");
    s = loadSettings();
    QCOMPARE(backendOf(s), DbBackend::SqlServer);
    QCOMPARE(s.loginTimeoutSeconds, 5);
    QCOMPARE(s.catalogSearchHost, QStringLiteral("example.org"));
    // A timeout of days is taken as an hour (its milliseconds must fit the socket options).
    folder.write("settings.ini", "[Database]\nLoginTimeout=2147483\n");
    QCOMPARE(loadSettings().loginTimeoutSeconds, 3600);
}

// A named pipe with no writer (its open would wait for ever) and a link to a device without end, in
// place of the files the program reads at start: each is refused unopened, with a reason.
void TestIniFile::specialFilesAreRefusedUnopened() {
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString endless = dir.filePath("endless");
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), endless));
    for (const QString& path : {pipe, endless}) {
        QString error;
        IniFile::load(path, &error);
        QVERIFY2(error.endsWith(QStringLiteral("это не обычный файл")), qPrintable(error));
        QVERIFY(readWindowState(path).geometry.isEmpty());
        QVERIFY_THROWS_EXCEPTION(FileError, loadStrengthFactors(path));
        QVERIFY_THROWS_EXCEPTION(FileError, requireSqliteCatalogFile(path));
    }
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
