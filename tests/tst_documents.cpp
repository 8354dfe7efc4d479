// PDF preview in the window, attaching a PDF, and the source link.
#include "base/settings.h"
#include "browser_fixture.h"
#include "db/db_connection.h"
#include "documents/pdf_store.h"
#include "documents/source_link.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <sys/stat.h>

namespace {
// A real PDF of `pages` pages, each with a line of text.
QByteArray makePdf(int pages, const QString& text) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                writer.newPage();
            painter.setFont(QFont("DejaVu Sans", 40));
            painter.drawText(200, 400, QStringLiteral("%1 — страница %2").arg(text).arg(p + 1));
        }
    }
    return buffer.data();
}

const QByteArray kDocumentsSeed = R"({"standards":[
 {"code":"9142-2014","title":"Ящики","is_dimensional":false,"pdf_path":"data/pdfs/doc.pdf"},
 {"code":"Р 52901-2007","title":"Картон","is_dimensional":false},
 {"code":"1111-2000","title":"Размерный","is_dimensional":true,"pdf_path":"data/pdfs/missing.pdf",
  "boxes":[{"number":"1","length":1,"width":1,"height":1}]}]})";
} // namespace

class TestDocuments : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void viewerShowsThePages();
    void damagedFileGivesLogLineAndSecondHint();
    void missingOrNoPdfGivesFirstHint();
    void absolutePathIsPreviewedWhereItIs();
    void showingTwiceUnloadsFirst();
    void attachFlow();
    void attachFailuresChangeNothing();
    void sourceAddresses_data();
    void sourceAddresses();
    void sourceButtonOpensTheAddress();
    void onlyPdfFilesAreAttached_data();
    void onlyPdfFilesAreAttached();
    void unopenedAddressIsShown();
    void launcherExitStatusIsHeard_data();
    void launcherExitStatusIsHeard();

private:
    std::unique_ptr<BrowserFixture> m_f;
    QList<QUrl> m_opened;
    QString m_chosenFile;
    bool m_canOpen = true; // false: the desktop has no program for the address
};

void TestDocuments::init() {
    m_canOpen = true;
    m_opened.clear();
    m_chosenFile.clear();
    m_f = std::make_unique<BrowserFixture>(QStringList{}, kDocumentsSeed);
    m_f->folder.write("data/pdfs/doc.pdf", makePdf(2, "Документ"));
    Dialogs::hooks().openUrl = [this](const QUrl& u) {
        m_opened << u;
        return m_canOpen;
    };
    Dialogs::hooks().openFileName = [this](const QString& filter) {
        m_opened << QUrl("filter:" + filter);
        return m_chosenFile;
    };
    m_f->form->resize(1280, 800);
}

void TestDocuments::cleanup() {
    m_f.reset();
}

void TestDocuments::viewerShowsThePages() {
    m_f->clickRow(m_f->rowOf("PDF ГОСТ 9142-2014"));
    QVERIFY(m_f->form->FPdfPreview);
    QVERIFY(m_f->form->FDocumentHint->isHidden());
    auto* view = m_f->form->FPdfPanel->findChild<QPdfView*>();
    QVERIFY(view && view->isVisible());
    QCOMPARE(view->document()->pageCount(), 2);
    QCOMPARE(view->pageMode(), QPdfView::PageMode::MultiPage);
    QWidget* viewer = m_f->form->FPdfPreview->widget();
    QCOMPARE(viewer->geometry(), m_f->form->FPdfPanel->rect());
    m_f->form->resize(1400, 900);
    QTRY_COMPARE(viewer->geometry(), m_f->form->FPdfPanel->rect()); // follows the panel
    QVERIFY(!startupLogLines(m_f->folder).join("\n").contains("PDF preview"));
    // The pages are drawn: something other than white shows in the viewer.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shot = view->grab().toImage();
            for (int y = 0; y < shot.height(); y += 4)
                for (int x = 0; x < shot.width(); x += 4)
                    if (qGray(shot.pixel(x, y)) < 100)
                        return true;
            return false;
        }(),
        10000);
}

void TestDocuments::damagedFileGivesLogLineAndSecondHint() {
    m_f->folder.write("data/pdfs/doc.pdf", "%PDF-1.4 this is no document");
    m_f->clickRow(m_f->rowOf("PDF ГОСТ 9142-2014"));
    QVERIFY(!m_f->form->FPdfPreview);
    QVERIFY(!m_f->form->FDocumentHint->isHidden());
    QCOMPARE(m_f->form->FDocumentHint->text(),
             QStringLiteral(
                 "Не удалось встроить просмотр этого PDF.\r\n"
                 "Щелкните здесь, чтобы открыть документ в установленной программе просмотра."));
    const QStringList log = startupLogLines(m_f->folder);
    QCOMPARE(log.filter("PDF preview").size(), 1);
    QVERIFY(log.last().startsWith("PDF preview QtPdf: PdfPreviewError: "));
    // Clicking the hint opens the file in the desktop's program.
    QTest::mouseClick(m_f->form->FDocumentHint, Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_f->folder.file("data/pdfs/doc.pdf"))});
    // A file that is no PDF at all (a launcher another desktop's path could name) is not handed
    // to the desktop's programs.
    m_f->folder.write("data/pdfs/doc.pdf", "[Desktop Entry]\nExec=sh\n");
    m_f->clickRow(m_f->rowOf("PDF ГОСТ 9142-2014"));
    m_f->messages.clear();
    QTest::mouseClick(m_f->form->FDocumentHint, Qt::LeftButton);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_f->messages.size(), 1);
    QVERIFY2(m_f->messages[0].contains(QStringLiteral("не является документом PDF")),
             qPrintable(m_f->messages[0]));
}

void TestDocuments::missingOrNoPdfGivesFirstHint() {
    const QString first =
        QStringLiteral("PDF для выбранного ГОСТа пока не прикреплен.\r\n"
                       "Используйте кнопку «Прикрепить PDF» или откройте официальный источник.");
    m_f->clickRow(m_f->rowOf("▦ ГОСТ 1111-2000"));
    QTest::mouseClick(m_f->form->BViewPdf, Qt::LeftButton);
    QCOMPARE(m_f->form->FDocumentHint->text(), first);
    QTest::mouseClick(m_f->form->FDocumentHint, Qt::LeftButton);
    QVERIFY(m_opened.isEmpty()); // the recorded file is not there: nothing to open

    m_f->clickRow(m_f->rowOf("PDF ГОСТ Р 52901-2007"));
    QCOMPARE(m_f->form->FDocumentHint->text(), first);
    QTest::mouseClick(m_f->form->FDocumentHint, Qt::LeftButton);
    QCOMPARE(m_opened.size(), 1); // no PDF: the source (a catalogue search)
    QVERIFY(m_opened[0].toString().startsWith(
        "https://www.gostinfo.ru/catalog/gostlist?searchString="));
}

void TestDocuments::absolutePathIsPreviewedWhereItIs() {
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath("outside.pdf");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(makePdf(3, "Вне папки"));
    out.close();
    m_f->form->FCurrentPdfPath = file;
    m_f->form->ShowPdf();
    auto* view = m_f->form->FPdfPanel->findChild<QPdfView*>();
    QVERIFY(view);
    QCOMPARE(view->document()->pageCount(), 3);
    QCOMPARE(resolveStoredPdfPath("data/pdfs/standard-7.pdf"),
             m_f->folder.file("data/pdfs/standard-7.pdf"));
    QCOMPARE(resolveStoredPdfPath("data\\pdfs\\standard-7.pdf"),
             m_f->folder.file("data/pdfs/standard-7.pdf"));
}

void TestDocuments::showingTwiceUnloadsFirst() {
    m_f->clickRow(m_f->rowOf("PDF ГОСТ 9142-2014"));
    QPointer<QPdfView> first = m_f->form->FPdfPanel->findChild<QPdfView*>();
    QVERIFY(first);
    m_f->form->ShowPdf();
    QVERIFY(!first); // gone before the second is made
    QCOMPARE(m_f->form->FPdfPanel->findChildren<QPdfView*>().size(), 1);
    m_f->clickRow(m_f->rowOf("▦ ГОСТ 1111-2000")); // the sizes view unloads the viewer
    QVERIFY(!m_f->form->FPdfPreview);
    QCOMPARE(m_f->form->FPdfPanel->findChildren<QPdfView*>().size(), 0);
}

void TestDocuments::attachFlow() {
    m_f->clickRow(m_f->rowOf("PDF ГОСТ Р 52901-2007"));
    const int id = m_f->form->FCurrentStandardId;
    QDir(m_f->folder.file("data/pdfs"))
        .removeRecursively(); // the store's folder is made when missing
    QTemporaryDir chosen;
    m_chosenFile = chosen.filePath("chosen.pdf");
    const QByteArray firstPdf = makePdf(1, "Первый");
    QFile f(m_chosenFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(firstPdf);
    f.close();

    QTest::mouseClick(m_f->form->BPdf, Qt::LeftButton);
    QCOMPARE(m_opened.first(), QUrl("filter:PDF (*.pdf)"));
    const QString stored = QStringLiteral("data/pdfs/standard-%1.pdf").arg(id);
    QCOMPARE(readAll(m_f->folder.file(stored)), firstPdf);
    QCOMPARE(m_f->form->FCurrentPdfPath, stored);
    DbConnection db;
    openCatalog(db);
    QCOMPARE(db.execSqlScalar("SELECT PdfPath FROM Standards WHERE Id=?", {id}).toString(), stored);
    QVERIFY(!db.execSqlScalar("SELECT UpdatedAt FROM Standards WHERE Id=?", {id}).isNull());
    QVERIFY(m_f->form->FPdfPreview);
    QCOMPARE(m_f->form->FPdfPanel->findChild<QPdfView*>()->document()->pageCount(), 1);

    // Attaching again replaces the file; the recorded path stays.
    const QByteArray secondPdf = makePdf(2, "Второй");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(secondPdf);
    f.close();
    QTest::mouseClick(m_f->form->BPdf, Qt::LeftButton);
    QCOMPARE(readAll(m_f->folder.file(stored)), secondPdf);
    QCOMPARE(m_f->form->FPdfPanel->findChild<QPdfView*>()->document()->pageCount(), 2);
    QCOMPARE(QDir(m_f->folder.file("data/pdfs")).entryList(QDir::Files),
             QStringList{QFileInfo(stored).fileName()});
    QVERIFY(m_f->messages.isEmpty());
}

void TestDocuments::attachFailuresChangeNothing() {
    m_f->clickRow(m_f->rowOf("PDF ГОСТ 9142-2014"));
    const int id = m_f->form->FCurrentStandardId;
    const QString stored = m_f->folder.file(storedPdfPath(id));
    m_f->folder.write(storedPdfPath(id), "earlier file");

    m_chosenFile.clear(); // cancelled
    QTest::mouseClick(m_f->form->BPdf, Qt::LeftButton);
    QVERIFY(m_f->messages.isEmpty());

    // A named pipe is refused unopened: opening it would wait for a writer with the window
    // frozen, and its bytes could be none.
    const QString pipe = m_f->folder.file("pipe.pdf");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& bad : {m_f->folder.file("no-such.pdf"), m_f->folder.file("data"), pipe}) {
        m_chosenFile = bad; // a file that is gone, a folder, a pipe: the copy fails
        QTest::mouseClick(m_f->form->BPdf, Qt::LeftButton);
        QCOMPARE(m_f->messages.size(), 1);
        QVERIFY(m_f->messages.takeFirst().startsWith("error: "));
        QCOMPARE(readAll(stored), QByteArray("earlier file"));
        QCOMPARE(m_f->form->FCurrentPdfPath, QStringLiteral("data/pdfs/doc.pdf"));
        QVERIFY(m_f->form->FPdfPreview); // the shown document stays
    }
}

void TestDocuments::sourceAddresses_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("designation");
    QTest::addColumn<QString>("opened");
    const QString search = "https://www.gostinfo.ru/catalog/gostlist?searchString=";
    QTest::newRow("empty: search for the designation")
        << ""
        << "ГОСТ Р 52901-2007" << search + "%D0%93%D0%9E%D0%A1%D0%A2+%D0%A0+52901-2007";
    QTest::newRow("protected viewer in capitals")
        << "HTTPS://PROTECT.GOST.RU/document.aspx?id=1"
        << "ГОСТ 9142-2014" << search + "%D0%93%D0%9E%D0%A1%D0%A2+9142-2014";
    QTest::newRow("ordinary address unchanged") << "https://example.org/gost/9142?lang=ru"
                                                << "ГОСТ 9142-2014"
                                                << "https://example.org/gost/9142?lang=ru";
    QTest::newRow("plain http") << "http://example.org/a"
                                << "ГОСТ 1"
                                << "http://example.org/a";
    QTest::newRow("a file path is no source") << "C:\\Windows\\System32\\calc.exe"
                                              << "ГОСТ 1" << search + "%D0%93%D0%9E%D0%A1%D0%A2+1";
    QTest::newRow("another scheme is no source")
        << "file:///etc/passwd"
        << "ГОСТ 1" << search + "%D0%93%D0%9E%D0%A1%D0%A2+1";
    QTest::newRow("a program path is no source")
        << "/usr/bin/xterm"
        << "ГОСТ 1" << search + "%D0%93%D0%9E%D0%A1%D0%A2+1";
    QTest::newRow("code cannot change the query")
        << ""
        << "ГОСТ 1&x=2#top" << search + "%D0%93%D0%9E%D0%A1%D0%A2+1%26x%3D2%23top";
}

void TestDocuments::sourceAddresses() {
    QFETCH(QString, source);
    QFETCH(QString, designation);
    QFETCH(QString, opened);
    const QUrl url = sourceAddress(source, designation, "www.gostinfo.ru", "protect.gost.ru");
    QCOMPARE(QString::fromLatin1(url.toEncoded()), opened);
    QCOMPARE(url.query(QUrl::FullyDecoded).isEmpty(), !opened.contains('?'));
}

void TestDocuments::sourceButtonOpensTheAddress() {
    m_f->folder.write("settings.ini", "[Catalog]\nSearchHost=search.example\n");
    m_f->form.reset();
    m_f->form = std::make_unique<TStandardsMainForm>(nullptr, QStringList{});
    m_f->clickRow(m_f->rowOf("PDF ГОСТ 9142-2014"));
    QTest::mouseClick(m_f->form->BSource, Qt::LeftButton);
    QCOMPARE(m_opened.last().toString(QUrl::FullyEncoded),
             QStringLiteral("https://search.example/catalog/"
                            "gostlist?searchString=%D0%93%D0%9E%D0%A1%D0%A2+9142-2014"));
}

void TestDocuments::onlyPdfFilesAreAttached_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("attached");
    const QByteArray pdf = makePdf(1, "Лист");
    QTest::newRow("a real PDF") << pdf << true;
    QTest::newRow("a few bytes before the signature") << QByteArray(1000, ' ') + pdf << true;
    QTest::newRow("the signature too far in") << QByteArray(1020, ' ') + pdf << false;
    QTest::newRow("a text file named .pdf") << QByteArray("Это не PDF, а текст\n") << false;
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR") << false;
    QTest::newRow("an empty file") << QByteArray() << false;
}

void TestDocuments::onlyPdfFilesAreAttached() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, attached);
    m_f->clickRow(m_f->rowOf("PDF ГОСТ Р 52901-2007"));
    const int id = m_f->form->FCurrentStandardId;
    QTemporaryDir chosen;
    m_chosenFile = chosen.filePath("chosen.pdf");
    QFile f(m_chosenFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QTest::mouseClick(m_f->form->BPdf, Qt::LeftButton);
    const QString stored = m_f->folder.file(storedPdfPath(id));
    DbConnection db;
    openCatalog(db);
    const QString recorded =
        db.execSqlScalar("SELECT PdfPath FROM Standards WHERE Id=?", {id}).toString();
    if (attached) {
        QVERIFY(m_f->messages.isEmpty());
        QCOMPARE(readAll(stored), bytes);
        QCOMPARE(recorded, storedPdfPath(id));
        return;
    }
    // Refused before anything is copied: a message names the file, nothing changes.
    QCOMPARE(m_f->messages,
             QStringList{QStringLiteral("error: Файл «%1» не является документом PDF: в его "
                                        "начале нет признака %PDF-.")
                             .arg(QDir::toNativeSeparators(m_chosenFile))});
    QVERIFY(!QFile::exists(stored));
    QVERIFY(recorded.isEmpty());
    QVERIFY(m_f->form->FCurrentPdfPath.isEmpty());
    QCOMPARE(hasPdfSignature(m_chosenFile), false);
}

void TestDocuments::unopenedAddressIsShown() {
    m_canOpen = false; // no browser, no PDF viewer
    m_f->clickRow(m_f->rowOf("PDF ГОСТ Р 52901-2007"));
    QTest::mouseClick(m_f->form->BSource, Qt::LeftButton);
    QCOMPARE(m_f->messages,
             QStringList{QStringLiteral("information: Не удалось открыть адрес в браузере:\n"
                                        "https://www.gostinfo.ru/catalog/gostlist?searchString="
                                        "ГОСТ+Р+52901-2007")});
    m_f->messages.clear();
    // The same for the stored document behind the hint.
    m_f->folder.write("data/pdfs/doc.pdf", "%PDF-1.4 this is no document");
    m_f->clickRow(m_f->rowOf("PDF ГОСТ 9142-2014"));
    QTest::mouseClick(m_f->form->FDocumentHint, Qt::LeftButton);
    QCOMPARE(m_f->messages,
             QStringList{QStringLiteral("information: Не удалось открыть документ в программе "
                                        "просмотра PDF:\n") +
                         QDir::toNativeSeparators(m_f->folder.file("data/pdfs/doc.pdf"))});
    m_canOpen = true;
    m_f->messages.clear();
    QTest::mouseClick(m_f->form->BSource, Qt::LeftButton);
    QVERIFY(m_f->messages.isEmpty()); // opened: nothing to say
}

void TestDocuments::launcherExitStatusIsHeard_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("reported");
    QTest::newRow("opened") << 0 << false;
    QTest::newRow("no program for the address") << 3 << true; // xdg-open's own status
    // xdg-open may run the browser in the foreground; the window closes meanwhile.
    QTest::newRow("still running when the window closes") << -1 << false;
}

void TestDocuments::launcherExitStatusIsHeard() {
    // The desktop's own way, without the test seam: a stand-in xdg-open first on PATH answers
    // with its exit status only after it was started.
    QFETCH(int, exitCode);
    QFETCH(bool, reported);
    Dialogs::hooks().openUrl = nullptr;
    const QString argument = m_f->folder.file("argument.txt");
    m_f->folder.write("bin/xdg-open",
                      QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n%2\n")
                          .arg(argument, exitCode < 0 ? QStringLiteral("sleep 30")
                                                      : QStringLiteral("exit %1").arg(exitCode))
                          .toUtf8());
    QVERIFY(QFile::setPermissions(m_f->folder.file("bin/xdg-open"),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_f->folder.file("bin")) + ':' + path);
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    m_f->clickRow(m_f->rowOf("PDF ГОСТ Р 52901-2007"));
    QTest::mouseClick(m_f->form->BSource, Qt::LeftButton);
    if (exitCode < 0) {
        QTRY_VERIFY(QFile::exists(argument));
        m_f->form.reset();
        QCOMPARE(m_f->messages, QStringList{});
        return;
    }
    QTRY_VERIFY(m_f->form->findChildren<QProcess*>().isEmpty()); // the launcher has ended
    QFile passed(argument);
    QVERIFY(passed.open(QIODevice::ReadOnly));
    QCOMPARE(passed.readAll(), QByteArray("https://www.gostinfo.ru/catalog/gostlist?searchString="
                                          "%D0%93%D0%9E%D0%A1%D0%A2+%D0%A0+52901-2007"));
    QCOMPARE(m_f->messages.size(), reported ? 1 : 0);
    if (reported)
        QVERIFY(m_f->messages[0].startsWith(
            QStringLiteral("information: Не удалось открыть адрес в браузере:\n")));
}

QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
