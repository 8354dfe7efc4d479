// What only a catalogue on a server does: several desktops on it see each other's changes at
// once, and a server that goes away gives a clear message without freezing the window, and is
// used again when it is back. Runs against the test server of make test, and a second server of
// its own that it stops and starts.
#include "base/errors.h"
#include "box/box_blank.h"
#include "box/selected_box_json.h"
#include "browser_fixture.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "db/db_query.h"
#include "db/seed_loader.h"
#include "db/shared_pdfs.h"
#include "db/sql_dialect.h"
#include "documents/pdf_store.h"
#include "import/box_import.h"
#include "tst_import_support.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QtEndian>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// A hang guard, far above the login timeout of 2 s the tests set; not a speed target.
constexpr qint64 kNoHangMs = 15000;

void serverScript(const QString& action, const QString& folder) {
    QProcess p;
    p.start(qEnvironmentVariable("VELTARA_PG_SCRIPT"), {action, folder});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
}

QByteArray settingsFor(const QString& host, int port, const QString& database) {
    return QStringLiteral("[Database]\nDriver=postgres\nHost=%1\nPort=%2\nDatabase=%3\n"
                          "User=veltara_test\nSslMode=disable\nLoginTimeout=2\n")
        .arg(host)
        .arg(port)
        .arg(database)
        .toUtf8();
}
} // namespace

class TestPostgres : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void anotherDesktopsImportShowsWithinASecond();
    void anotherDesktopsPdfShowsWithinASecond();
    void serverGoneThenBack();
    void lostSessionComesBackByItself();
    void hungServerHoldsTheWindowNoLongerThanTheLoginTimeout();
    void failedReadsLeaveTheWindowNamingWhatItShows_data();
    void failedReadsLeaveTheWindowNamingWhatItShows();
    void largeAnswerOverASlowLinkArrives();
    void dumpRestoresIntoAFreshDatabase();
    void textWithACharacterZeroIsRefusedNotCut();
    void serverThatNeverAnswersIsGivenUpAfterTheLoginTimeout();
    void databaseOfAnotherEncodingIsRefused();
    void missingPasswordSaysWhereItGoes();
    void startDuringAnotherDesktopsImport();
    void membersOfTheOwnerRoleShareTheCatalogue();
};

void TestPostgres::initTestCase() {
    if (testBackend() != DbBackend::Postgres)
        QFAIL("VELTARA_TEST_POSTGRES names no PostgreSQL server: make test starts one");
}

// Desktop A imports into the standard desktop B shows, sorted and searched, with a current box
// other than the first: B shows the new rows within a second and keeps all of that.
void TestPostgres::anotherDesktopsImportShowsWithinASecond() {
    BrowserFixture b;
    b.clickRow(b.rowOf("▦ ГОСТ 1111-2000"));
    b.clickTitle("Длина, мм");
    b.clickTitle("Длина, мм"); // descending
    BrowserFixture::type(b.form->FBoxSearch, "1");
    QCOMPARE(b.gridColumn("Номер"), (QStringList{"10", "1", "1а"}));
    b.form->FGrid->setCurrentIndex(b.form->FGrid->model()->index(1, 1));
    QCOMPARE(b.form->CurrentBox().number, QStringLiteral("1"));

    TStandardsMainForm a(nullptr, QStringList{});
    a.FList->setCurrentRow(b.rowOf("▦ ГОСТ 1111-2000"));
    a.ShowSelectedStandard();
    const QString book = b.folder.file("more.xlsx");
    QVERIFY(writeXlsx(book, {{"Номер", "Длина", "Ширина", "Высота"},
                             {"11", 500, 300, 200},
                             {"1", 350, 250, 120},
                             {"31", 100, 100, 100}}));
    // Every box B announces while it refreshes: the selected-box document must never show
    // another row in between.
    QStringList announced;
    QObject::connect(b.form->FBoxesQuery, &DbQuery::dataChanged, b.form.get(),
                     [&] { announced << b.form->CurrentBox().number; });
    Dialogs::hooks().openFileName = [&](const QString&) { return book; };
    QTest::mouseClick(a.BImport, Qt::LeftButton);
    QVERIFY(!b.messages.isEmpty());
    QVERIFY2(b.messages.last().startsWith("information: Импортировано строк: 3\n"),
             qPrintable(b.messages.last()));

    QTRY_COMPARE_WITH_TIMEOUT(b.gridColumn("Номер"), (QStringList{"11", "10", "1", "1а", "31"}),
                              1000);
    QCOMPARE(b.form->CurrentBox().number, QStringLiteral("1"));
    QVERIFY(!announced.isEmpty());
    QCOMPARE(announced.filter(QRegularExpression("^(?!1$)")), QStringList{});
    QCOMPARE(b.form->FGrid->currentIndex().row(), 2);
    QCOMPARE(b.form->FBoxSearch->text(), QStringLiteral("1"));
    QCOMPARE(b.form->FBoxSortField, QStringLiteral("Длина, мм"));
    QVERIFY(!b.form->FBoxSortAscending);
    // A's own change is not sent back to it as another's, and a standard B does not show is
    // read afresh when B opens it.
    QCOMPARE(a.FBoxesQuery->recordCount(), 7);
    // B's fit search (and its JSON API) finds the new boxes too.
    const auto fitFinds = [&](const QString& number) {
        const auto boxes = b.form->FLoadSnapshot.get().boxes;
        return boxes && std::any_of(boxes->begin(), boxes->end(),
                                    [&](const CatalogBox& c) { return c.number == number; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(fitFinds(QStringLiteral("31")), 2000);
}

void TestPostgres::anotherDesktopsPdfShowsWithinASecond() {
    BrowserFixture b;
    b.clickRow(b.rowOf("PDF ГОСТ 9142-2014"));
    QVERIFY(b.form->FDocumentHint->isVisible());
    QVERIFY(!b.form->FPdfPreview);

    TStandardsMainForm a(nullptr, QStringList{});
    a.FList->setCurrentRow(b.rowOf("PDF ГОСТ 9142-2014"));
    a.ShowSelectedStandard();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(200, 400, QStringLiteral("Ящики"));
    }
    // Every byte value travels as it is (after the end of the PDF, where readers ignore it).
    for (int byte = 0; byte < 256; ++byte)
        buffer.buffer().append(char(byte));
    b.folder.write("chosen.pdf", buffer.data());
    Dialogs::hooks().openFileName = [&](const QString&) { return b.folder.file("chosen.pdf"); };
    // While B attaches a PDF to the same standard, A is told so at once and changes nothing.
    {
        DbTransaction attaching(*b.form->FConnection);
        b.form->FDialect->lockForPdfAttach(*b.form->FConnection, a.FCurrentStandardId);
        QTest::mouseClick(a.BPdf, Qt::LeftButton);
        QVERIFY(!a.FPdfPreview && a.FCurrentPdfPath.isEmpty());
        QCOMPARE(b.messages.size(), 1);
        QVERIFY2(b.messages[0].contains("сейчас прикрепляет PDF другое рабочее место"),
                 qPrintable(b.messages[0]));
        QVERIFY(!QFile::exists(resolveStoredPdfPath(storedPdfPath(a.FCurrentStandardId))));
        b.messages.clear();
    }
    QTest::mouseClick(a.BPdf, Qt::LeftButton);
    QVERIFY(a.FPdfPreview);

    QTRY_VERIFY_WITH_TIMEOUT(b.form->FPdfPreview != nullptr, 1000);
    QVERIFY(!b.form->FDocumentHint->isVisible());
    QVERIFY(b.form->FCurrentPdfPath.endsWith(".pdf"));

    // The PDF travels with the catalogue, not with A's folder: a desktop whose copy is missing,
    // or is another file, gets A's bytes when it shows the standard.
    const QString copy = resolveStoredPdfPath(b.form->FCurrentPdfPath);
    for (const QByteArray& local : {QByteArray(), QByteArray("%PDF-1.4 another desktop's")}) {
        QFile::remove(copy);
        if (!local.isEmpty()) {
            QFile other(copy);
            QVERIFY(other.open(QIODevice::WriteOnly) && other.write(local) == local.size());
        }
        b.clickRow(b.rowOf("▦ ГОСТ 1111-2000"));
        b.clickRow(b.rowOf("PDF ГОСТ 9142-2014"));
        QCOMPARE(readAll(copy), buffer.data());
        QVERIFY(b.form->FPdfPreview);
    }
    QCOMPARE(b.messages, QStringList{});

    // A path that another desktop set to a file outside the store is never written to.
    const QString elsewhere = b.folder.file("elsewhere.txt");
    b.folder.write("elsewhere.txt", "mine");
    a.FConnection->execSql(QStringLiteral("UPDATE Standards SET PdfPath=? WHERE Code=?"),
                           {elsewhere, QStringLiteral("9142-2014")});
    b.clickRow(b.rowOf("▦ ГОСТ 1111-2000"));
    b.clickRow(b.rowOf("PDF ГОСТ 9142-2014"));
    QCOMPARE(b.form->FCurrentPdfPath, elsewhere);
    QCOMPARE(readAll(elsewhere), QByteArray("mine"));
}

// The server stops while the window is open: the next action says so at once and the window
// goes on; when the server is back, the next action works without a restart.
void TestPostgres::serverGoneThenBack() {
    const QString server =
        QStringLiteral("/tmp/veltara-pg-gone-%1").arg(QCoreApplication::applicationPid());
    serverScript("start", server);
    // A failed check returns early: the server is stopped and its folder removed all the same.
    const auto stopServer = qScopeGuard([&] { serverScript("stop", server); });
    {
        BrowserFixture b;
        b.folder.write("settings.ini", settingsFor(server, 5432, "postgres"));
        b.form.reset();
        b.form = std::make_unique<TStandardsMainForm>(nullptr, QStringList{});
        QCOMPARE(b.form->FList->count(), 7);

        serverScript("pause", server);
        QElapsedTimer timer;
        timer.start();
        BrowserFixture::type(b.form->FSearch, "я");
        QVERIFY(timer.elapsed() < kNoHangMs);
        QCOMPARE(b.messages.size(), 1);
        QVERIFY2(b.messages[0].startsWith("error: Нет связи с сервером PostgreSQL «" + server),
                 qPrintable(b.messages[0]));
        QCOMPARE(b.form->FList->count(), 0);

        serverScript("resume", server);
        b.form->FSearch->clear();
        QCOMPARE(b.messages.size(), 1);
        QCOMPARE(b.form->FList->count(), 7);
        b.clickRow(b.rowOf("▦ ГОСТ 1111-2000"));
        QCOMPARE(b.gridColumn("Номер").size(), 5);

        // A server lost in the middle of an import: the import fails as a whole and says so.
        Worksheet sheet;
        const QStringList header{"Номер", "Длина", "Ширина", "Высота"};
        for (int c = 0; c < header.size(); ++c)
            sheet.setCell(1, c + 1, CellValue::fromText(header[c]));
        for (int r = 2; r <= 2001; ++r)
            for (int c = 1; c <= 4; ++c)
                sheet.setCell(r, c, CellValue::fromNumber(r));
        try {
            importBoxes(*b.form->FConnection, *b.form->FDialect, b.form->FCurrentStandardId, sheet,
                        [&](int done, int) {
                            if (done >= 1000 && done < 1300)
                                serverScript("pause", server);
                        });
            QFAIL("the import went on without its server");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("прервалась, изменения не сохранены"),
                     qPrintable(e.message()));
        }
        serverScript("resume", server);
        b.form->LoadBoxes();
        QCOMPARE(b.gridColumn("Номер").size(), 5);
    }
}

// The server ends the window's session (a restart, a cut in the network): with no action of the
// user the window connects again and reads afresh what it shows, boxes announced to no one too.
void TestPostgres::lostSessionComesBackByItself() {
    BrowserFixture b;
    b.clickRow(b.rowOf("▦ ГОСТ 1111-2000"));
    const int before = b.gridColumn("Номер").size();
    const quint64 session = b.form->FConnection->sessionNumber();
    b.messages.clear();
    // Nothing of the window runs between these two statements: its timers wait for the test.
    DbConnection other;
    openCatalog(other);
    other.execSql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                  "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    other.execSql("INSERT INTO Boxes (StandardId, BoxNumber, LengthMm, WidthMm, HeightMm) "
                  "VALUES (?, '77', 100, 100, 100)",
                  {b.form->FCurrentStandardId});
    QTRY_VERIFY_WITH_TIMEOUT(b.form->FConnection->sessionNumber() != session, kNoHangMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.gridColumn("Номер").size(), before + 1, 5000);
    QVERIFY(b.gridColumn("Номер").contains("77"));

    // So is a PDF another desktop attached to the standard shown meanwhile.
    b.clickRow(b.rowOf("PDF ГОСТ 9142-2014"));
    QVERIFY(b.form->FCurrentPdfPath.isEmpty());
    const quint64 second = b.form->FConnection->sessionNumber();
    const QString attached = b.folder.file("attached elsewhere.pdf");
    {
        QPdfWriter writer(attached);
        QPainter painter(&writer);
        painter.drawText(200, 400, QStringLiteral("Ящики"));
    }
    other.execSql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                  "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    other.execSql("UPDATE Standards SET PdfPath = ? WHERE Code = '9142-2014'", {attached});
    QTRY_VERIFY_WITH_TIMEOUT(b.form->FConnection->sessionNumber() != second, kNoHangMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.form->FCurrentPdfPath, attached, 5000);
    QTRY_VERIFY(b.form->FPdfPreview);
    // A session that comes back with nothing changed leaves the reader where it was.
    // (Marked: a reader made anew could take the old one's address.)
    b.form->FPdfPreview->widget()->setProperty("reading", true);
    const quint64 third = b.form->FConnection->sessionNumber();
    other.execSql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                  "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    QTRY_VERIFY_WITH_TIMEOUT(b.form->FConnection->sessionNumber() != third, kNoHangMs);
    QTest::qWait(200);
    QVERIFY(b.form->FPdfPreview && b.form->FPdfPreview->widget()->property("reading").toBool());

    // A PDF replaced meanwhile keeps the path (every attach stores the standard's own file): it
    // shows by the catalogue's copy differing from this desktop's.
    const int id = b.form->FCurrentStandardId;
    const QString store = storedPdfPath(id);
    const auto share = [&](const QString& text) {
        const QString file = b.folder.file("shared.pdf");
        {
            QPdfWriter writer(file);
            QPainter painter(&writer);
            painter.drawText(200, 400, text);
        }
        DbTransaction attaching(other);
        SharedPdfs().store(other, SqlDialect(DbBackend::Postgres), id, file);
        other.execSql("UPDATE Standards SET PdfPath = ? WHERE Id = ?", {store, id});
        attaching.commit();
        return readAll(file);
    };
    share(QStringLiteral("Первая редакция"));
    b.clickRow(b.rowOf("▦ ГОСТ 1111-2000"));
    b.clickRow(b.rowOf("PDF ГОСТ 9142-2014"));
    QTRY_VERIFY(b.form->FPdfPreview);
    b.form->FPdfPreview->widget()->setProperty("reading", true);
    const quint64 fourth = b.form->FConnection->sessionNumber();
    other.execSql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                  "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    const QByteArray corrected = share(QStringLiteral("Исправленная редакция"));
    QTRY_VERIFY_WITH_TIMEOUT(b.form->FConnection->sessionNumber() != fourth, kNoHangMs);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(resolveStoredPdfPath(store)), corrected, 5000);
    QTRY_VERIFY(b.form->FPdfPreview &&
                !b.form->FPdfPreview->widget()->property("reading").toBool());
    QCOMPARE(b.messages, QStringList{});
}

// The server process of the window's session stops answering (stopped, swamped) while its socket
// stays open: a read gives up after the login timeout with a message, and the window goes on;
// once the server answers again, the next action works.
void TestPostgres::hungServerHoldsTheWindowNoLongerThanTheLoginTimeout() {
    BrowserFixture b;
    b.folder.write("settings.ini", b.folder.databaseSettings() + "LoginTimeout=2\n");
    b.form.reset();
    b.form = std::make_unique<TStandardsMainForm>(nullptr, QStringList{});
    QCOMPARE(b.form->FList->count(), 7);
    DbConnection other;
    openCatalog(other);
    const QString pid = other
                            .execSqlScalar("SELECT pid FROM pg_stat_activity WHERE datname = "
                                           "current_database() AND pid <> pg_backend_pid()")
                            .toString();
    QVERIFY(!pid.isEmpty());
    QCOMPARE(QProcess::execute("kill", {"-STOP", pid}), 0);
    // Let go on whatever happens below, or stopping the test server would wait for it in vain.
    auto resume = qScopeGuard([&] { QProcess::execute("kill", {"-CONT", pid}); });
    b.messages.clear();
    QElapsedTimer timer;
    timer.start();
    BrowserFixture::type(b.form->FSearch, "я");
    const qint64 held = timer.elapsed();
    resume.dismiss();
    QCOMPARE(QProcess::execute("kill", {"-CONT", pid}), 0);
    QVERIFY2(held < 6000, qPrintable(QString::number(held)));
    QCOMPARE(b.messages.size(), 1);
    QVERIFY2(b.messages[0].contains("не ответил за 2 с"), qPrintable(b.messages[0]));
    b.form->FSearch->clear();
    QCOMPARE(b.messages.size(), 1);
    QCOMPARE(b.form->FList->count(), 7);

    // Inside a transaction (an import, an attached PDF) too: the work is given up and said lost,
    // and the connection serves again afterwards.
    DbConnection writer;
    openCatalog(writer);
    {
        DbTransaction transaction(writer);
        writer.execSql("UPDATE Standards SET Title = Title");
        const QString own = writer.execSqlScalar("SELECT pg_backend_pid()").toString();
        QCOMPARE(QProcess::execute("kill", {"-STOP", own}), 0);
        timer.restart();
        QString message;
        try {
            writer.execSql("UPDATE Standards SET Title = Title");
        } catch (const DatabaseError& e) {
            message = e.message();
        }
        const qint64 heldInTransaction = timer.elapsed();
        QCOMPARE(QProcess::execute("kill", {"-CONT", own}), 0);
        QVERIFY2(heldInTransaction < 6000, qPrintable(QString::number(heldInTransaction)));
        QVERIFY2(message.contains("прервалась, изменения не сохранены: сервер не ответил за 2 с"),
                 qPrintable(message));
    }
    QVERIFY(writer.execSqlScalar("SELECT COUNT(*) FROM Standards").toInt() > 0);

    // A value larger than the socket takes (a shared PDF) sent to a server that stopped taking
    // it: sending waits no longer than an answer would.
    {
        DbTransaction transaction(writer);
        const QString own = writer.execSqlScalar("SELECT pg_backend_pid()").toString();
        writer.execSql("SELECT length(?)", {QByteArray("prepared before the server stops")});
        QCOMPARE(QProcess::execute("kill", {"-STOP", own}), 0);
        auto resumeOwn = qScopeGuard([&] { QProcess::execute("kill", {"-CONT", own}); });
        timer.restart();
        QString message;
        try {
            writer.execSql("SELECT length(?)", {QByteArray(32 << 20, 'x')});
        } catch (const DatabaseError& e) {
            message = e.message();
        }
        QVERIFY2(timer.elapsed() < 6000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(message.contains("прервалась, изменения не сохранены: сервер не ответил за 2 с"),
                 qPrintable(message));
    }
    QVERIFY(writer.execSqlScalar("SELECT COUNT(*) FROM Standards").toInt() > 0);

    // The same for the rows an import sends in a pipeline: here they wait for a row another
    // session holds, and the server says nothing meanwhile.
    const QVariant first = writer.execSqlScalar("SELECT MIN(Id) FROM Standards");
    const QVariant last = writer.execSqlScalar("SELECT MAX(Id) FROM Standards");
    {
        DbTransaction holder(other);
        other.execSql("UPDATE Standards SET Title = Title WHERE Id = ?", {last});
        DbTransaction transaction(writer);
        std::vector<QVariantList> rows(300, QVariantList{last});
        rows.front() = {first};
        timer.restart();
        QString message;
        try {
            writer.execEach("UPDATE Standards SET Title = Title WHERE Id = ?", rows);
        } catch (const DatabaseError& e) {
            message = e.message();
        }
        QVERIFY2(timer.elapsed() < 6000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(message.contains("прервалась, изменения не сохранены: сервер не ответил за 2 с"),
                 qPrintable(message));
    }
    QVERIFY(writer.execSqlScalar("SELECT COUNT(*) FROM Standards").toInt() > 0);
}

// Reads that fail while the server hangs leave the window consistent: a grid that could not be
// read hands on no box, and a standard that could not be read does not become the current one
// under the title of another, so nothing (an import, a PDF, a tool) lands on a standard not shown.
void TestPostgres::failedReadsLeaveTheWindowNamingWhatItShows_data() {
    QTest::addColumn<bool>("searchFirst");
    QTest::newRow("box search, then another standard") << true;
    QTest::newRow("another standard only") << false;
}

void TestPostgres::failedReadsLeaveTheWindowNamingWhatItShows() {
    QFETCH(bool, searchFirst);
    const QStringList picker{QStringLiteral("--select-box-json=picked.json")};
    BrowserFixture b(picker);
    b.folder.write("settings.ini", b.folder.databaseSettings() + "LoginTimeout=2\n");
    b.form.reset();
    b.form = std::make_unique<TStandardsMainForm>(nullptr, picker);
    b.clickRow(b.rowOf("▦ ГОСТ 1111-2000"));
    const int shown = b.form->FCurrentStandardId;
    QVERIFY(b.form->SelectedJson() != kEmptySelectedJson);
    QVERIFY(b.form->BSelectBox->isEnabled());
    // Another session holds the tables: the window's reads give up after the login timeout.
    DbConnection other;
    openCatalog(other);
    {
        DbTransaction hold(other);
        other.execSql("LOCK TABLE standards, boxes IN ACCESS EXCLUSIVE MODE");
        b.messages.clear();
        if (searchFirst) {
            BrowserFixture::type(b.form->FBoxSearch, "1");
            QCOMPARE(b.messages.size(), 1);
            QCOMPARE(b.form->SelectedJson(), kEmptySelectedJson);
            QVERIFY(!b.form->BSelectBox->isEnabled());
            QCOMPARE(b.form->FBlank->text(), QStringLiteral("Выберите ящик"));
        }
        b.clickRow(b.rowOf("▦ ГОСТ 2222-2001"));
        QCOMPARE(b.messages.size(), searchFirst ? 2 : 1);
        QVERIFY(!b.form->BSelectBox->isEnabled());
    }
    QCOMPARE(b.form->FCurrentStandardId, shown);
    QCOMPARE(b.form->FList->currentRow(), b.rowOf("▦ ГОСТ 1111-2000"));
    QCOMPARE(b.form->FTitle->text(), QStringLiteral("ГОСТ 1111-2000"));
    // Once the server answers, the grid is read again by itself (the session that gave up was
    // dropped, and the new one reads what the window shows) and hands on the box it shows.
    QTRY_VERIFY_WITH_TIMEOUT(b.gridColumn("Номер").contains(QStringLiteral("1")), kNoHangMs);
    QVERIFY(b.form->SelectedJson().contains(
        QByteArrayLiteral(R"("gost":"\u0413\u041E\u0421\u0422 1111-2000")")));
    QVERIFY(b.form->BSelectBox->isEnabled());
}

// Over a slow link a large answer (a shared PDF) takes longer than the login timeout to arrive:
// the limit is on the server's silence, so the answer arrives instead of the link being dropped.
void TestPostgres::largeAnswerOverASlowLinkArrives() {
    QProcess link;
    link.start(QStringLiteral("/usr/bin/python3"),
               {sourcePath(QStringLiteral("tests/postgres/slow_link.py")),
                testPostgresFolder() + QStringLiteral("/.s.PGSQL.5432")});
    QVERIFY(link.waitForReadyRead(10000));
    PostgresParams p = testServer(QStringLiteral("postgres"));
    p.host = QStringLiteral("127.0.0.1");
    p.port = link.readLine().trimmed().toInt();
    p.loginTimeoutSeconds = 1;
    {
        DbConnection db;
        db.openPostgres(p);
        QElapsedTimer timer;
        timer.start();
        // 3 MB at about 1 MB/s.
        QCOMPARE(db.execSqlScalar("SELECT repeat('x', 3000000)").toString().size(), 3000000);
        QVERIFY2(timer.elapsed() > 1000, "the link was not slow: the test shows nothing");
    }
    link.kill();
    link.waitForFinished();
}

// A dump of the catalogue restores whole into a fresh database: the restore runs with an empty
// search_path and computes the generated columns again through the catalogue's functions. A
// catalogue whose functions were made without naming their schema has them brought up to date.
void TestPostgres::dumpRestoresIntoAFreshDatabase() {
    BrowserFixture b;
    const QString source = b.folder.databaseName();
    const QString target = source + QStringLiteral("_restored");
    onTestServer(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                "LC_COLLATE 'C' LC_CTYPE 'C'")
                     .arg(target));
    const auto dropTarget = qScopeGuard(
        [&] { onTestServer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(target)); });
    QProcess restore;
    restore.start(
        QStringLiteral("/bin/bash"),
        {QStringLiteral("-c"),
         QStringLiteral("set -o pipefail; bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V "
                        "| tail -1); \"$bin/pg_dump\" -h \"$1\" -U veltara_test \"$2\" "
                        "| \"$bin/psql\" -q -X -v ON_ERROR_STOP=1 -h \"$1\" -U "
                        "veltara_test \"$3\" >/dev/null"),
         QStringLiteral("restore"), testPostgresFolder(), source, target});
    QVERIFY(restore.waitForFinished(120000));
    QVERIFY2(restore.exitCode() == 0, restore.readAllStandardError().constData());

    {
        DbConnection restored;
        restored.openPostgres(testServer(target));
        const QString count = QStringLiteral(
            "SELECT (SELECT count(*) FROM Standards WHERE CodeKey IS NOT NULL) || '/' || "
            "(SELECT count(*) FROM Boxes WHERE BoxNumberFold IS NOT NULL)");
        DbConnection original;
        openCatalog(original);
        QCOMPARE(restored.execSqlScalar(count).toString(), QStringLiteral("5/7"));
        QCOMPARE(original.execSqlScalar(count).toString(), QStringLiteral("5/7"));

        // Functions as an earlier schema made them, without their schema: the next start's
        // script replaces them, and the catalogue still sorts and searches alike.
        restored.execSql(QStringLiteral(
            "CREATE OR REPLACE FUNCTION veltara_fold(t text) RETURNS text LANGUAGE sql IMMUTABLE "
            "STRICT PARALLEL SAFE AS $f$ SELECT lower(t COLLATE veltara_fold_icu) COLLATE \"C\" "
            "$f$"));
        runSchemaScript(restored, SqlDialect(DbBackend::Postgres));
        QVERIFY(restored
                    .execSqlScalar(QStringLiteral("SELECT prosrc FROM pg_proc WHERE oid = "
                                                  "'veltara_fold(text)'::regprocedure"))
                    .toString()
                    .contains(QStringLiteral("public.veltara_fold_icu")));
        QCOMPARE(restored.execSqlScalar(QStringLiteral("SELECT veltara_fold('ГОСТ Ё')")).toString(),
                 QStringLiteral("гост ё"));
    }
}

// PostgreSQL's text cannot hold the character 0 and libpq would cut the value there ("1\0 2" stored
// as "1", so an import would renew box 1): such a text is refused with the reason.
void TestPostgres::textWithACharacterZeroIsRefusedNotCut() {
    BrowserFixture b;
    DbConnection db;
    openCatalog(db);
    const QString cut = QStringLiteral("1") + QChar(0) + QStringLiteral(" 2");
    try {
        db.execSqlScalar(QStringLiteral("SELECT ?::text"), {cut});
        QFAIL("the text went through");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("символ с кодом 0")), qPrintable(e.message()));
    }
    QCOMPARE(db.execSqlScalar(QStringLiteral("SELECT ?::text"), {QStringLiteral("1 2")}).toString(),
             QStringLiteral("1 2"));

    // In an import (its rows sent in a pipeline) the refusal ends the import whole, and the
    // connection leaves the pipeline: the next import and reads run at once.
    const int standard =
        db.execSqlScalar(QStringLiteral("SELECT Id FROM Standards WHERE Code = '2222-2001'"))
            .toInt();
    const auto sheetOf = [](const QStringList& numbers) {
        Worksheet sheet;
        const QStringList header{"Номер", "Длина", "Ширина", "Высота"};
        for (int c = 0; c < header.size(); ++c)
            sheet.setCell(1, c + 1, CellValue::fromText(header[c]));
        for (int r = 0; r < numbers.size(); ++r) {
            sheet.setCell(r + 2, 1, CellValue::fromText(numbers[r]));
            for (int c = 2; c <= 4; ++c)
                sheet.setCell(r + 2, c, CellValue::fromNumber(100 + r));
        }
        return sheet;
    };
    const SqlDialect dialect(DbBackend::Postgres);
    try {
        importBoxes(db, dialect, standard, sheetOf({"10", cut, "12"}));
        QFAIL("the import went through");
    } catch (const Exception& e) {
        QVERIFY2(e.message().contains(QStringLiteral("символ с кодом 0")), qPrintable(e.message()));
    }
    QCOMPARE(importBoxes(db, dialect, standard, sheetOf({"10", "11", "12"})).added, 3);
    QCOMPARE(db.execSqlScalar(QStringLiteral("SELECT count(*) FROM Boxes WHERE StandardId = ?"),
                              {standard})
                 .toInt(),
             5);
}

// A server that takes the connection but never answers (a machine that hangs) holds the start
// no longer than the login timeout.
void TestPostgres::serverThatNeverAnswersIsGivenUpAfterTheLoginTimeout() {
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    BrowserFixture b; // its window opens on the test server; the next start uses the silent one
    b.folder.write("settings.ini", settingsFor("127.0.0.1", silent.serverPort(), "veltara"));
    b.messages.clear();
    QElapsedTimer timer;
    timer.start();
    TStandardsMainForm form(nullptr, QStringList{});
    QVERIFY(timer.elapsed() < kNoHangMs);
    QCOMPARE(b.messages.size(), 1);
    QVERIFY2(b.messages[0].contains("Нет связи с сервером PostgreSQL «127.0.0.1:"),
             qPrintable(b.messages[0]));
    QCOMPARE(startupLogLines(b.folder).mid(2, 1), QStringList{"Подключение к PostgreSQL"});
    QCOMPARE(form.FSubtitle->text(), QStringLiteral("PostgreSQL • типоразмеры • FEFCO 0201 • PDF"));
}

void TestPostgres::databaseOfAnotherEncodingIsRefused() {
    TempProgramFolder folder;
    const QString name = folder.databaseName() + "_ascii";
    onTestServer(
        QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'SQL_ASCII'").arg(name));
    folder.write("settings.ini", settingsFor(testPostgresFolder(), 5432, name));
    DbConnection db;
    try {
        openCatalog(db);
        QFAIL("a SQL_ASCII database was opened");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.message().contains("кодировке SQL_ASCII"), qPrintable(e.message()));
    }
    onTestServer(QStringLiteral("DROP DATABASE %1").arg(name));
}

// The server asks for a password and the desktop has none (no ~/.pgpass, no PGPASSWORD): the
// message says where it goes rather than that there is no connection. A stand-in server of a few
// lines asks, as one with password authentication in pg_hba.conf does.
void TestPostgres::missingPasswordSaysWhereItGoes() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    const auto closeListener = qScopeGuard([&] { ::close(listener); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::listen(listener, 4), 0);
    QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::thread server([listener] {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0)
            return;
        // Requests for SSL or GSS encryption are declined; the startup message is answered with
        // AuthenticationCleartextPassword.
        for (;;) {
            uchar head[8];
            if (::recv(c, head, sizeof head, MSG_WAITALL) != sizeof head)
                break;
            const quint32 size = qFromBigEndian<quint32>(head);
            const quint32 code = qFromBigEndian<quint32>(head + 4);
            if (code == 80877103 || code == 80877104) {
                ::send(c, "N", 1, MSG_NOSIGNAL);
                continue;
            }
            std::vector<char> rest(size > 8 ? size - 8 : 0);
            if (!rest.empty())
                ::recv(c, rest.data(), rest.size(), MSG_WAITALL);
            const char ask[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
            ::send(c, ask, sizeof ask, MSG_NOSIGNAL);
            char sink[256];
            while (::recv(c, sink, sizeof sink, 0) > 0) {
            }
            break;
        }
        ::close(c);
    });
    const auto joinServer = qScopeGuard([&] {
        ::shutdown(listener, SHUT_RDWR); // wakes an accept() that no connection reached
        server.join();
    });
    // No password anywhere libpq looks: none in the environment, a password file that is not.
    const QByteArray password = qgetenv("PGPASSWORD"), passwordFile = qgetenv("PGPASSFILE");
    qunsetenv("PGPASSWORD");
    TempProgramFolder folder;
    qputenv("PGPASSFILE", QFile::encodeName(folder.file("no-such-pgpass")));
    const auto restore = qScopeGuard([&] {
        if (!password.isNull())
            qputenv("PGPASSWORD", password);
        if (passwordFile.isNull())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", passwordFile);
    });
    folder.write("settings.ini", settingsFor("127.0.0.1", ntohs(address.sin_port), "veltara"));
    DbConnection db;
    try {
        openCatalog(db);
        QFAIL("a connection without the password the server asked for");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Сервер PostgreSQL «127.0.0.1:")) &&
                     e.message().contains(QStringLiteral("требует пароль")) &&
                     e.message().contains(folder.file("no-such-pgpass")),
                 qPrintable(e.message()));
    }
}

// A desktop starts while another one's import is open: its schema script does not wait for that
// transaction (a statement that locked the boxes would, until the login timeout gave up).
void TestPostgres::startDuringAnotherDesktopsImport() {
    TempProgramFolder folder;
    const SqlDialect dialect(DbBackend::Postgres);
    DbConnection importer;
    openCatalog(importer);
    runSchemaScript(importer, dialect);
    ensureSeedData(importer, dialect);
    DbTransaction import(importer);
    importer.execSql(QStringLiteral(
        "INSERT INTO Boxes(StandardId,BoxNumber) SELECT MIN(Id),'x' FROM Standards"));
    DbConnection starting;
    openCatalog(starting);
    runSchemaScript(starting, dialect);
    QCOMPARE(
        starting.execSqlScalar(QStringLiteral("SELECT COUNT(*) FROM Boxes WHERE BoxNumber='x'"))
            .toInt(),
        0);
}

// Desktops log in as different members of the database owner's role: whichever starts first,
// what its start creates belongs to the owner, and the other member starts and writes alike.
void TestPostgres::membersOfTheOwnerRoleShareTheCatalogue() {
    TempProgramFolder folder;
    const QString suffix = folder.databaseName();
    const QString owner = suffix + "_owner", database = suffix + "_shared";
    const QStringList members{suffix + "_alice", suffix + "_bob"};
    onTestServer(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(owner));
    for (const QString& member : members)
        onTestServer(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2").arg(member, owner));
    onTestServer(QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE template0 ENCODING 'UTF8'")
                     .arg(database, owner));
    const auto dropAll = qScopeGuard([&] {
        onTestServer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
        for (const QString& role : members + QStringList{owner})
            onTestServer(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    });
    const SqlDialect dialect(DbBackend::Postgres);
    for (const QString& member : members) {
        PostgresParams params = testServer(database);
        params.user = member;
        DbConnection desktop;
        desktop.openPostgres(params);
        runSchemaScript(desktop, dialect);
        ensureSeedData(desktop, dialect);
        QCOMPARE(desktop.execSqlScalar(QStringLiteral("SELECT current_user")).toString(), member);
        desktop.execSql(QStringLiteral("UPDATE BoardGrades SET Source=Source WHERE Grade=?"),
                        {QStringLiteral("Т11")});
        QVERIFY(desktop.execSqlScalar(QStringLiteral("SELECT COUNT(*) FROM Standards")).toInt() >
                0);
    }
    DbConnection admin;
    admin.openPostgres(testServer(database));
    QCOMPARE(admin
                 .execSqlScalar(QStringLiteral("SELECT string_agg(tablename, ',') FROM pg_tables "
                                               "WHERE schemaname = 'public' AND tableowner <> ?"),
                                {owner})
                 .toString(),
             QString());
}

QTEST_MAIN(TestPostgres)
#include "tst_postgres.moc"
