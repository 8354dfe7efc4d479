// `veltara --import-boxes=<file> --standard=<code>`: the real program started in a program folder
// of its own, with no display to open a window on, importing real workbooks.
#include "base/settings.h"
#include "box/board_profile.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "db/sql_dialect.h"
#include "test_support.h"
#include "tst_import_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};
} // namespace

class TestImportCommand : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void importsAndPrintsTheResult();
    void failuresChangeNothing_data();
    void failuresChangeNothing();
    void waitForAnotherDesktopIsSaid();

private:
    Run run(const QStringList& arguments);
    // Boxes of ГОСТ 16535-95 as "number|L|B|H", in the catalogue the program made.
    QStringList boxes();

    std::unique_ptr<TempProgramFolder> m_folder;
    QTemporaryDir m_work; // the working folder: workbooks are given relative to it
};

void TestImportCommand::init() {
    m_folder = std::make_unique<TempProgramFolder>();
    // The program folder is the executable's own: a copy of the program goes into the test's.
    const QString program = m_folder->file(QStringLiteral("veltara"));
    QVERIFY(QFile::copy(QStringLiteral(VELTARA_EXECUTABLE), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
}

void TestImportCommand::cleanup() {
    m_folder.reset();
}

Run TestImportCommand::run(const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(m_work.path());
    // No display to open a window on: a program that tried would fail to start.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.start(m_folder->file(QStringLiteral("veltara")), arguments);
    Run r;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

QStringList TestImportCommand::boxes() {
    DbConnection db;
    connectCatalog(db, loadSettings());
    const DbRows rows = db.select(
        "SELECT BoxNumber,LengthMm,WidthMm,HeightMm FROM Boxes WHERE StandardId=(SELECT Id FROM "
        "Standards WHERE Code='16535-95') ORDER BY Id");
    QStringList out;
    for (int r = 0; r < rows.rows; ++r)
        out << QStringList{rows.value(r, 0).toString(), rows.value(r, 1).toString(),
                           rows.value(r, 2).toString(), rows.value(r, 3).toString()}
                   .join(u'|');
    return out;
}

void TestImportCommand::importsAndPrintsTheResult() {
    // A new catalogue is made and seeded as a start makes it; the start-up log of the last start
    // is left as it was.
    const QByteArray log = "\xEF\xBB\xBFЗапуск\r\n";
    m_folder->write(QStringLiteral("startup.log"), log);
    QVERIFY(
        writeXlsx(m_work.filePath(QStringLiteral("boxes.xlsx")), {{"N", "L, мм", "B, мм", "H, мм"},
                                                                  {"Т-1", 300.0, 200.0, 150.0},
                                                                  {2.5, "310,5", 210.0, 160.0}}));
    Run r =
        run({QStringLiteral("--import-boxes=boxes.xlsx"), QStringLiteral("--standard=16535-95")});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QStringLiteral("Импортировано строк: 2\nДобавлено: 2, обновлено: 0\n"
                                   "Книга «boxes.xlsx», лист «Лист1»\n"));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readAll(m_folder->file(QStringLiteral("startup.log"))), log);
    const QStringList after = boxes();
    QCOMPARE(after.size(), 7 + 2); // the seeded boxes and the two imported
    QCOMPARE(after.mid(7), (QStringList{"Т-1|300|200|150", "2.5|310.5|210|160"}));
    {
        // As complete as the window makes it: the window's first start need not write.
        DbConnection db;
        connectCatalog(db, loadSettings());
        QCOMPARE(db.select("SELECT COUNT(*) FROM BoardProfiles").value(0, 0).toInt(),
                 int(defaultBoardProfiles().size()));
    }

    // Again, as the list names the standard: both rows renew what they added.
    r = run(
        {QStringLiteral("--standard=ГОСТ 16535-95"), QStringLiteral("--import-boxes=boxes.xlsx")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(
        r.out.startsWith(QStringLiteral("Импортировано строк: 2\nДобавлено: 0, обновлено: 2\n")),
        qPrintable(r.out));
    QCOMPARE(boxes(), after);
}

void TestImportCommand::failuresChangeNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const auto book = [](const char* name) {
        return QStringLiteral("--import-boxes=%1").arg(QString::fromUtf8(name));
    };
    QTest::newRow("no such standard") << QStringList{book("good.xlsx"), "--standard=0000-00"}
                                      << "Стандарт «0000-00» не найден в справочнике.";
    QTest::newRow("no such standard, as the list shows it")
        << QStringList{book("good.xlsx"), "--standard=ГОСТ 16535-96"}
        << "Стандарт «ГОСТ 16535-96» не найден в справочнике.";
    QTest::newRow("a document standard")
        << QStringList{book("good.xlsx"), "--standard=7376-89"}
        << "Стандарт «7376-89» — не размерный: размеры ящиков импортируются только в "
           "размерный ГОСТ.";
    QTest::newRow("no standard given")
        << QStringList{book("good.xlsx")} << "Укажите код размерного ГОСТа: --standard=<код>.";
    QTest::newRow("no workbook given") << QStringList{"--import-boxes", "--standard=16535-95"}
                                       << "Укажите книгу Excel: --import-boxes=<файл>.";
    // Nothing on the command line is dropped unseen: the import would be reported as done.
    const QString oneOfEach =
        ": импорт принимает один --import-boxes=<файл> и один --standard=<код>.";
    QTest::newRow("a second workbook")
        << QStringList{book("good.xlsx"), "--standard=16535-95", book("text.xlsx")}
        << "Неизвестный или повторный параметр «--import-boxes=text.xlsx»" + oneOfEach;
    QTest::newRow("a switch of another program")
        << QStringList{book("good.xlsx"), "--dry-run", "--standard=16535-95"}
        << "Неизвестный или повторный параметр «--dry-run»" + oneOfEach;
    QTest::newRow("not a workbook")
        << QStringList{book("text.xlsx"), "--standard=16535-95"}
        << "Не удалось прочитать книгу Excel «text.xlsx»: файл не является книгой Excel (.xlsx "
           "или .xls)"; // a closing bracket takes no full stop
    QTest::newRow("a bad row after good ones")
        << QStringList{book("bad.xlsx"), "--standard=16535-95"}
        << "Ошибка размеров в строке 3\nШирина 0: размер должен быть больше нуля\nКнига "
           "«bad.xlsx», "
           "лист «Лист1».";
}

void TestImportCommand::failuresChangeNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QVERIFY(writeXlsx(m_work.filePath(QStringLiteral("good.xlsx")),
                      {{"Номер", "Длина", "Ширина", "Высота"}, {"1", 1.0, 1.0, 1.0}}));
    QVERIFY(writeXlsx(
        m_work.filePath(QStringLiteral("bad.xlsx")),
        {{"Номер", "Длина", "Ширина", "Высота"}, {"Х-1", 1.0, 1.0, 1.0}, {"Х-2", 1.0, 0.0, 1.0}}));
    QFile text(m_work.filePath(QStringLiteral("text.xlsx")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Номер;Длина\n");
    text.close();
    // The catalogue exists already, so what the failed import leaves can be compared.
    QCOMPARE(
        run({QStringLiteral("--import-boxes=good.xlsx"), QStringLiteral("--standard=16535-95")})
            .exitCode,
        0);
    const QStringList before = boxes();
    const Run r = run(arguments);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, message + u'\n');
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(boxes(), before);
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("startup.log"))));
}

// On a shared catalogue another desktop's import into the same standard holds this one back:
// a script's log says so at once instead of a silence of minutes, and the import follows.
void TestImportCommand::waitForAnotherDesktopIsSaid() {
    if (testBackend() != DbBackend::Postgres)
        QSKIP("only a PostgreSQL catalogue is shared by desktops");
    QVERIFY(writeXlsx(m_work.filePath(QStringLiteral("boxes.xlsx")),
                      {{"N", "L", "B", "H"}, {"Т-1", 300.0, 200.0, 150.0}}));
    QCOMPARE(
        run({QStringLiteral("--import-boxes=boxes.xlsx"), QStringLiteral("--standard=16535-95")})
            .exitCode,
        0);
    DbConnection other;
    connectCatalog(other, loadSettings());
    const SqlDialect dialect(DbBackend::Postgres);
    const int standardId =
        other.execSqlScalar(QStringLiteral("SELECT Id FROM Standards WHERE Code='16535-95'"))
            .toInt();
    QProcess process;
    {
        DbTransaction importing(other);
        dialect.beginBoxMerge(other, standardId, {});
        process.setWorkingDirectory(m_work.path());
        process.start(
            m_folder->file(QStringLiteral("veltara")),
            {QStringLiteral("--import-boxes=boxes.xlsx"), QStringLiteral("--standard=16535-95")});
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += QString::fromUtf8(process.readAllStandardError())).contains("Ожидание"), 20000);
        QCOMPARE(err, QStringLiteral("Ожидание: в этот ГОСТ сейчас импортирует другое рабочее "
                                     "место…\n"));
    }
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_import_command.moc"
