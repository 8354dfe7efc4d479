// External tools: configuration, buttons, and what a started tool really receives.
#include "base/command_line.h"
#include "browser_fixture.h"
#include "handoff/integrations.h"
#include "write_faults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <algorithm>

namespace {
// Copies the test tool into a folder with a blank in its name, as installed tools often are.
QString installFakeTool(const TempProgramFolder& folder, const QString& name = "fake tool") {
    const QString target = folder.file("Tools/My Tools/" + name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(QStringLiteral(FAKE_TOOL_PATH), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return target;
}

QJsonObject waitForToolCall(const QString& toolPath) {
    const QString file = QFileInfo(toolPath).absolutePath() + "/tool-call.json";
    for (int waited = 0; !QFile::exists(file) && waited < 15000; waited += 50)
        QTest::qWait(50);
    const QJsonObject call = QJsonDocument::fromJson(readAll(file)).object();
    QFile::remove(file);
    return call;
}

QStringList argumentsOf(const QJsonObject& call) {
    QStringList out;
    for (const QJsonValue& v : call["arguments"].toArray())
        out << v.toString();
    return out;
}

const QByteArray kToolSeed =
    "{\"standards\":["
    "{\"code\":\"1111-2000\",\"is_dimensional\":true,\"boxes\":["
    "{\"number\":\"5\",\"length\":300,\"width\":200,\"height\":150},"
    "{\"number\":\"5\\\"A\",\"length\":300.5,\"width\":200,\"height\":150.25}]},"
    "{\"code\":\"2222\",\"is_dimensional\":true},"
    "{\"code\":\"3333\",\"is_dimensional\":false}]}";
} // namespace

class TestIntegrations : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        qunsetenv("LOCALAPPDATA");
    }
    void parameters_data();
    void parameters();
    void settingsAndDefaults();
    void toolReceivesTheBox();
    void visibility();
    void relativePathStartsTheToolShown();
    void failedWriteStartsNoTool_data();
    void failedWriteStartsNoTool();
};

void TestIntegrations::parameters_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");
    const QString def = defaultToolArguments();
    QTest::newRow("default template") << def << "5"
                                      << "--box-json=\"C:\\Apps\\Catalogue\\data\\selected-box."
                                         "json\" --length=300 --width=200 --height=150 "
                                         "--gost=\"ГОСТ 1111-2000\" --number=\"5\"";
    QTest::newRow("quote in the number") << "--number=\"{number}\""
                                         << "5\"A"
                                         << "--number=\"5\\\"A\"";
    QTest::newRow("backslash before a quote and at the end") << "\"{number}\""
                                                             << "a\\\"b\\"
                                                             << "\"a\\\\\\\"b\\\\\"";
    QTest::newRow("no placeholders") << "--fixed 1"
                                     << "5"
                                     << "--fixed 1";
    QTest::newRow("placeholders are case-sensitive") << "{NUMBER} {number}"
                                                     << "7"
                                                     << "{NUMBER} 7";
}

void TestIntegrations::parameters() {
    QFETCH(QString, templ);
    QFETCH(QString, number);
    QFETCH(QString, expected);
    ToolValues v{
        "C:\\Apps\\Catalogue\\data\\selected-box.json", 300, 200, 150, "ГОСТ 1111-2000", number};
    QCOMPARE(buildToolParameters(templ, v), expected);
    // What the tool gets back from that text is the value itself, as one argument.
    if (templ == "--number=\"{number}\"")
        QCOMPARE(splitWindowsCommandLine(expected), QStringList{"--number=" + number});
}

void TestIntegrations::settingsAndDefaults() {
    TempProgramFolder folder(false);
    QVector<TIntegration> tools = loadIntegrationSettings(folder.file("integrations.ini"));
    QCOMPARE(tools.size(), 5);
    QCOMPARE(tools[0].Key, QStringLiteral("Tiverno"));
    QCOMPARE(tools[0].Caption, QStringLiteral("Tiverno"));
    QCOMPARE(tools[1].Caption, QStringLiteral("Предельная нагрузка"));
    QCOMPARE(tools[4].Arguments, defaultToolArguments());
    QVERIFY(tools[2].Executable.isEmpty());

    qputenv("LOCALAPPDATA", folder.file("Local").toUtf8());
    folder.write("integrations.ini",
                 "[brunsel]\nCaption=Другое\n[Tiverno]\nPath=%localappdata%/Tools/t.exe\n"
                 "Arguments=\n[Quellow]\nPath=/elsewhere/q\n");
    folder.write("Local/Programs/QuellowPro/Quellow-pro.exe", "#!/bin/sh\n");
    tools = loadIntegrationSettings(folder.file("integrations.ini"));
    QCOMPARE(tools[1].Caption, QStringLiteral("Предельная нагрузка"));
    QCOMPARE(tools[0].Executable, folder.file("Local") + "/Tools/t.exe");
    QCOMPARE(tools[0].Arguments, QString()); // present but empty
    QCOMPARE(tools[2].Executable, folder.file("Local") + "/Programs/QuellowPro/Quellow-pro.exe");
    QCOMPARE(expandPathVariables("%UserProfile%|%LOCALAPPDATA%"),
             qEnvironmentVariable("USERPROFILE") + "|" + folder.file("Local"));

    // A file that is there but cannot be read is said so, not taken for no tools configured.
    folder.remove("integrations.ini");
    QVERIFY(QDir(folder.path()).mkdir("integrations.ini"));
    QString error;
    tools = loadIntegrationSettings(folder.file("integrations.ini"), &error);
    QVERIFY2(error.startsWith("Не удалось прочитать " + folder.file("integrations.ini")),
             qPrintable(error));
}

namespace {
const char kLongCaption[] = "Расчёт прочности гофроящика в Tiverno Designer по ГОСТ";
}

void TestIntegrations::toolReceivesTheBox() {
    BrowserFixture f({}, kToolSeed);
    const QString tool = installFakeTool(f.folder);
    const QString plain = installFakeTool(f.folder, "plain tool");
    f.folder.write("integrations.ini",
                   ("[Dremmit]\nPath=" + tool + "\nCaption=Расчет\n[Haskelin]\nPath=\"" + plain +
                    "\"\nArguments=--only this\nCaption=" + kLongCaption + "\n")
                       .toUtf8());
    f.form.reset();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    f.form = std::make_unique<TStandardsMainForm>(nullptr, QStringList{});
    QPushButton* dremmit = f.form->FIntegrationButtons[3];
    QCOMPARE(dremmit->text(), QStringLiteral("Расчет"));
    QCOMPARE(dremmit->geometry(), QRect(0, 104, 286, 30)); // the fourth slot, empty slots above it
    QVERIFY(!dremmit->isHidden());
    QVERIFY(f.form->FIntegrationButtons[0]->isHidden());
    // A caption wider than its button is cut with "…" and shown whole in the tool tip.
    const auto long_ =
        std::find_if(f.form->FIntegrationButtons.begin(), f.form->FIntegrationButtons.end(),
                     [](const QPushButton* b) { return b->toolTip() == QString(kLongCaption); });
    QVERIFY(long_ != f.form->FIntegrationButtons.end());
    QVERIFY((*long_)->text().endsWith(u'…'));
    QVERIFY((*long_)->fontMetrics().horizontalAdvance((*long_)->text()) < (*long_)->width());
    QVERIFY(dremmit->toolTip().isEmpty());

    // The number that is no whole number sorts first; the plain box 5 is the second row.
    f.form->FGrid->setCurrentIndex(f.form->FGrid->model()->index(1, 1));
    QTest::mouseClick(dremmit, Qt::LeftButton);
    QJsonObject call = waitForToolCall(tool);
    const QString json = f.folder.file("data/selected-box.json");
    QCOMPARE(call["workingFolder"].toString(), QFileInfo(tool).absolutePath());
    QCOMPARE(argumentsOf(call),
             (QStringList{"--box-json=" + json, "--length=300", "--width=200", "--height=150",
                          "--gost=ГОСТ 1111-2000", "--number=5"}));
    QCOMPARE(readAll(json), f.form->SelectedJson());

    // A number with a double quote arrives as one argument; numbers follow the comma locale.
    f.form->FGrid->setCurrentIndex(f.form->FGrid->model()->index(0, 1));
    QTest::mouseClick(dremmit, Qt::LeftButton);
    call = waitForToolCall(tool);
    QCOMPARE(argumentsOf(call).mid(1),
             (QStringList{"--length=300,5", "--width=200", "--height=150,25",
                          "--gost=ГОСТ 1111-2000", "--number=5\"A"}));
    QVERIFY(readAll(json).contains("\"boxNumber\":\"5\\\"A\""));

    // A template without placeholders is passed unchanged; the file is written all the same.
    QFile::remove(json);
    QTest::mouseClick(f.form->FIntegrationButtons[4], Qt::LeftButton);
    QCOMPARE(argumentsOf(waitForToolCall(plain)), (QStringList{"--only", "this"}));
    QVERIFY(QFile::exists(json));
}

void TestIntegrations::visibility() {
    BrowserFixture f({}, kToolSeed);
    const QString tool = installFakeTool(f.folder);
    f.folder.write(
        "integrations.ini",
        ("[Tiverno]\nPath=" + tool + "\n[Brunsel]\nPath=" + tool + ".missing\n").toUtf8());
    f.form.reset();
    f.form = std::make_unique<TStandardsMainForm>(nullptr, QStringList{});
    QPushButton* tiverno = f.form->FIntegrationButtons[0];
    QVERIFY(!tiverno->isHidden());                       // a box is current
    QVERIFY(f.form->FIntegrationButtons[1]->isHidden()); // its executable is not there
    QTest::mouseClick(f.form->BViewPdf, Qt::LeftButton);
    QVERIFY(!tiverno->isHidden()); // PDF view, the grid still has a row
    QTest::mouseClick(f.form->BViewSizes, Qt::LeftButton);
    BrowserFixture::type(f.form->FBoxSearch, "нет");
    QVERIFY(tiverno->isHidden()); // empty grid
    f.form->FBoxSearch->clear();
    QVERIFY(!tiverno->isHidden());
    f.form->FList->setCurrentRow(2);
    f.form->ShowSelectedStandard(); // a dimensional standard without boxes
    QVERIFY(tiverno->isHidden());
    f.form->FList->setCurrentRow(4);
    f.form->ShowSelectedStandard(); // a document standard
    QCOMPARE(f.form->FTitle->text(), QStringLiteral("ГОСТ 3333"));
    QVERIFY(tiverno->isHidden());

    BrowserFixture picker({"--select-box-json=x.json"}, kToolSeed);
    QVERIFY(picker.form->FIntegrationButtons.isEmpty());
}

// A Path relative to the folder the program was started in shows the button when the file is
// there; the click starts that same file, although the tool runs in its own folder.
void TestIntegrations::relativePathStartsTheToolShown() {
    BrowserFixture f({}, kToolSeed);
    const QString tool = installFakeTool(f.folder);
    f.folder.write("integrations.ini", "[Tiverno]\nPath=Tools/My Tools/fake tool\n");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(f.folder.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    f.form.reset();
    f.form = std::make_unique<TStandardsMainForm>(nullptr, QStringList{});
    QVERIFY(!f.form->FIntegrationButtons[0]->isHidden());
    QTest::mouseClick(f.form->FIntegrationButtons[0], Qt::LeftButton);
    const QJsonObject call = waitForToolCall(tool);
    QVERIFY2(!call.isEmpty(), "the tool was not started");
}

void TestIntegrations::failedWriteStartsNoTool_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("full file system") << "tmpfs";
    QTest::newRow("write beyond the file-size limit") << "limit";
}

// A full disk under data/: the earlier selected-box.json stays, the error box says why, and the
// tool is not started with a file that does not hold the box.
void TestIntegrations::failedWriteStartsNoTool() {
    QFETCH(QString, fault);
    BrowserFixture f({}, kToolSeed);
    const QString tool = installFakeTool(f.folder);
    f.folder.write("integrations.ini", ("[Tiverno]\nPath=" + tool + "\n").toUtf8());
    // The catalogue lives outside data/, which the small file system covers.
    f.folder.write("settings.ini", "[Database]\nFile=catalogue/Veltara.db\n");
    f.form.reset();
    f.form = std::make_unique<TStandardsMainForm>(nullptr, QStringList{});
    std::unique_ptr<SmallTmpfs> disk;
    if (fault == "tmpfs") {
        disk = std::make_unique<SmallTmpfs>(f.folder.file("data"));
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->reason()));
    }
    const QString json = f.folder.file("data/selected-box.json");
    f.folder.write("data/selected-box.json", "earlier");
    QStringList started;
    Dialogs::hooks().startDetached = [&](const QString& program, const QStringList&,
                                         const QString&) {
        started << program;
        return true;
    };
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == "limit")
            limit = std::make_unique<FileSizeLimit>(100);
        else
            QVERIFY(disk->fill());
        QTest::mouseClick(f.form->FIntegrationButtons[0], Qt::LeftButton);
    }
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(
        f.messages[0].startsWith("error: Не удалось передать выбранный ящик:\r\n" + json + ": "),
        qPrintable(f.messages[0]));
    QVERIFY(started.isEmpty());
    QCOMPARE(readAll(json), QByteArray("earlier"));
    QStringList left = filesIn(f.folder.file("data"));
    left.removeAll(".filler");
    QVERIFY2(!left.join(u' ').contains(".vt"), qPrintable(left.join(u' ')));

    if (disk)
        disk->unfill();
    QTest::mouseClick(f.form->FIntegrationButtons[0], Qt::LeftButton);
    QCOMPARE(started, QStringList{tool});
    QCOMPARE(readAll(json), f.form->SelectedJson());
}

QTEST_MAIN(TestIntegrations)
#include "tst_integrations.moc"
