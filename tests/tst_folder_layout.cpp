// Where the program's files are: all in a writable program folder, or, installed, what it ships in
// the share folder, what it writes in the user's data folder and its settings in the user's
// configuration folder first.
#include "base/errors.h"
#include "base/program_folder.h"
#include "base/settings.h"
#include "base/startup_log.h"
#include "browser_fixture.h"
#include "db/catalog_bootstrap.h"
#include "write_faults.h"

#include <QBuffer>
#include <QDirIterator>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <unistd.h>

namespace {
// An installed program under a temporary prefix: <prefix>/bin is the program folder,
// <prefix>/share/veltara holds sql/, data/seed.json and the marker; the user's folders are under
// <prefix>/home by XDG_DATA_HOME and XDG_CONFIG_HOME.
struct InstalledTree {
    QTemporaryDir prefix;

    explicit InstalledTree(bool marker = true) {
        QDir().mkpath(file("bin"));
        QDir().mkpath(file("share/veltara/sql"));
        QDir().mkpath(file("share/veltara/data"));
        for (const QString& name : QDir(sourcePath("sql")).entryList(QDir::Files))
            QFile::copy(sourcePath("sql/" + name), file("share/veltara/sql/" + name));
        if (marker)
            write("share/veltara/installed", "installed\n");
        qputenv("XDG_DATA_HOME", file("home/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", file("home/config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", file("etc/xdg").toUtf8());
        setProgramFolderOverride(file("bin"));
    }
    ~InstalledTree() {
        setProgramFolderOverride(QString());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_DIRS");
    }
    QString file(const QString& relative) const { return prefix.filePath(relative); }
    QString userData(const QString& relative) const {
        return file("home/data/veltara/" + relative);
    }
    QString userConfig(const QString& name) const { return file("home/config/veltara/" + name); }
    void write(const QString& relative, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(file(relative)).absolutePath());
        QFile f(file(relative));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    // Every file under the folder with its size and time, to see that nothing was written there.
    QStringList snapshot(const QString& relative) const {
        QStringList out;
        QDirIterator it(file(relative), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            out << it.filePath() + " " + QString::number(it.fileInfo().size()) + " " +
                       it.fileInfo().lastModified().toString(Qt::ISODateWithMs);
        }
        out.sort();
        return out;
    }
};

QByteArray onePagePdf() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(200, 400, QStringLiteral("Стандарт"));
    }
    return buffer.data();
}
} // namespace

class TestFolderLayout : public QObject {
    Q_OBJECT
private slots:
    void portableKeepsEverythingInTheProgramFolder();
    void installedPaths();
    void unwritableProgramFolderIsInstalled();
    void installedStartWritesOnlyToTheUserFolders();
    void userFolderThatCannotBeMadeIsNamed();
};

void TestFolderLayout::portableKeepsEverythingInTheProgramFolder() {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    TempProgramFolder folder;
    // A user's settings do not apply to a portable program.
    QDir().mkpath(home.filePath("config/veltara"));
    QFile(home.filePath("config/veltara/settings.ini")).open(QIODevice::WriteOnly);
    QCOMPARE(folderLayout(), FolderLayout::Portable);
    QCOMPARE(resourcePath("sql/schema.sqlite.sql"), folder.file("sql/schema.sqlite.sql"));
    QCOMPARE(resourcePath("data/seed.sql"), folder.file("data/seed.sql"));
    QCOMPARE(writableFolder(), folder.path());
    QCOMPARE(writablePath("data/selected-box.json"), folder.file("data/selected-box.json"));
    QCOMPARE(configPath("settings.ini"), folder.file("settings.ini"));
    QCOMPARE(configPath("integrations.ini"), folder.file("integrations.ini"));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestFolderLayout::installedPaths() {
    InstalledTree tree;
    QCOMPARE(folderLayout(), FolderLayout::Installed);
    QCOMPARE(shareFolder(), tree.file("share/veltara"));
    QCOMPARE(resourcePath("sql/schema.sqlite.sql"),
             tree.file("share/veltara/sql/schema.sqlite.sql"));
    // What the share folder lacks is looked for beside the executable.
    QCOMPARE(resourcePath("data/seed.sql"), tree.file("bin/data/seed.sql"));
    QCOMPARE(writableFolder(), tree.file("home/data/veltara"));
    QCOMPARE(writablePath("startup.log"), tree.userData("startup.log"));
    QCOMPARE(writablePath("/elsewhere/Veltara.db"), QStringLiteral("/elsewhere/Veltara.db"));
    // Settings: the user's copy when there is one, else the system's, else the program folder's.
    QCOMPARE(configPath("settings.ini"), tree.file("bin/settings.ini"));
    tree.write("etc/xdg/veltara/settings.ini", "[Database]\n");
    QCOMPARE(configPath("settings.ini"), tree.file("etc/xdg/veltara/settings.ini"));
    tree.write("home/config/veltara/settings.ini", "[Database]\n");
    QCOMPARE(configPath("settings.ini"), tree.userConfig("settings.ini"));
    QCOMPARE(configPath("integrations.ini"), tree.file("bin/integrations.ini"));
    // The user's copy that cannot be reached (a link to a share not mounted) is still the one:
    // reading it then fails, rather than another file's settings taking its place unseen.
    QFile::remove(tree.userConfig("settings.ini"));
    QVERIFY(QFile::link(tree.file("unmounted/settings.ini"), tree.userConfig("settings.ini")));
    QCOMPARE(configPath("settings.ini"), tree.userConfig("settings.ini"));
    const AppSettings settings = loadSettings();
    QVERIFY2(
        settings.readError.startsWith("Не удалось прочитать " + tree.userConfig("settings.ini")),
        qPrintable(settings.readError));
}

void TestFolderLayout::unwritableProgramFolderIsInstalled() {
    InstalledTree tree(false);
    QCOMPARE(folderLayout(), FolderLayout::Portable);
    if (geteuid() == 0) {
        // Permissions do not stop the superuser; a read-only mount does.
        SmallTmpfs disk(tree.file("bin"));
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.makeReadOnly());
        QCOMPARE(folderLayout(), FolderLayout::Installed);
        QCOMPARE(writablePath("startup.log"), tree.userData("startup.log"));
        return;
    }
    QFile::setPermissions(tree.file("bin"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QCOMPARE(folderLayout(), FolderLayout::Installed);
    QCOMPARE(writablePath("startup.log"), tree.userData("startup.log"));
    QFile::setPermissions(tree.file("bin"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A whole start, a tool and an attached PDF: the catalogue, the log, the selected box and the PDF
// land in the user's data folder, the user's settings and tools are used, and nothing is written
// beside the executable or into the share folder.
void TestFolderLayout::installedStartWritesOnlyToTheUserFolders() {
    InstalledTree tree;
    tree.write("share/veltara/data/seed.json", kBrowserSeed);
    tree.write("tools/calc", "#!/bin/sh\n");
    QFile::setPermissions(tree.file("tools/calc"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    tree.write("home/config/veltara/settings.ini", "[Database]\nFile=data/mine.db\n");
    tree.write("home/config/veltara/integrations.ini",
               ("[Tiverno]\nPath=" + tree.file("tools/calc") + "\n").toUtf8());
    // A program-folder settings file is not read when the user has one.
    tree.write("bin/settings.ini", "[Database]\nFile=data/not-this.db\n");
    const QStringList program = tree.snapshot("bin");
    const QStringList share = tree.snapshot("share");

    QStringList messages;
    QList<QStringList> started;
    Dialogs::hooks().message = [&](const QString& icon, const QString& text) {
        messages << icon + ": " + text;
    };
    Dialogs::hooks().startDetached = [&](const QString&, const QStringList& arguments,
                                         const QString&) {
        started << arguments;
        return true;
    };
    QTemporaryDir chosen;
    Dialogs::hooks().openFileName = [&](const QString&) { return chosen.filePath("chosen.pdf"); };
    QFile pdf(chosen.filePath("chosen.pdf"));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    const QByteArray pdfBytes = onePagePdf();
    pdf.write(pdfBytes);
    pdf.close();
    {
        TStandardsMainForm::s_apiPort = 0;
        TStandardsMainForm form(nullptr, {});
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QVERIFY(QFile::exists(tree.userData("data/mine.db")));
        QVERIFY(!QFile::exists(tree.userData("data/not-this.db")));
        QVERIFY(form.FList->count() > 0);
        QByteArray log = readAll(tree.userData("startup.log"));
        QVERIFY2(log.endsWith(QStringLiteral("Главное окно подготовлено\r\n").toUtf8()), log);

        const auto show = [&form](const QString& rowStart) {
            for (int row = 0; row < form.FList->count(); ++row)
                if (form.FList->item(row)->text().startsWith(rowStart)) {
                    form.FList->setCurrentRow(row);
                    form.ShowSelectedStandard();
                    return true;
                }
            return false;
        };
        QVERIFY(show(QStringLiteral("▦ ГОСТ 1111-2000")));
        QPushButton* toolButton = form.FIntegrationButtons[0];
        QVERIFY(!toolButton->isHidden());
        QTest::mouseClick(toolButton, Qt::LeftButton);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0].first(), "--box-json=" + tree.userData("data/selected-box.json"));
        QCOMPARE(readAll(tree.userData("data/selected-box.json")), form.SelectedJson());

        QVERIFY(show(QStringLiteral("PDF ГОСТ 9142")));
        QTest::mouseClick(form.BPdf, Qt::LeftButton);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const QString stored =
            tree.userData(QStringLiteral("data/pdfs/standard-%1.pdf").arg(form.FCurrentStandardId));
        QCOMPARE(readAll(stored), pdfBytes);
    }
    Dialogs::hooks() = {};
    QCOMPARE(tree.snapshot("bin"), program);
    QCOMPARE(tree.snapshot("share"), share);
}

// The user's data folder cannot be made (here a file stands where it should be): the start-up log
// and the catalogue each say which folder, not that a file inside it does not exist.
void TestFolderLayout::userFolderThatCannotBeMadeIsNamed() {
    InstalledTree tree;
    tree.write("home/data", "a file where the folder should be\n");
    const QString expected = QStringLiteral("Не удалось создать папку ") +
                             QDir::toNativeSeparators(tree.file("home/data"));
    const std::function<void()> starts[] = {[] { StartupLog::begin(QStringLiteral("Запуск")); },
                                            [] {
                                                DbConnection connection;
                                                AppSettings settings = loadSettings();
                                                connectCatalog(connection, settings);
                                            }};
    for (const auto& start : starts) {
        try {
            start();
            QFAIL("the start went on without its folder");
        } catch (const Exception& e) {
            QVERIFY2(e.message().startsWith(expected), qPrintable(e.message()));
        }
    }
}

QTEST_MAIN(TestFolderLayout)

#include "tst_folder_layout.moc"
