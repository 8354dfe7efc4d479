// Start-up and shut-down order as the start-up log records it.
#include "app/entry.h"
#include "base/errors.h"
#include "base/startup_log.h"
#include "db/db_backend.h"
#include "db/db_connection.h"
#include "db/sql_dialect.h"
#include "handoff/json_api_server.h"
#include "test_support.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"
#include "ui/standards_list_box.h"
#include "write_faults.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {
const QByteArray kBom = "\xEF\xBB\xBF";
// The texts that name the server the tests run on.
const BackendTexts kServer = backendTexts(testBackend());
const QString kSchema = SqlDialect(testBackend()).schemaScriptName().replace(u'/', u'\\');

QByteArray logBytes(const QStringList& lines) {
    QByteArray bytes = kBom;
    for (const QString& l : lines)
        bytes += l.toUtf8() + "\r\n";
    return bytes;
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartSeedsThenCleanStartLogsExactly();
    void pickerStartsWithoutSplashIntegrationsOrApi_data();
    void pickerStartsWithoutSplashIntegrationsOrApi();
    void missingSchemaScript();
    void apiPortTaken();
    void deletedLogIsRecreatedWithoutMark();
    void unwritableProgramFolderEndsStartUp();
    void apiServesTheWindowsSelectedBox();
    void lockedCatalogueFailsThenNextStartWorks();
    void sqlServerStartNamesTheServerProduct();

private:
    QStringList m_messages;
};

void TestStartup::init() {
    TStandardsMainForm::s_apiPort = 0;
    m_messages.clear();
    Dialogs::hooks().message = [this](const QString& icon, const QString& text) {
        m_messages << icon + ": " + text;
    };
}

void TestStartup::cleanup() {
    Dialogs::hooks() = {};
}

void TestStartup::firstStartSeedsThenCleanStartLogsExactly() {
    TempProgramFolder folder;
    startMainWindow({}, 0).reset();
    const QStringList first = startupLogLines(folder);
    QCOMPARE(first.mid(0, 4), (QStringList{"Начало запуска", "Интерфейс создан",
                                           kServer.connectingLine, "Проверка начальных данных"}));
    QVERIFY(first[4].startsWith("JSON прочитан: "));
    QCOMPARE(first.mid(5),
             (QStringList{"JSON разобран", "Стандартов в JSON: 16", kServer.connectedLine,
                          "Главное окно подготовлено",
                          "Главная форма создана, завершается заставка", "Заставка закрыта"}));

    // A second start on the filled catalogue leaves only its own lines, byte for byte.
    auto form = startMainWindow({}, 0);
    QCOMPARE(
        readAll(folder.file("startup.log")),
        logBytes({"Начало запуска", "Интерфейс создан", kServer.connectingLine,
                  "Проверка начальных данных", kServer.connectedLine, "Главное окно подготовлено",
                  "Главная форма создана, завершается заставка", "Заставка закрыта"}));
    QVERIFY(m_messages.isEmpty());
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("Veltara"));
    QVERIFY(form->FApiState->text().startsWith("JSON API: http://127.0.0.1:"));
}

void TestStartup::pickerStartsWithoutSplashIntegrationsOrApi_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("pickerMode");
    QTest::newRow("picker") << QStringList{"--select-box-json=out.json"} << true;
    QTest::newRow("bare switch: normal start without splash")
        << QStringList{"--select-box-json"} << false;
}

void TestStartup::pickerStartsWithoutSplashIntegrationsOrApi() {
    QFETCH(QStringList, args);
    QFETCH(bool, pickerMode);
    TempProgramFolder folder;
    auto form = startMainWindow(args, 0);
    const QStringList log = startupLogLines(folder);
    QCOMPARE(log.last(), QStringLiteral("Главное окно подготовлено"));
    QCOMPARE(form->FPickerMode, pickerMode);
    QCOMPARE(bool(form->FHttp), !pickerMode);
    QCOMPARE(form->FIntegrations.isEmpty(), pickerMode);
    QCOMPARE(form->FFilter, pickerMode ? QStringLiteral("1") : QStringLiteral("0"));
    if (pickerMode) {
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltara — выбор ящика"));
        QCOMPARE(form->FApiState->text(), QStringLiteral("Режим выбора для внешней программы"));
    }
}

void TestStartup::missingSchemaScript() {
    TempProgramFolder folder;
    folder.remove(SqlDialect(testBackend()).schemaScriptName());
    auto form = startMainWindow({}, 0);
    QCOMPARE(startupLogLines(folder),
             (QStringList{"Начало запуска", "Интерфейс создан", kServer.connectingLine,
                          "ОШИБКА: Exception: Не найден " + kSchema,
                          "Главная форма создана, завершается заставка", "Заставка закрыта"}));
    QCOMPARE(m_messages,
             QStringList{"error: Не удалось открыть справочник:\r\nНе найден " + kSchema});
    QVERIFY(form->isVisible());
    QCOMPARE(form->FList->count(), 0);
    QCOMPARE(form->FTitle->text(), QStringLiteral("Veltara"));
    QCOMPARE(form->FSubtitle->text(), kServer.subtitle);
    QCOMPARE(form->FApiState->text(), QStringLiteral("JSON API запускается…"));
    QVERIFY(!form->FHttp);

    // Controls that need the catalogue fail as actions of their own, never crash.
    QTest::mouseClick(form->BDimensional, Qt::LeftButton);
    QCOMPARE(form->FList->count(), 0);
}

void TestStartup::apiPortTaken() {
    TempProgramFolder folder;
    QTcpServer occupant;
    QVERIFY(occupant.listen(QHostAddress::LocalHost));
    TStandardsMainForm::s_apiPort = occupant.serverPort();
    TStandardsMainForm form(nullptr, QStringList{});
    const QStringList log = startupLogLines(folder);
    QVERIFY2(log.last().startsWith("ОШИБКА: HttpServerError: "), qPrintable(log.last()));
    QVERIFY(!log.contains("Главное окно подготовлено"));
    // The label says the API is off, and the message says in Russian what failed and why.
    QCOMPARE(form.FApiState->text(), QStringLiteral("JSON API не запущен"));
    QVERIFY(form.FList->count() > 0); // the list was loaded before the API failed
    QCOMPARE(m_messages.size(), 1);
    const QString reason =
        QStringLiteral("JSON API не может принимать запросы на порту %1 (127.0.0.1): порт занят "
                       "другой программой, например уже запущенной копией Veltara")
            .arg(occupant.serverPort());
    QCOMPARE(m_messages[0], "error: Не удалось открыть справочник:\r\n" + reason);
    QCOMPARE(log.last(), "ОШИБКА: HttpServerError: " + reason);
}

void TestStartup::deletedLogIsRecreatedWithoutMark() {
    TempProgramFolder folder;
    TStandardsMainForm form(nullptr, QStringList{});
    folder.remove("startup.log");
    // A PDF that cannot be shown writes a line of its own later on.
    folder.write("data/pdfs/broken.pdf", "not a pdf");
    form.FCurrentPdfPath = "data/pdfs/broken.pdf";
    form.ShowPdf();
    const QByteArray bytes = readAll(folder.file("startup.log"));
    QVERIFY(!bytes.startsWith(kBom));
    QVERIFY(bytes.startsWith("PDF preview QtPdf: "));
    QVERIFY(bytes.endsWith("\r\n"));
}

void TestStartup::unwritableProgramFolderEndsStartUp() {
    TempProgramFolder folder;
    QDir().mkpath(folder.file("startup.log")); // a folder where the log file should be
    QVERIFY_THROWS_EXCEPTION(std::exception, startMainWindow({}, 0));
    // A full disk: the log's lines are not silently lost.
    QDir(folder.path()).rmdir("startup.log");
    const FileSizeLimit full(4);
    QVERIFY_THROWS_EXCEPTION(FileError, StartupLog::begin(QStringLiteral("Начало запуска")));
}

namespace {
// One GET over a plain socket: status line and body.
QPair<QByteArray, QByteArray> httpGet(quint16 port, const QByteArray& path) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(5000))
        answer += socket.readAll();
    const qsizetype split = answer.indexOf("\r\n\r\n");
    return {answer.left(answer.indexOf("\r\n")), split < 0 ? QByteArray() : answer.mid(split + 4)};
}
} // namespace

void TestStartup::apiServesTheWindowsSelectedBox() {
    TempProgramFolder folder;
    folder.write("data/seed.json",
                 R"({"standards":[{"code":"1111-2000","is_dimensional":true,"boxes":[
        {"number":"5","length":300,"width":200,"height":150}]},{"code":"2","is_dimensional":false}]})");
    auto form = std::make_unique<TStandardsMainForm>(nullptr, QStringList{});
    const quint16 port = form->FHttp->port();
    QCOMPARE(form->FApiState->text(), QStringLiteral("JSON API: http://127.0.0.1:%1").arg(port));
    QCOMPARE(httpGet(port, "/api/health").second,
             testBackend() == DbBackend::Sqlite
                 ? QByteArray(R"({"status":"ok","database":"SQLite"})")
                 : QByteArray(R"({"status":"ok","database":"PostgreSQL"})"));
    const auto [status, body] = httpGet(port, "/api/selected-box");
    QCOMPARE(status, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(body.size(), 858);
    QCOMPARE(body, form->SelectedJson());

    // A document standard leaves the last box in place.
    form->FList->setCurrentRow(3);
    form->ShowSelectedStandard();
    QCOMPARE(form->FTitle->text(), QStringLiteral("ГОСТ 2"));
    QCOMPARE(httpGet(port, "/api/selected-box").second.size(), 858);

    // Closing the window with a client half-way through a request stops the server first.
    QTcpSocket stalled;
    stalled.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(stalled.waitForConnected(5000));
    stalled.write("GET /api/selected-box HTTP/1.1\r\nHost: x\r\n");
    stalled.flush();
    form.reset();
    QTcpSocket after;
    after.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!after.waitForConnected(1000));
}

void TestStartup::lockedCatalogueFailsThenNextStartWorks() {
    if (testBackend() != DbBackend::Sqlite)
        QSKIP("a lock on the SQLite file");
    TempProgramFolder folder;
    TStandardsMainForm(nullptr, QStringList{}).close(); // creates and fills the catalogue
    {
        DbConnection other; // another program holds the catalogue
        other.openSqlite(folder.file("data/Veltara.db"));
        other.execSql("BEGIN EXCLUSIVE");
        TStandardsMainForm form(nullptr, QStringList{});
        const QString message = QStringLiteral("Справочник «%1» занят другой программой: database "
                                               "is locked")
                                    .arg(QDir::toNativeSeparators(folder.file("data/Veltara.db")));
        QCOMPARE(startupLogLines(folder).mid(3),
                 (QStringList{"ОШИБКА: DatabaseError: " + message}));
        QCOMPARE(m_messages, QStringList{"error: Не удалось открыть справочник:\r\n" + message});
        QCOMPARE(form.FList->count(), 0);
        other.execSql("ROLLBACK");
    }
    TStandardsMainForm form(nullptr, QStringList{});
    QVERIFY(form.FList->count() > 0);
    QCOMPARE(startupLogLines(folder).last(), QStringLiteral("Главное окно подготовлено"));
}

void TestStartup::sqlServerStartNamesTheServerProduct() {
    TempProgramFolder folder;
    // No SQL Server answers here: the connect fails, and the texts name the product in use.
    folder.write("settings.ini",
                 "[Database]\nDriver=mssql\nODBCDriver=No Such Driver\nLoginTimeout=1\n");
    TStandardsMainForm form(nullptr, QStringList{});
    const QStringList log = startupLogLines(folder);
    QCOMPARE(log.mid(0, 3),
             (QStringList{"Начало запуска", "Интерфейс создан", "Подключение к MSSQL"}));
    QCOMPARE(log.size(), 4);
    QVERIFY2(log[3].startsWith("ОШИБКА: DatabaseError: "), qPrintable(log[3]));
    QCOMPARE(form.FSubtitle->text(), QStringLiteral("MSSQL • типоразмеры • FEFCO 0201 • PDF"));
    QCOMPARE(m_messages.size(), 1);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
