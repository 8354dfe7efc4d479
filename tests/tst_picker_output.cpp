// Picker mode: the chosen box is written to the caller's file and the program closes.
#include "browser_fixture.h"
#include "db/db_query.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <unistd.h>

class TestPickerOutput : public QObject {
    Q_OBJECT
private slots:
    void buttonWritesTheDocumentAndCloses();
    void doubleClickOnlyInPickerMode();
    void folderChainIsCreated();
    void failureKeepsTheWindowOpen_data();
    void failureKeepsTheWindowOpen();
    void emptyGridWritesNothing();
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
        if (geteuid() == 0)
            QSKIP("the superuser may write read-only files");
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
    if (kind == "read-only")
        QCOMPARE(readAll(path), QByteArray("earlier"));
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
