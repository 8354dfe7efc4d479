// Picker mode: the chosen box is written to the caller's file and the program closes.
#include "browser_fixture.h"
#include "db/db_query.h"
#include "write_faults.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

class TestPickerOutput : public QObject {
    Q_OBJECT
private slots:
    void buttonWritesTheDocumentAndCloses();
    void doubleClickOnlyInPickerMode();
    void folderChainIsCreated();
    void failureKeepsTheWindowOpen_data();
    void failureKeepsTheWindowOpen();
    void emptyGridWritesNothing();
    void failedWriteKeepsTheEarlierFile_data();
    void failedWriteKeepsTheEarlierFile();
    void longOutputName_data();
    void longOutputName();
    void enterPicksAndEscCancels();
    void exitStatusSaysWhetherABoxWasWritten();

private:
    // A real double click: the view needs the press before the double-click event.
    static void doubleClick(QWidget* w, QPoint at) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    }
    static void chooseBox5(BrowserFixture& f) {
        f.clickRow(1); // ГОСТ 1111-2000 (the picker filter lists dimensional standards only)
        f.form->FGrid->setCurrentIndex(f.form->FGrid->model()->index(3, 1));
    }
};

void TestPickerOutput::buttonWritesTheDocumentAndCloses() {
    QTemporaryDir out;
    const QString path = out.filePath("answer.json");
    BrowserFixture f({"--select-box-json", path});
    QCOMPARE(f.listRows().size(), 3);
    chooseBox5(f);
    QVERIFY(f.form->BSelectBox->isEnabled());
    QTest::mouseClick(f.form->BSelectBox, Qt::LeftButton);
    const QByteArray written = readAll(path);
    QCOMPARE(written.size(), 858);
    QCOMPARE(written, f.form->SelectedJson());
    QVERIFY(!f.form->isVisible());
    QVERIFY(f.messages.isEmpty());
    QCOMPARE(f.form->ExitStatus(), 0);
}

void TestPickerOutput::doubleClickOnlyInPickerMode() {
    QTemporaryDir out;
    const QString path = out.filePath("answer.json");
    {
        BrowserFixture f;
        f.clickRow(2);
        const QRect cell = f.form->FGrid->visualRect(f.form->FGrid->model()->index(0, 1));
        doubleClick(f.form->FGrid->viewport(), cell.center());
        QVERIFY(f.form->isVisible());
    }
    BrowserFixture f({"--select-box-json=" + path});
    chooseBox5(f);
    const QRect cell = f.form->FGrid->visualRect(f.form->FGrid->model()->index(3, 1));
    doubleClick(f.form->FGrid->viewport(), cell.center());
    QCOMPARE(readAll(path).size(), 858);
    QVERIFY(!f.form->isVisible());
}

void TestPickerOutput::folderChainIsCreated() {
    QTemporaryDir out;
    const QString path = out.filePath("a/b/c/answer.json");
    BrowserFixture f({"--select-box-json=" + path});
    chooseBox5(f);
    QTest::mouseClick(f.form->BSelectBox, Qt::LeftButton);
    QCOMPARE(readAll(path), f.form->SelectedJson());
}

void TestPickerOutput::failureKeepsTheWindowOpen_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("path names a folder") << "folder";
    QTest::newRow("folder part is a file") << "file-as-folder";
    QTest::newRow("read-only file") << "read-only";
}

void TestPickerOutput::failureKeepsTheWindowOpen() {
    QFETCH(QString, kind);
    QTemporaryDir out;
    QString path = out.filePath("answer.json");
    if (kind == "folder") {
        QDir().mkpath(path);
    } else if (kind == "file-as-folder") {
        QFile(out.filePath("plain")).open(QIODevice::WriteOnly);
        path = out.filePath("plain/answer.json");
    } else {
        // Read-only for everyone, so the superuser who runs CI meets it too.
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        earlier.setPermissions(QFileDevice::ReadOwner);
    }
    BrowserFixture f({"--select-box-json=" + path});
    chooseBox5(f);
    QTest::mouseClick(f.form->BSelectBox, Qt::LeftButton);
    QCOMPARE(f.messages.size(), 1);
    const QStringList lines = f.messages[0].split("\r\n");
    QCOMPARE(lines[0], QStringLiteral("error: Не удалось передать выбранный ящик:"));
    QVERIFY(lines.size() == 2 && !lines[1].isEmpty());
    QVERIFY(f.form->isVisible());
    if (kind == "read-only") {
        QCOMPARE(lines[1], path + QStringLiteral(": файл только для чтения (Permission denied)"));
        QCOMPARE(readAll(path), QByteArray("earlier"));
    }
    // The user can try again once the cause is gone.
    f.form->FPickerOutputPath = out.filePath("second.json");
    QTest::mouseClick(f.form->BSelectBox, Qt::LeftButton);
    QCOMPARE(readAll(out.filePath("second.json")).size(), 858);
}

void TestPickerOutput::emptyGridWritesNothing() {
    QTemporaryDir out;
    const QString path = out.filePath("answer.json");
    BrowserFixture f({"--select-box-json=" + path});
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 0999-90"));
    QVERIFY(!f.form->BSelectBox->isHidden());
    QVERIFY(!f.form->BSelectBox->isEnabled());
    f.form->SelectBoxClick();
    doubleClick(f.form->FGrid->viewport(), QPoint(20, 10));
    QVERIFY(!QFile::exists(path));
    QVERIFY(f.form->isVisible());

    // A standards search that finds nothing closes the grid of the box chosen before: that box
    // can no longer be picked, copied or handed on.
    f.clickRow(f.rowOf(QStringLiteral("▦ ГОСТ 1111-2000")));
    QVERIFY(f.form->BSelectBox->isEnabled());
    f.type(f.form->FSearch, QStringLiteral("zzz"));
    QCOMPARE(f.form->FList->count(), 0);
    QVERIFY(!f.form->BSelectBox->isEnabled());
    QVERIFY(!f.form->ACopySizes->isEnabled() && !f.form->ACopyJson->isEnabled());
    f.form->SelectBoxClick();
    QVERIFY(!QFile::exists(path));
    QVERIFY(f.form->isVisible());
}

void TestPickerOutput::failedWriteKeepsTheEarlierFile_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("full file system") << "tmpfs";
    QTest::newRow("write beyond the file-size limit") << "limit";
}

// A full disk: the caller's earlier file stays as it was, no temporary file is left, the error box
// says why, and the window stays open until the pick goes through.
void TestPickerOutput::failedWriteKeepsTheEarlierFile() {
    QFETCH(QString, fault);
    QTemporaryDir out;
    std::unique_ptr<SmallTmpfs> disk;
    QString folder = out.path();
    if (fault == "tmpfs") {
        disk = std::make_unique<SmallTmpfs>();
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->reason()));
        folder = disk->path();
    }
    const QString path = folder + "/answer.json";
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    BrowserFixture f({"--select-box-json=" + path});
    chooseBox5(f);
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == "limit")
            limit = std::make_unique<FileSizeLimit>(100);
        else
            QVERIFY(disk->fill());
        QTest::mouseClick(f.form->BSelectBox, Qt::LeftButton);
    }
    QCOMPARE(f.messages.size(), 1);
    const QStringList lines = f.messages[0].split("\r\n");
    QCOMPARE(lines[0], QStringLiteral("error: Не удалось передать выбранный ящик:"));
    QVERIFY2(lines.size() == 2 && lines[1].startsWith(path + ": "), qPrintable(f.messages[0]));
    QCOMPARE(readAll(path), QByteArray("earlier"));
    QStringList left = filesIn(folder);
    left.removeAll(".filler");
    QCOMPARE(left, QStringList{"answer.json"});
    QVERIFY(f.form->isVisible());

    if (disk)
        disk->unfill();
    QTest::mouseClick(f.form->BSelectBox, Qt::LeftButton);
    QCOMPARE(readAll(path), f.form->SelectedJson());
    QVERIFY(!f.form->isVisible());
}

void TestPickerOutput::longOutputName_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("249 characters") << 249;
    QTest::newRow("255 characters") << 255;
}

// The longest names a file system allows are replaced like any other.
void TestPickerOutput::longOutputName() {
    QFETCH(int, length);
    QTemporaryDir out;
    const QString name = QString(length - 5, u'b') + ".json";
    const QString path = out.filePath(name);
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.close();
    BrowserFixture f({"--select-box-json=" + path});
    chooseBox5(f);
    QTest::mouseClick(f.form->BSelectBox, Qt::LeftButton);
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.value(0)));
    QCOMPARE(readAll(path).size(), 858);
    QCOMPARE(filesIn(out.path()), QStringList{name});
}

void TestPickerOutput::enterPicksAndEscCancels() {
    QTemporaryDir out;
    const QString path = out.filePath("answer.json");
    {
        BrowserFixture f({"--select-box-json=" + path});
        chooseBox5(f);
        QTest::keyClick(f.form->FGrid, Qt::Key_Return);
        QCOMPARE(readAll(path).size(), 858); // Enter on a row: as a double click
        QVERIFY(!f.form->isVisible());
        QCOMPARE(f.form->ExitStatus(), 0);
    }
    QFile::remove(path);
    for (const char* focused : {"FGrid", "FSearch", "FList"}) {
        BrowserFixture f({"--select-box-json=" + path});
        chooseBox5(f);
        QTest::keyClick(f.form->findChild<QWidget*>(focused), Qt::Key_Escape);
        QVERIFY2(!f.form->isVisible(), focused); // Esc: closed without a pick
        QVERIFY(!QFile::exists(path));
        QCOMPARE(f.form->ExitStatus(), 1);
    }
    // Outside picker mode neither key does anything of the kind.
    BrowserFixture f;
    f.clickRow(2);
    QTest::keyClick(f.form->FGrid, Qt::Key_Return);
    QTest::keyClick(f.form->FGrid, Qt::Key_Escape);
    QVERIFY(f.form->isVisible());
    QCOMPARE(f.form->ExitStatus(), 0);
}

void TestPickerOutput::exitStatusSaysWhetherABoxWasWritten() {
    QTemporaryDir out;
    const QString path = out.filePath("answer.json");
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("from an earlier pick");
    earlier.close();
    {
        BrowserFixture f({"--select-box-json", path});
        chooseBox5(f);
        QCOMPARE(f.form->ExitStatus(), 1); // nothing written yet
        f.form->close();                   // the title-bar button
        QCOMPARE(f.form->ExitStatus(), 1);
        QCOMPARE(readAll(path), QByteArray("from an earlier pick")); // not touched
    }
    {
        // A failed write is no pick either.
        BrowserFixture f({"--select-box-json", out.path()});
        chooseBox5(f);
        QTest::mouseClick(f.form->BSelectBox, Qt::LeftButton);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.form->ExitStatus(), 1);
    }
    BrowserFixture f({"--select-box-json", path});
    chooseBox5(f);
    QTest::mouseClick(f.form->BSelectBox, Qt::LeftButton);
    QCOMPARE(f.form->ExitStatus(), 0);
    QCOMPARE(readAll(path).size(), 858);
}

QTEST_MAIN(TestPickerOutput)
#include "tst_picker_output.moc"
