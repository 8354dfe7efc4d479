// The workbook reader: first worksheet, used range and cell values of real .xlsx and .xls files,
// and a clear failure naming the file for every kind of bad file.
#include "app/errors.h"
#include "import/workbook.h"
#include "test_support.h"
#include "tst_import_support.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
const QByteArray kMain = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";

QString describe(const CellValue& v) {
    switch (v.kind) {
    case CellValue::Kind::Number:
        return QStringLiteral("number ") +
               QString::number(v.number, 'g', QLocale::FloatingPointShortest);
    case CellValue::Kind::Text:
        return QStringLiteral("text %1").arg(v.text);
    case CellValue::Kind::Empty:
        break;
    }
    return QStringLiteral("empty");
}

QString rangeOf(const Worksheet& s) {
    return QStringLiteral("%1,%2:%3,%4")
        .arg(s.firstRow())
        .arg(s.firstColumn())
        .arg(s.lastRow())
        .arg(s.lastColumn());
}
} // namespace

class TestWorkbookReader : public QObject {
    Q_OBJECT
private slots:
    void xlsxWrittenByALibrary_data();
    void xlsxWrittenByALibrary();
    void sheetLargerThanOneRun();
    void handWrittenCells_data();
    void handWrittenCells();
    void firstWorksheetInWorkbookOrder();
    void xlsFixture();
    void formatIsToldByContent();
    void badFiles_data();
    void badFiles();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestWorkbookReader::xlsxWrittenByALibrary_data() {
    QTest::addColumn<bool>("constantMemory");
    QTest::newRow("shared strings") << false;
    QTest::newRow("inline strings") << true;
}

void TestWorkbookReader::xlsxWrittenByALibrary() {
    QFETCH(bool, constantMemory);
    lxw_workbook_options options{};
    options.constant_memory = constantMemory;
    const QString file = path(QStringLiteral("library.xlsx"));
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Ящики");
    // Used range C3:H5, nothing at A1.
    worksheet_write_string(sheet, 2, 2, "Номер ящика", nullptr);
    worksheet_write_number(sheet, 2, 3, 12.5, nullptr);
    worksheet_write_formula_num(sheet, 2, 4, "=D3*2", nullptr, 25);
    worksheet_write_formula_str(sheet, 2, 5, "=\"а\"&\"б\"", nullptr, "аб");
    worksheet_write_boolean(sheet, 2, 6, 1, nullptr);
    worksheet_write_string(sheet, 3, 2, "  с пробелами  ", nullptr);
    worksheet_write_blank(sheet, 4, 7, bold); // formatted, no value: still in the used range
    workbook_add_worksheet(book, "Второй");
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    const Worksheet s = readFirstWorksheet(file);
    QCOMPARE(s.name, QStringLiteral("Ящики"));
    QCOMPARE(rangeOf(s), QStringLiteral("3,3:5,8"));
    QCOMPARE(describe(s.cell(3, 3)), QStringLiteral("text Номер ящика"));
    QCOMPARE(describe(s.cell(3, 4)), QStringLiteral("number 12.5"));
    QCOMPARE(describe(s.cell(3, 5)), QStringLiteral("number 25"));
    QCOMPARE(describe(s.cell(3, 6)), QStringLiteral("text аб"));
    QCOMPARE(describe(s.cell(3, 7)), QStringLiteral("text TRUE"));
    QCOMPARE(describe(s.cell(4, 3)), QStringLiteral("text   с пробелами  "));
    QCOMPARE(describe(s.cell(5, 8)), QStringLiteral("empty"));
    QCOMPARE(describe(s.cell(1, 1)), QStringLiteral("empty"));
    QCOMPARE(s.valueCount(), 6);
}

void TestWorkbookReader::sheetLargerThanOneRun() {
    // Some megabytes of sheet XML, read a run of rows at a time: no row lost or repeated.
    const int rows = 30000;
    lxw_workbook* book = workbook_new(QFile::encodeName(path("large.xlsx")).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    for (int r = 0; r < rows; ++r) {
        worksheet_write_number(sheet, static_cast<lxw_row_t>(r), 0, r + 1, nullptr);
        worksheet_write_string(sheet, static_cast<lxw_row_t>(r), 1,
                               QByteArray("ящик " + QByteArray::number(r + 1)).constData(),
                               nullptr);
    }
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    const Worksheet s = readFirstWorksheet(path("large.xlsx"));
    QCOMPARE(rangeOf(s), QStringLiteral("1,1:%1,2").arg(rows));
    QCOMPARE(s.valueCount(), 2 * rows);
    for (int r = 1; r <= rows; r += 997) {
        QCOMPARE(s.cell(r, 1).number, double(r));
        QCOMPARE(s.cell(r, 2).text, QStringLiteral("ящик %1").arg(r));
    }
}

void TestWorkbookReader::handWrittenCells_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::newRow("rich text runs, phonetic run left out") << 1 << 1 << "text Длина, мм";
    QTest::newRow("cell without reference follows the one before") << 1 << 2 << "number 7";
    QTest::newRow("then the next") << 1 << 3 << "text #DIV/0!";
    QTest::newRow("lower-case reference") << 1 << 5 << "number -0.0015";
    QTest::newRow("inline rich text") << 2 << 1 << "text ab c";
    QTest::newRow("escaped control character") << 2 << 2 << "text a\rb_x";
    QTest::newRow("formula text result with markup") << 2 << 3 << "text <&>";
    QTest::newRow("formula without a result") << 2 << 4 << "empty";
    QTest::newRow("row without reference follows the row before") << 3 << 1 << "number 3";
    QTest::newRow("false") << 3 << 2 << "text FALSE";
    QTest::newRow("blank shared string") << 3 << 3 << "text  ";
    QTest::newRow("prefixed elements") << 9 << 2 << "number 42";
    QTest::newRow("number written with a plus sign and blanks") << 9 << 3 << "number 10";
}

void TestWorkbookReader::handWrittenCells() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, value);
    const QByteArray strings =
        "<sst" + kMain +
        R"(><si><r><t>Длина</t></r><r><rPr><b/></rPr><t xml:space="preserve">, мм</t></r>)"
        R"(<rPh sb="0" eb="1"><t>ДЛИНА</t></rPh></si><si><t xml:space="preserve"> </t></si></sst>)";
    const QByteArray sheet =
        "<worksheet" + kMain +
        R"(><sheetData>)"
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c><v>7</v></c><c t="e"><v>#DIV/0!</v></c>)"
        R"(<c r="e1"><v>-1.5E-3</v></c></row>)"
        R"(<row r="2"><c r="A2" t="inlineStr"><is><r><t>ab</t></r><r><t xml:space="preserve"> c</t></r></is></c>)"
        R"(<c r="B2" t="inlineStr"><is><t>a_x000D_b_x</t></is></c>)"
        R"(<c r="C2" t="str"><f>"&lt;&amp;&gt;"</f><v>&lt;&amp;&gt;</v></c>)"
        R"(<c r="D2"><f>1/0</f></c></row>)"
        R"(<row><c r="A3"><v>3</v></c><c r="B3" t="b"><v>0</v></c><c r="C3" t="s"><v>1</v></c></row>)"
        R"(</sheetData></worksheet>)";
    // A second sheet part in the prefixed style some writers use.
    const QByteArray prefixed =
        R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<x:sheetData><x:row r="9"><x:c r="B9"><x:v>42</x:v></x:c><x:c><x:v> +10 </x:v></x:c>)"
        R"(</x:row></x:sheetData></x:worksheet>)";
    const QString file = path(QStringLiteral("hand.xlsx"));
    QVERIFY(writeZip(file, minimalPackage(row < 9 ? sheet : prefixed, strings)));
    QCOMPARE(describe(readFirstWorksheet(file).cell(row, column)), value);
}

void TestWorkbookReader::firstWorksheetInWorkbookOrder() {
    // The workbook part is not where Excel puts it, its first sheet is a chart sheet, and its
    // first worksheet is stored as "sheet2": only the workbook's own order counts.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const auto cellSheet = [](const char* text) {
        return "<worksheet" + kMain + R"(><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>)" +
               QByteArray(text) + "</t></is></c></row></sheetData></worksheet>";
    };
    const QList<ZipMember> package{
        {"_rels/.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId9" Type=")" +
             rel + R"(officeDocument" Target="/book/main.xml"/></Relationships>)"},
        {"book/main.xml",
         "<workbook" + kMain +
             R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
             R"(<sheets><sheet name="Диаграмма" sheetId="3" r:id="rId3"/>)"
             R"(<sheet name="Первый" sheetId="2" r:id="rId2"/><sheet name="Второй" sheetId="1" r:id="rId1"/>)"
             R"(</sheets></workbook>)"},
        {"book/_rels/main.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" +
             rel + R"(worksheet" Target="../sheets/sheet1.xml"/>)" +
             R"(<Relationship Id="rId2" Type=")" + rel +
             R"(worksheet" Target="./../sheets/sheet2.xml"/>)" +
             R"(<Relationship Id="rId3" Type=")" + rel +
             R"(chartsheet" Target="../sheets/chart1.xml"/></Relationships>)"},
        {"sheets/sheet1.xml", cellSheet("второй")},
        {"sheets/sheet2.xml", cellSheet("первый")},
        {"sheets/chart1.xml", "<chartsheet/>"},
    };
    const QString file = path(QStringLiteral("order.xlsx"));
    QVERIFY(writeZip(file, package));
    const Worksheet s = readFirstWorksheet(file);
    QCOMPARE(s.name, QStringLiteral("Первый"));
    QCOMPARE(describe(s.cell(1, 1)), QStringLiteral("text первый"));
}

void TestWorkbookReader::xlsFixture() {
    const Worksheet s = readFirstWorksheet(fixturePath(QStringLiteral("boxes.xls")));
    QCOMPARE(s.name, QStringLiteral("Ящики"));
    QCOMPARE(rangeOf(s), QStringLiteral("1,2:6,6"));
    QCOMPARE(describe(s.cell(1, 2)), QStringLiteral("text Номер ящика"));
    QCOMPARE(describe(s.cell(2, 2)), QStringLiteral("number 1"));
    QCOMPARE(describe(s.cell(3, 3)), QStringLiteral("number 380.5"));
    QCOMPARE(describe(s.cell(5, 3)), QStringLiteral("text 400,5"));
    QCOMPARE(describe(s.cell(4, 2)), QStringLiteral("empty"));
    QCOMPARE(describe(s.cell(6, 4)), QStringLiteral("empty")); // a formula: freexl gives no value
}

void TestWorkbookReader::formatIsToldByContent() {
    const QString xlsNamedXlsx = path(QStringLiteral("really-xls.xlsx"));
    QFile::remove(xlsNamedXlsx);
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("boxes.xls")), xlsNamedXlsx));
    QCOMPARE(describe(readFirstWorksheet(xlsNamedXlsx).cell(2, 2)), QStringLiteral("number 1"));

    const QString xlsxNamedXls = path(QStringLiteral("really-xlsx.xls"));
    QVERIFY(writeXlsx(xlsxNamedXls, {{QStringLiteral("Номер")}}));
    QCOMPARE(describe(readFirstWorksheet(xlsxNamedXls).cell(1, 1)), QStringLiteral("text Номер"));
}

void TestWorkbookReader::badFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("memberLimit");
    QTest::addColumn<qint64>("totalLimit");
    QTest::addColumn<QString>("reason");

    const WorkbookLimits defaults;
    const auto row = [&](const char* name, const QString& file, const char* reason,
                         qint64 member = -1, qint64 total = -1) {
        QTest::newRow(name) << file << (member < 0 ? defaults.maxMemberBytes : member)
                            << (total < 0 ? defaults.maxTotalBytes : total)
                            << QString::fromUtf8(reason);
    };
    QVERIFY(m_dir.isValid());
    const QString good = path(QStringLiteral("good.xlsx"));
    QVERIFY(writeXlsx(good, {{QStringLiteral("Номер"), 1.0}}));
    const QByteArray goodBytes = readAll(good);
    const auto make = [&](const char* name, const QByteArray& bytes) {
        const QString file = path(QString::fromUtf8(name));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", name);
        return file;
    };
    const auto zipOf = [&](const char* name, const QList<ZipMember>& members) {
        const QString file = path(QString::fromUtf8(name));
        if (!writeZip(file, members))
            qFatal("cannot write %s", name);
        return file;
    };
    const QByteArray sheetXml = "<worksheet" + kMain +
                                R"(><sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"
                                R"(</sheetData></worksheet>)";

    row("missing file", path(QStringLiteral("нет такого.xlsx")), "файл не найден");
    row("empty file", make("empty.xlsx", {}), "не является книгой Excel");
    row("text file", make("text.xlsx", "Номер;Длина\n1;300\n"), "не является книгой Excel");
    row("zip without a workbook", zipOf("other.xlsx", {{"readme.txt", "hello"}}),
        "не является книгой Excel");
    row("truncated zip", make("truncated.xlsx", goodBytes.left(goodBytes.size() / 2)),
        "архив книги повреждён");
    // The sheet is stored uncompressed so its bytes can be spoiled in place: the checksum fails.
    QList<ZipMember> stored = minimalPackage(sheetXml);
    stored.last().stored = true;
    const QString spoiled = zipOf("spoiled.xlsx", stored);
    QByteArray spoiledBytes = readAll(spoiled);
    spoiledBytes.replace("<sheetData>", "<sheetDatX>");
    row("spoiled zip member", make("spoiled.xlsx", spoiledBytes), "контрольная сумма");
    row("damaged XML",
        zipOf("xml.xlsx", minimalPackage("<worksheet" + kMain + "><sheetData><row r=\"1\"><c>")),
        "часть «xl/worksheets/sheet1.xml» повреждена: ошибка XML");
    row("shared string that is not there",
        zipOf("sst.xlsx", minimalPackage("<worksheet" + kMain +
                                         R"(><sheetData><row><c r="A1" t="s"><v>3</v></c></row>)"
                                         R"(</sheetData></worksheet>)")),
        "в ячейке A1 нет строки с номером «3»");
    row("cell outside the sheet",
        zipOf("far.xlsx", minimalPackage("<worksheet" + kMain +
                                         R"(><sheetData><row><c r="XFE1"><v>1</v></c></row>)"
                                         R"(</sheetData></worksheet>)")),
        "неверная ссылка на ячейку «XFE1»");
    row("password-protected xlsx", fixturePath(QStringLiteral("protected.xlsx")),
        "книга защищена паролем");
    row("password-protected xls", fixturePath(QStringLiteral("protected.xls")),
        "книга защищена паролем");
    // The same compound file with its stream renamed is no encrypted workbook, and no .xls.
    QByteArray renamed = readAll(fixturePath(QStringLiteral("protected.xlsx")));
    const QByteArray stream =
        QByteArray::fromRawData(reinterpret_cast<const char*>(u"EncryptedPackage"), 32);
    QVERIFY(renamed.contains(stream));
    renamed.replace(stream, QByteArray(reinterpret_cast<const char*>(u"EncryptedPackagf"), 32));
    row("compound file without a workbook", make("compound.xls", renamed),
        "не является книгой Excel");
    // A part that inflates past the limit: a million blanks in the sheet, a 64 KiB limit.
    const QByteArray blanks(1 << 20, ' ');
    row("zip bomb", zipOf("bomb.xlsx", minimalPackage(sheetXml + blanks)),
        "часть «xl/worksheets/sheet1.xml» после распаковки больше допустимых 65536 байт", 65536);
    // Parts each within the limit, together past it.
    const QByteArray someBlanks(600000, ' ');
    row("zip bomb over several parts",
        zipOf("bomb2.xlsx",
              minimalPackage(sheetXml + someBlanks, "<sst" + kMain + "/>" + someBlanks)),
        "части книги после распаковки больше допустимых 1 МиБ", 2 << 20, 1 << 20);
}

void TestWorkbookReader::badFiles() {
    QFETCH(QString, file);
    QFETCH(qint64, memberLimit);
    QFETCH(qint64, totalLimit);
    QFETCH(QString, reason);
    try {
        readFirstWorksheet(file, WorkbookLimits{memberLimit, totalLimit});
        QFAIL("no failure");
    } catch (const FileError& e) {
        const QString prefix = QStringLiteral("Не удалось прочитать книгу Excel «%1»: ")
                                   .arg(QFileInfo(file).fileName());
        QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "tst_workbook_reader.moc"
