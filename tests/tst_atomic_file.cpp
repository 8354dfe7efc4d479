// A file replaced as a whole: the earlier file stays whole whatever fails, and long names work.
#include "base/atomic_file.h"
#include "base/errors.h"
#include "test_support.h"
#include "write_faults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
void writePlain(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
private slots:
    void replacesTheFileAndKeepsItsPermissions();
    void followsASymbolicLink();
    void longNames_data();
    void longNames();
    void failureLeavesTheEarlierFile_data();
    void failureLeavesTheEarlierFile();
    void pipesAndOpenFilesOfTheCaller();
    void writableFileThatCannotBeReplacedIsWrittenInPlace_data();
    void writableFileThatCannotBeReplacedIsWrittenInPlace();
    void staleTemporaryFilesAreRemoved();
};

void TestAtomicFile::replacesTheFileAndKeepsItsPermissions() {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.json");
    writePlain(path, "earlier, and longer than what replaces it");
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(path, permissions));
    writeFileAtomically(path, "{}");
    QCOMPARE(readAll(path), QByteArray("{}"));
    QCOMPARE(QFile::permissions(path) & 0x7077, permissions);
    QCOMPARE(filesIn(dir.path()), QStringList{"out.json"});
    // A new file, and an empty document, are written too.
    writeFileAtomically(dir.filePath("new.json"), QByteArray());
    QVERIFY(QFile::exists(dir.filePath("new.json")));
    QCOMPARE(QFileInfo(dir.filePath("new.json")).size(), 0);
}

void TestAtomicFile::followsASymbolicLink() {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("real"));
    const QString target = dir.filePath("real/box.json");
    writePlain(target, "earlier");
    QVERIFY(QFile::link(target, dir.filePath("link.json")));
    writeFileAtomically(dir.filePath("link.json"), "new");
    QVERIFY(QFileInfo(dir.filePath("link.json")).isSymLink());
    QCOMPARE(readAll(target), QByteArray("new"));
    QCOMPARE(filesIn(dir.filePath("real")), QStringList{"box.json"});
}

void TestAtomicFile::longNames_data() {
    QTest::addColumn<int>("length");
    for (const int length : {249, 250, 254, 255})
        QTest::addRow("%d characters", length) << length;
}

// The longest names a file system allows are replaced: the temporary name does not grow with them.
void TestAtomicFile::longNames() {
    QFETCH(int, length);
    QTemporaryDir dir;
    const QString name = QString(length - 5, u'a') + ".json";
    const QString path = dir.filePath(name);
    writePlain(path, "earlier");
    writeFileAtomically(path, "replaced");
    QCOMPARE(readAll(path), QByteArray("replaced"));
    QCOMPARE(filesIn(dir.path()), QStringList{name});
}

void TestAtomicFile::failureLeavesTheEarlierFile_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("full file system") << "tmpfs";
    QTest::newRow("write beyond the file-size limit") << "limit";
    QTest::newRow("the name is a folder") << "folder";
}

void TestAtomicFile::failureLeavesTheEarlierFile() {
    QFETCH(QString, fault);
    QTemporaryDir dir;
    std::unique_ptr<SmallTmpfs> disk;
    QString folder = dir.path();
    if (fault == "tmpfs") {
        disk = std::make_unique<SmallTmpfs>();
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->reason()));
        folder = disk->path();
    }
    const QString path = QDir(folder).filePath("out.json");
    const QByteArray earlier = "the earlier document";
    if (fault == "folder")
        QVERIFY(QDir().mkpath(path));
    else
        writePlain(path, earlier);
    const QStringList before = filesIn(folder);
    // Larger than any buffer, so a write fails on its way too, not only at the end.
    const QByteArray document(64 * 1024, 'd');
    QString message;
    try {
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == "limit")
            limit = std::make_unique<FileSizeLimit>(100);
        else if (fault == "tmpfs")
            QVERIFY(disk->fill());
        writeFileAtomically(path, document);
    } catch (const FileError& e) {
        message = e.message();
    }
    QVERIFY2(message.startsWith(QDir::toNativeSeparators(path) + ": "), qPrintable(message));
    if (fault != "folder")
        QCOMPARE(readAll(path), earlier);
    QStringList after = filesIn(folder);
    after.removeAll(".filler");
    QCOMPARE(after, before);

    // A small document fails on a full disk too: its bytes wait in no buffer to fail later.
    if (fault == "tmpfs") {
        QVERIFY_THROWS_EXCEPTION(FileError, writeFileAtomically(path, "{\"small\":1}"));
        QCOMPARE(readAll(path), earlier);
        disk->unfill();
        writeFileAtomically(path, "{\"small\":1}");
        QCOMPARE(readAll(path), QByteArray("{\"small\":1}"));
    }
}

// A caller that reads the document from a named pipe or from its own descriptor
// (/dev/stdout, /proc/self/fd/N) gets it there; a pipe nobody reads, or whose reader went away,
// is a failure to report, never a hang or the end of the program.
void TestAtomicFile::pipesAndOpenFilesOfTheCaller() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY_THROWS_EXCEPTION(FileError, writeFileAtomically(fifo, "{}")); // nobody reads it
    QByteArray received;
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    // The reader opens its end at some moment after the thread starts.
    bool written = false;
    for (int tries = 0; tries < 500 && !written; ++tries) {
        try {
            writeFileAtomically(fifo, "{\"box\":1}");
            written = true;
        } catch (const FileError&) {
            QThread::msleep(10);
        }
    }
    // Without a write the reader would wait in open() for ever: a writer of our own lets it go.
    if (!written)
        static_cast<void>(QFile(fifo).open(QIODevice::WriteOnly));
    reader.join();
    QVERIFY(written);
    QCOMPARE(received, QByteArray("{\"box\":1}"));
    QVERIFY(!QFileInfo(fifo).isFile());

    // Standard output sent to a file with >>: what the file held stays, the document follows;
    // a link to that descriptor, as /dev/stdout is one, leads to it too. A write that fails
    // half-way takes back what it added.
    const QString log = dir.filePath("picks.log");
    writePlain(log, "earlier\n");
    const int appending = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_APPEND);
    QVERIFY(appending >= 0);
    const QString descriptor = QStringLiteral("/proc/self/fd/%1").arg(appending);
    writeFileAtomically(descriptor, "{}");
    QVERIFY(QFile::link(descriptor, dir.filePath("stdout")));
    writeFileAtomically(dir.filePath("stdout"), "{}");
    QCOMPARE(readAll(log), QByteArray("earlier\n{}{}"));
    {
        const FileSizeLimit limit(100);
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 writeFileAtomically(descriptor, QByteArray(64 * 1024, 'd')));
    }
    QCOMPARE(readAll(log), QByteArray("earlier\n{}{}"));
    ::close(appending);
    // A descriptor of this program's own (close-on-exec, as Qt and SQLite open theirs) was not
    // handed down by a caller: it is never written.
    QFile own(log);
    QVERIFY(own.open(QIODevice::ReadOnly));
    QVERIFY_THROWS_EXCEPTION(
        FileError, writeFileAtomically(QStringLiteral("/dev/fd/%1").arg(own.handle()), "{}"));
    QCOMPARE(readAll(log), QByteArray("earlier\n{}{}"));

    // A chain of links: the file at its end is replaced, every link stays a link.
    writePlain(dir.filePath("real.json"), "earlier");
    QVERIFY(QFile::link(dir.filePath("real.json"), dir.filePath("middle.json")));
    QVERIFY(QFile::link(dir.filePath("middle.json"), dir.filePath("first.json")));
    writeFileAtomically(dir.filePath("first.json"), "new");
    QCOMPARE(readAll(dir.filePath("real.json")), QByteArray("new"));
    QVERIFY(QFileInfo(dir.filePath("middle.json")).isSymLink());
    QVERIFY(QFileInfo(dir.filePath("first.json")).isSymLink());

    // The reading end is gone: the write fails and the program goes on.
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    ::close(ends[0]);
    QVERIFY_THROWS_EXCEPTION(FileError,
                             writeFileAtomically(QStringLiteral("/dev/fd/%1").arg(ends[1]), "{}"));
    ::close(ends[1]);
}

// A caller made its output file ready where it can be written but not replaced: in a folder this
// user may not write (here a read-only mount, with a writable file mounted onto the name), or as
// a file that cannot be renamed over (a mount point, like another user's file in a sticky
// folder): the file is written in place, as a plain write would. Its room is reserved first, so
// a full disk leaves the earlier document whole; a new file in a closed folder is still refused.
void TestAtomicFile::writableFileThatCannotBeReplacedIsWrittenInPlace_data() {
    QTest::addColumn<bool>("closedFolder");
    QTest::newRow("folder that takes no new file") << true;
    QTest::newRow("file mounted over") << false;
}

void TestAtomicFile::writableFileThatCannotBeReplacedIsWrittenInPlace() {
    QFETCH(bool, closedFolder);
    SmallTmpfs elsewhere(QString(), 64);
    SmallTmpfs disk;
    if (!disk.isMounted() || !elsewhere.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString ready = elsewhere.file("ready.json");
    const QByteArray earlier = "an earlier document, longer than the new one";
    writePlain(ready, earlier);
    writePlain(disk.file("out.json"), "");
    if (closedFolder)
        QVERIFY(disk.makeReadOnly());
    QVERIFY(disk.bindFile("out.json", ready));
    const QString out = disk.file("out.json");

    QVERIFY(elsewhere.fill());
    QVERIFY_THROWS_EXCEPTION(FileError, writeFileAtomically(out, QByteArray(64 * 1024, 'd')));
    QCOMPARE(readAll(ready), earlier);
    elsewhere.unfill();

    writeFileAtomically(out, "{\"box\":2}");
    QCOMPARE(readAll(ready), QByteArray("{\"box\":2}"));
    QCOMPARE(filesIn(disk.path()), QStringList{"out.json"});
    if (closedFolder)
        QVERIFY_THROWS_EXCEPTION(FileError, writeFileAtomically(disk.file("new.json"), "{}"));
}

// What a killed write left behind goes at the next start once it is a day old; a fresh one (of
// another copy of the program writing now) and every other file stay.
void TestAtomicFile::staleTemporaryFilesAreRemoved() {
    QTemporaryDir dir;
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-2);
    for (const char* name : {".vtabcdefg1", ".vtabcdefg2", ".vtabc", "standard-1.pdf"}) {
        writePlain(dir.filePath(QLatin1String(name)), "x");
        if (name != std::string_view(".vtabcdefg2")) {
            QFile f(dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    removeStaleTemporaryFiles(dir.path());
    QCOMPARE(filesIn(dir.path()), (QStringList{".vtabc", ".vtabcdefg2", "standard-1.pdf"}));
    removeStaleTemporaryFiles(dir.filePath("missing")); // no folder: nothing to do
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomic_file.moc"
