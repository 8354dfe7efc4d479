#include "base/command_line.h"

#include <QDir>
#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void picker_data();
    void picker();
    void split_data();
    void split();
    void importBoxes_data();
    void importBoxes();
};

void TestCommandLine::picker_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("pickerMode");
    QTest::addColumn<QString>("outputPath"); // relative to the working folder; "" when off
    QTest::addColumn<bool>("splash");

    QTest::newRow("joined") << QStringList{"--select-box-json=out.json"} << true << "out.json"
                            << false;
    QTest::newRow("separate") << QStringList{"--select-box-json", "out.json"} << true << "out.json"
                              << false;
    QTest::newRow("joined capitals")
        << QStringList{"--SELECT-BOX-JSON=out.json"} << true << "out.json" << false;
    QTest::newRow("separate mixed case")
        << QStringList{"--Select-Box-Json", "out.json"} << true << "out.json" << false;
    QTest::newRow("parent folder")
        << QStringList{"--select-box-json=../x/out.json"} << true << "../x/out.json" << false;
    QTest::newRow("dot parts") << QStringList{"--select-box-json=./a/./b/../out.json"} << true
                               << "a/out.json" << false;
    QTest::newRow("separate last") << QStringList{"--select-box-json"} << false << "" << false;
    QTest::newRow("joined empty") << QStringList{"--select-box-json="} << false << "" << false;
    QTest::newRow("first switch decides")
        << QStringList{"--select-box-json=", "--select-box-json=out.json"} << false << "" << false;
    QTest::newRow("next argument whatever it is")
        << QStringList{"--select-box-json", "--verbose"} << true << "--verbose" << false;
    QTest::newRow("empty quoted argument")
        << QStringList{"--select-box-json", ""} << false << "" << false;
    QTest::newRow("not a switch") << QStringList{"--select-box-json-x=out.json"} << false << ""
                                  << true;
    QTest::newRow("none") << QStringList{} << false << "" << true;
    QTest::newRow("other arguments first")
        << QStringList{"-v", "--select-box-json", "a b.json"} << true << "a b.json" << false;
    QTest::newRow("absolute path kept")
        << QStringList{"--select-box-json=/tmp/o.json"} << true << "/tmp/o.json" << false;
}

void TestCommandLine::picker() {
    QFETCH(QStringList, args);
    QFETCH(bool, pickerMode);
    QFETCH(QString, outputPath);
    QFETCH(bool, splash);

    const QString cwd = QDir::currentPath();
    const PickerCommandLine parsed = parseCommandLine(args, cwd);
    QCOMPARE(parsed.pickerMode, pickerMode);
    const QString expected =
        outputPath.isEmpty() ? QString() : QDir::cleanPath(QDir(cwd).absoluteFilePath(outputPath));
    QCOMPARE(parsed.outputPath, expected);
    QCOMPARE(!isPickerCommandLine(args), splash);
}

void TestCommandLine::split_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("args");

    QTest::newRow("blanks separate") << "a  b\tc" << QStringList{"a", "b", "c"};
    QTest::newRow("quotes group") << R"(--box-json="C:\Apps\My Cat\x.json" --n=5)"
                                  << QStringList{R"(--box-json=C:\Apps\My Cat\x.json)", "--n=5"};
    QTest::newRow("escaped quote") << R"(--number="5\"A")" << QStringList{R"(--number=5"A)"};
    QTest::newRow("backslashes not before quote") << R"(a\\b\c)" << QStringList{R"(a\\b\c)"};
    QTest::newRow("even backslashes then quote") << R"("a\\" b)" << QStringList{R"(a\)", "b"};
    QTest::newRow("odd backslashes then quote") << R"("a\\\"" b)" << QStringList{R"(a\")", "b"};
    QTest::newRow("doubled quote inside quotes") << R"(a"b"" c d)" << QStringList{R"(ab" c d)"};
    QTest::newRow("empty pair is an empty argument") << R"(a "" b)" << QStringList{"a", "", "b"};
    QTest::newRow("empty pair at the end") << R"(a "")" << QStringList{"a", ""};
    QTest::newRow("empty pair before text") << R"(""abc)" << QStringList{"abc"};
    QTest::newRow("empty value inside argument") << R"(--number="")" << QStringList{"--number="};
    QTest::newRow("only blanks") << "   " << QStringList{};
    QTest::newRow("cyrillic") << R"(--gost="ГОСТ 1111-2000")"
                              << QStringList{"--gost=ГОСТ 1111-2000"};
    QTest::newRow("unclosed quote runs to the end") << R"(a "b c)" << QStringList{"a", "b c"};
}

void TestCommandLine::split() {
    QFETCH(QString, text);
    QFETCH(QStringList, args);
    QCOMPARE(splitWindowsCommandLine(text), args);
}

void TestCommandLine::importBoxes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("file"); // relative to the working folder; "" when not given
    QTest::addColumn<QString>("standard");

    QTest::newRow("both") << QStringList{"--import-boxes=a b.xlsx", "--standard=16535-95"} << true
                          << "a b.xlsx"
                          << "16535-95";
    QTest::newRow("standard first, capitals")
        << QStringList{"--STANDARD=ГОСТ 9142-2021", "--Import-Boxes=../x/boxes.xls"} << true
        << "../x/boxes.xls"
        << "ГОСТ 9142-2021";
    QTest::newRow("no file") << QStringList{"--import-boxes", "--standard=1"} << true << ""
                             << "1";
    QTest::newRow("empty file") << QStringList{"--import-boxes="} << true << ""
                                << "";
    QTest::newRow("first of each counts")
        << QStringList{"--import-boxes=a.xlsx", "--import-boxes=b.xlsx", "--standard=1",
                       "--standard=2"}
        << true << "a.xlsx"
        << "1";
    QTest::newRow("not the switch")
        << QStringList{"--import-boxes-x=a.xlsx", "--standard=1"} << false << ""
        << "1";
    QTest::newRow("picker switch only") << QStringList{"--select-box-json=out.json"} << false << ""
                                        << "";
}

void TestCommandLine::importBoxes() {
    QFETCH(QStringList, args);
    QFETCH(bool, present);
    QFETCH(QString, file);
    QFETCH(QString, standard);
    const QString cwd = QDir::currentPath();
    const ImportCommandLine parsed = parseImportCommandLine(args, cwd);
    QCOMPARE(parsed.present, present);
    QCOMPARE(isImportCommandLine(args), present);
    QCOMPARE(parsed.file,
             file.isEmpty() ? QString() : QDir::cleanPath(QDir(cwd).absoluteFilePath(file)));
    QCOMPARE(parsed.standardCode, standard);
    // The import switches do not touch how the picker switch is recognised.
    const QStringList withPicker = args + QStringList{"--select-box-json", "out.json"};
    QVERIFY(isPickerCommandLine(withPicker));
    QVERIFY(parseCommandLine(withPicker, cwd).pickerMode);
    QCOMPARE(runsImportCommand(args), present && !isPickerCommandLine(args));
    QVERIFY(!runsImportCommand(withPicker));
    QCOMPARE(isPickerCommandLine(args), args.contains("--select-box-json=out.json"));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
