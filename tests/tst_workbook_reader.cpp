// The workbook reader: first worksheet, used range and cell values of real .xlsx and .xls files,
// and a clear failure naming the file for every kind of bad file.
#include "base/errors.h"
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
    case CellValue::Kind::Uncalculated:
        return QStringLiteral("uncalculated");
    case CellValue::Kind::Error:
        return QStringLiteral("error %1").arg(v.text);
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

// A formula's cached result that is no number: its kind and value in the first bytes.
QByteArray formulaResult(int kind, int value = 0) {
    return le16(quint32(kind)) + le16(quint32(value)) + le16(0) + le16(0xFFFF);
}
QByteArray formula(const QByteArray& result) {
    return result + le16(0) + le32(0) + le16(0);
}

// The first worksheet of the .xls cases: every kind of cell record, shared strings in
// CONTINUE records, behind a chart sheet and before a second worksheet.
QByteArray recordsWorkbook() {
    const QByteArray wide = "\x01";
    const auto utf16 = [](const QString& t) {
        return QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
    };
    // Shared strings: 1 starts 8-bit and goes on 16-bit after the record's end, 2 has rich-text
    // runs and phonetic data split over two records, 4 starts 16-bit and goes on 8-bit.
    const QByteArray sst =
        biffRecord(0x00FC, le32(5) + le32(5) + biffText(QStringLiteral("Номер ящика")) + le16(12) +
                               '\0' + "Length ") +
        biffRecord(0x003C, wide + utf16(QStringLiteral("длина")) + le16(3) + "\x0D" + le16(1) +
                               le32(6) + utf16(QStringLiteral("абв")) + "\x01\x02") +
        biffRecord(0x003C, QByteArray("\x03\x04") + "PHONET" + le16(1) + '\0' + "x" + le16(4) +
                               wide + utf16(QStringLiteral("Ящ"))) +
        biffRecord(0x003C, QByteArray(1, '\0') + "ik");
    const auto rk = [](int row, int column, quint32 value) {
        return biffCell(0x027E, row, column, le32(value));
    };
    const QByteArray cells =
        biffCell(0x00FD, 0, 0, le32(0)) + biffCell(0x00FD, 0, 1, le32(1)) +
        biffCell(0x00FD, 0, 2, le32(2)) + biffCell(0x00FD, 0, 3, le32(3)) +
        biffCell(0x00FD, 0, 4, le32(4)) +
        // RK: integer, integer / 100, high bits of a double, the same / 100, negative
        rk(1, 0, 300 << 2 | 2) + rk(1, 1, 38050 << 2 | 3) + rk(1, 2, 0x40040000) +
        rk(1, 3, 0x405EC000 | 1) + rk(1, 4, quint32(-7) << 2 | 2) +
        biffRecord(0x00BD, le16(2) + le16(1) + le16(0) + le32(1 << 2 | 2) + le16(0) +
                               le32(quint32(-150) << 2 | 3) + le16(0) + le32(0x3FE00000) +
                               le16(3)) +
        biffCell(0x0203, 3, 0, leDouble(45000.25)) +
        biffCell(0x0204, 3, 1, biffText(QStringLiteral("метка"))) +
        biffCell(0x00D6, 3, 2, biffText(QStringLiteral("жирный")) + le16(1) + le32(0)) +
        biffCell(0x0205, 3, 3, QByteArray("\x01\x00", 2)) +
        biffCell(0x0205, 3, 4, QByteArray("\x07\x01", 2)) +
        biffCell(0x0205, 3, 5, QByteArray("\x2A\x01", 2)) +
        biffCell(0x0205, 3, 6, QByteArray("\x2B\x01", 2)) +
        biffCell(0x0205, 3, 7, QByteArray("\x63\x01", 2)) +
        biffCell(0x0006, 4, 0, formula(leDouble(600))) +
        biffCell(0x0006, 4, 1, formula(formulaResult(0))) + biffRecord(0x04BC, QByteArray(10, 0)) +
        biffRecord(0x0207, biffText(QStringLiteral("итог"))) +
        biffCell(0x0006, 4, 2, formula(formulaResult(1, 0))) +
        biffCell(0x0006, 4, 3, formula(formulaResult(2, 0x17))) +
        biffCell(0x0006, 4, 4, formula(formulaResult(3))) +
        biffRecord(0x00BE, le16(5) + le16(0) + le16(0) + le16(0) + le16(1)) +
        biffCell(0x0201, 6, 7) +
        // Out of sheet order, and twice: the last value counts.
        biffCell(0x0203, 2, 5, leDouble(8)) + biffCell(0x0203, 2, 5, leDouble(9));
    return xlsWorkbook(
        sst, {{biffText(QStringLiteral("Диаграмма"), true), 2, biffCell(0x0203, 0, 0, leDouble(1))},
              {biffText(QStringLiteral("Ящики"), true), 0, cells},
              {biffText(QStringLiteral("Другой"), true), 0, biffCell(0x0203, 0, 0, leDouble(2))}});
}
} // namespace

class TestWorkbookReader : public QObject {
    Q_OBJECT
private slots:
    void cellsGivenOutOfOrder();
    void xlsxWrittenByALibrary_data();
    void xlsxWrittenByALibrary();
    void sheetLargerThanOneRun();
    void handWrittenCells_data();
    void handWrittenCells();
    void firstWorksheetInWorkbookOrder();
    void xlsFixture();
    void xlsRecords_data();
    void xlsRecords();
    void xlsStorage_data();
    void xlsStorage();
    void xlsExcel95_data();
    void xlsExcel95();
    void xlsLargeSheet();
    void formatIsToldByContent();
    void badFiles_data();
    void badFiles();
    void isoDatesOfAWriter();
    void isoDatesAsOtherWritersSpellThem_data();
    void isoDatesAsOtherWritersSpellThem();
    void numbersPastTheLargestDouble_data();
    void numbersPastTheLargestDouble();
    void uncalculatedFormula();
    void firstVisibleWorksheet();
    void xlsLongTexts_data();
    void xlsLongTexts();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        return f.fileName();
    }
    QTemporaryDir m_dir;
};

// Files may list cells in any order and one cell twice; the later value counts.
void TestWorkbookReader::cellsGivenOutOfOrder() {
    Worksheet s;
    s.setCell(3, 2, CellValue::fromNumber(32));
    s.setCell(1, 5, CellValue::fromText(QStringLiteral("first")));
    s.setCell(2, 1, CellValue::fromNumber(21));
    s.setCell(1, 5, CellValue::fromText(QStringLiteral("second")));
    s.touch(4, 1);
    QCOMPARE(describe(s.cell(1, 5)), QStringLiteral("text second"));
    QCOMPARE(describe(s.cell(2, 1)), QStringLiteral("number 21"));
    s.setCell(1, 1, CellValue::fromNumber(11)); // after a read, out of order again
    QCOMPARE(describe(s.cell(1, 1)), QStringLiteral("number 11"));
    QCOMPARE(describe(s.cell(3, 2)), QStringLiteral("number 32"));
    QCOMPARE(s.valueCount(), 4);
    QCOMPARE(s.cell(4, 1).isEmpty(), true);
    QCOMPARE(rangeOf(s), QStringLiteral("1,1:4,5"));
}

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
    QTest::newRow("then the next") << 1 << 3 << "error #DIV/0!";
    QTest::newRow("lower-case reference") << 1 << 5 << "number -0.0015";
    QTest::newRow("inline rich text") << 2 << 1 << "text ab c";
    QTest::newRow("escaped control character") << 2 << 2 << "text a\rb_x";
    QTest::newRow("formula text result with markup") << 2 << 3 << "text <&>";
    QTest::newRow("formula without a result") << 2 << 4 << "uncalculated";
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
    // The formula C2*2: xlwt stores no computed result, only an empty text in its place.
    QCOMPARE(describe(s.cell(6, 4)), QStringLiteral("text "));
    QCOMPARE(describe(s.cell(6, 5)), QStringLiteral("number 400"));
}

void TestWorkbookReader::xlsRecords_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::newRow("shared string") << 1 << 1 << "text Номер ящика";
    QTest::newRow("shared string going on 16-bit in CONTINUE") << 1 << 2 << "text Length длина";
    QTest::newRow("shared rich string with phonetic data") << 1 << 3 << "text абв";
    QTest::newRow("shared string after one split mid-runs") << 1 << 4 << "text x";
    QTest::newRow("shared string going on 8-bit in CONTINUE") << 1 << 5 << "text Ящik";
    QTest::newRow("RK integer") << 2 << 1 << "number 300";
    QTest::newRow("RK integer / 100") << 2 << 2 << "number 380.5";
    QTest::newRow("RK double") << 2 << 3 << "number 2.5";
    QTest::newRow("RK double / 100") << 2 << 4 << "number 1.23";
    QTest::newRow("RK negative integer") << 2 << 5 << "number -7";
    QTest::newRow("MULRK first") << 3 << 2 << "number 1";
    QTest::newRow("MULRK integer / 100") << 3 << 3 << "number -1.5";
    QTest::newRow("MULRK last") << 3 << 4 << "number 0.5";
    QTest::newRow("number, a date") << 4 << 1 << "number 45000.25";
    QTest::newRow("label") << 4 << 2 << "text метка";
    QTest::newRow("rich label") << 4 << 3 << "text жирный";
    QTest::newRow("boolean") << 4 << 4 << "text TRUE";
    QTest::newRow("error") << 4 << 5 << "error #DIV/0!";
    QTest::newRow("error n/a") << 4 << 6 << "error #N/A";
    QTest::newRow("error getting data") << 4 << 7 << "error #GETTING_DATA";
    QTest::newRow("error of a later Excel") << 4 << 8 << "error #ERR99";
    QTest::newRow("formula number") << 5 << 1 << "number 600";
    QTest::newRow("formula text after a shared formula") << 5 << 2 << "text итог";
    QTest::newRow("formula boolean") << 5 << 3 << "text FALSE";
    QTest::newRow("formula error") << 5 << 4 << "error #REF!";
    QTest::newRow("formula empty text") << 5 << 5 << "text ";
    QTest::newRow("MULBLANK") << 6 << 1 << "empty";
    QTest::newRow("blank") << 7 << 8 << "empty";
    QTest::newRow("listed late and twice") << 3 << 6 << "number 9";
}

void TestWorkbookReader::xlsRecords() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, value);
    const QString file = write(QStringLiteral("records.xls"),
                               compoundFile(QStringLiteral("Workbook"), recordsWorkbook()));
    QCOMPARE(describe(readFirstWorksheet(file).cell(row, column)), value);
}

void TestWorkbookReader::xlsStorage_data() {
    QTest::addColumn<qsizetype>("streamSize");
    QTest::addColumn<qsizetype>("sectorSize");
    QTest::newRow("mini stream") << qsizetype(0) << qsizetype(512);
    QTest::newRow("stream of its own") << qsizetype(5000) << qsizetype(512);
    QTest::newRow("mini stream, 4096-byte sectors") << qsizetype(0) << qsizetype(4096);
    QTest::newRow("stream of its own, 4096-byte sectors") << qsizetype(9000) << qsizetype(4096);
}

void TestWorkbookReader::xlsStorage() {
    QFETCH(qsizetype, streamSize);
    QFETCH(qsizetype, sectorSize);
    // Writers pad the workbook stream so that it leaves the mini stream.
    const QByteArray stream = recordsWorkbook().leftJustified(streamSize, '\0');
    const QString file = write(QStringLiteral("storage.xls"),
                               compoundFile(QStringLiteral("Workbook"), stream, sectorSize));
    const Worksheet s = readFirstWorksheet(file);
    QCOMPARE(s.name, QStringLiteral("Ящики"));
    QCOMPARE(rangeOf(s), QStringLiteral("1,1:7,8"));
    QCOMPARE(s.valueCount(), 27);
    QCOMPARE(describe(s.cell(1, 2)), QStringLiteral("text Length длина"));
    QCOMPARE(describe(s.cell(5, 2)), QStringLiteral("text итог"));
}

void TestWorkbookReader::xlsExcel95_data() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("formulaText");
    QTest::newRow("cp1251") << 1251 << "Лист"
                            << "Ящик"
                            << "итог";
    QTest::newRow("no code page: Latin-1") << 0 << "Ëèñò"
                                           << "ßùèê"
                                           << "èòîã";
}

void TestWorkbookReader::xlsExcel95() {
    QFETCH(int, codePage);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, formulaText);
    // BIFF5: 8-bit texts with a 16-bit length (8-bit for the sheet name), in the code page.
    const QByteArray records = biffCell(0x0204, 0, 0, le16(4) + "\xDF\xF9\xE8\xEA") +
                               biffCell(0x0203, 1, 0, leDouble(12.5)) +
                               biffCell(0x0006, 2, 0, formula(formulaResult(0))) +
                               biffRecord(0x0207, le16(4) + "\xE8\xF2\xEE\xE3");
    const QByteArray globals =
        codePage ? biffRecord(0x0042, le16(quint32(codePage))) : QByteArray();
    const QByteArray book =
        xlsWorkbook(globals, {{QByteArray("\x04\xCB\xE8\xF1\xF2"), 0, records}}, 0x0500);
    const QString file =
        write(QStringLiteral("excel95.xls"), compoundFile(QStringLiteral("Book"), book));
    const Worksheet s = readFirstWorksheet(file);
    QCOMPARE(s.name, name);
    QCOMPARE(describe(s.cell(1, 1)), QStringLiteral("text ") + label);
    QCOMPARE(describe(s.cell(2, 1)), QStringLiteral("number 12.5"));
    QCOMPARE(describe(s.cell(3, 1)), QStringLiteral("text ") + formulaText);
}

void TestWorkbookReader::xlsLargeSheet() {
    // As many rows as a sheet of .xls holds, and a file large enough that the header's list of
    // FAT sectors does not cover it: the rest are listed in DIFAT sectors.
    const int rows = 65000;
    QByteArray records;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 4; ++c)
            records += biffCell(0x0203, r, c, leDouble(r + c / 10.0));
        records += biffCell(0x0204, r, 4, biffText(QStringLiteral("коробка номер %1").arg(r + 1)));
    }
    const QByteArray file =
        compoundFile(QStringLiteral("Workbook"),
                     xlsWorkbook({}, {{biffText(QStringLiteral("Лист1"), true), 0, records}}));
    QVERIFY(file.size() > 109 * 128 * 512);
    const Worksheet s = readFirstWorksheet(write(QStringLiteral("large.xls"), file));
    QCOMPARE(rangeOf(s), QStringLiteral("1,1:%1,5").arg(rows));
    QCOMPARE(s.valueCount(), 5 * rows);
    for (int r = 1; r <= rows; r += 997) {
        QCOMPARE(s.cell(r, 4).number, r - 1 + 0.3);
        QCOMPARE(s.cell(r, 5).text, QStringLiteral("коробка номер %1").arg(r));
    }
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
    QTest::addColumn<qint64>("cellLimit");
    QTest::addColumn<QString>("reason");

    const WorkbookLimits defaults;
    const auto row = [&](const char* name, const QString& file, const char* reason,
                         qint64 member = -1, qint64 total = -1, qint64 cells = -1) {
        QTest::newRow(name) << file << (member < 0 ? defaults.maxMemberBytes : member)
                            << (total < 0 ? defaults.maxTotalBytes : total)
                            << (cells < 0 ? defaults.maxCells : cells) << QString::fromUtf8(reason);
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
    row("file larger than reading may inflate", good, "файл слишком велик", -1,
        goodBytes.size() - 1);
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
    // Damaged .xls files, each a small workbook with one fault.
    const auto xls = [&](const QByteArray& records, const QByteArray& globals = {}) {
        return compoundFile(
            QStringLiteral("Workbook"),
            xlsWorkbook(globals, {{biffText(QStringLiteral("Лист1"), true), 0, records}}));
    };
    const QByteArray number = biffCell(0x0203, 0, 0, leDouble(1));
    // A stream of its own, from sector 3 on (after the FAT, directory and mini FAT): sector 5
    // leads back to sector 4.
    QByteArray looping =
        compoundFile(QStringLiteral("Workbook"),
                     xlsWorkbook({}, {{biffText(QStringLiteral("Лист1"), true), 0, number}})
                         .leftJustified(5000, '\0'));
    looping.replace(512 + 5 * 4, 4, le32(4));
    row("xls sector chain that loops", make("loop.xls", looping), "цепочка секторов зациклена");
    row("xls shared string past the table",
        make("sst.xls",
             xls(biffCell(0x00FD, 0, 0, le32(1)),
                 biffRecord(0x00FC, le32(1) + le32(1) + biffText(QStringLiteral("один"))))),
        "в ячейке A1 нет строки с номером «1»");
    QByteArray cut = xlsWorkbook({}, {{biffText(QStringLiteral("Лист1"), true), 0, number}});
    cut.chop(4); // the sheet's EOF, then a record longer than what is left
    cut += le16(0x0203) + le16(14) + QByteArray(6, '\0');
    row("xls record past the end of the stream",
        make("cut.xls", compoundFile(QStringLiteral("Workbook"), cut)),
        "файл .xls повреждён: запись выходит за конец потока");
    row("xls cell past column IV", make("wide.xls", xls(biffCell(0x0203, 0, 256, leDouble(1)))),
        "ячейка IW1 за пределами листа");
    row("xls with a chart sheet only",
        make("chart.xls",
             compoundFile(QStringLiteral("Workbook"),
                          xlsWorkbook({}, {{biffText(QStringLiteral("Д"), true), 2, number}}))),
        "в книге нет ни одного листа");
    row("xls that overran freexl",
        sourcePath(QStringLiteral("tests/fuzz/regressions/workbook/freexl-iconv-overread.xls")),
        "файл .xls повреждён");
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
    // More values than a sheet may hold (each costs memory beyond its few bytes of file).
    row("more cells than allowed", good, "в листе больше 1 ячеек со значениями", -1, -1, 1);
    row("more xls cells than allowed", fixturePath(QStringLiteral("boxes.xls")),
        "в листе больше 3 ячеек со значениями", -1, -1, 3);
}

void TestWorkbookReader::badFiles() {
    QFETCH(QString, file);
    QFETCH(qint64, memberLimit);
    QFETCH(qint64, totalLimit);
    QFETCH(qint64, cellLimit);
    QFETCH(QString, reason);
    try {
        readFirstWorksheet(file, WorkbookLimits{memberLimit, totalLimit, cellLimit});
        QFAIL("no failure");
    } catch (const FileError& e) {
        const QString prefix = QStringLiteral("Не удалось прочитать книгу Excel «%1»: ")
                                   .arg(QFileInfo(file).fileName());
        QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
}

namespace {
// Writes a workbook with openpyxl (Debian's python): `body` saves it to sys.argv[1], `file`.
void openpyxlBook(const QString& file, const QString& body, const QStringList& more = {}) {
    const QString script =
        QStringLiteral("import sys, datetime, openpyxl\n"
                       "from openpyxl.utils.datetime import CALENDAR_MAC_1904\n") +
        body;
    const QString error = runPython(script, QStringList{file} + more);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}
} // namespace

void TestWorkbookReader::isoDatesOfAWriter() {
    // openpyxl with iso_dates writes dates, times and both as ISO 8601 texts (t="d"); in the
    // 1904 system the same day is 1462 days less.
    const QString body = QStringLiteral(
        "book = openpyxl.Workbook(iso_dates=True)\n"
        "if len(sys.argv) > 2: book.epoch = CALENDAR_MAC_1904\n"
        "book.active.append([datetime.date(2024, 3, 15), datetime.datetime(2024, 3, 15, 18, 0),\n"
        "                    datetime.time(6, 0), datetime.date(1900, 2, 28),\n"
        "                    datetime.date(1900, 3, 1), 12.5])\n"
        "book.save(sys.argv[1])\n");
    const QString file1900 = path(QStringLiteral("dates1900.xlsx"));
    openpyxlBook(file1900, body);
    const Worksheet s = readFirstWorksheet(file1900);
    QCOMPARE(describe(s.cell(1, 1)), QStringLiteral("number 45366"));
    QCOMPARE(describe(s.cell(1, 2)), QStringLiteral("number 45366.75"));
    QCOMPARE(describe(s.cell(1, 3)), QStringLiteral("number 0.25"));
    // Excel's 1900 system counts a 29 February 1900: the days before it are one less.
    QCOMPARE(describe(s.cell(1, 4)), QStringLiteral("number 59"));
    QCOMPARE(describe(s.cell(1, 5)), QStringLiteral("number 61"));
    QCOMPARE(describe(s.cell(1, 6)), QStringLiteral("number 12.5"));

    const QString file1904 = path(QStringLiteral("dates1904.xlsx"));
    openpyxlBook(file1904, body, {QStringLiteral("1904")});
    const Worksheet mac = readFirstWorksheet(file1904);
    QCOMPARE(describe(mac.cell(1, 1)), QStringLiteral("number 43904"));
    QCOMPARE(describe(mac.cell(1, 2)), QStringLiteral("number 43904.75"));
    QCOMPARE(describe(mac.cell(1, 3)), QStringLiteral("number 0.25"));
}

void TestWorkbookReader::isoDatesAsOtherWritersSpellThem_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("value");
    QTest::newRow("SheetJS: milliseconds and Z")
        << QByteArray("2024-03-15T12:00:00.000Z") << false << "number 45366.5";
    QTest::newRow("zone offset passed over")
        << QByteArray("2024-03-15T06:00:00+03:00") << false << "number 45366.25";
    QTest::newRow("minutes only") << QByteArray("2024-03-15T18:00") << false << "number 45366.75";
    QTest::newRow("1904, written as true") << QByteArray("1904-01-02") << true << "number 1";
    QTest::newRow("the first day of 1900") << QByteArray("1900-01-01") << false << "number 1";
}

void TestWorkbookReader::isoDatesAsOtherWritersSpellThem() {
    QFETCH(QByteArray, text);
    QFETCH(bool, date1904);
    QFETCH(QString, value);
    QList<ZipMember> parts =
        minimalPackage("<worksheet" + kMain + R"(><sheetData><row r="1"><c r="A1" t="d"><v>)" +
                       text + "</v></c></row></sheetData></worksheet>");
    if (date1904)
        parts[1].content.replace("><sheets>", R"(><workbookPr date1904="true"/><sheets>)");
    const QString file = path(QStringLiteral("date.xlsx"));
    QVERIFY(writeZip(file, parts));
    QCOMPARE(describe(readFirstWorksheet(file).cell(1, 1)), value);
}

void TestWorkbookReader::numbersPastTheLargestDouble_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("rounded up by a writer")
        << QByteArray("1.797693134862316E+308") << std::numeric_limits<double>::max();
    QTest::newRow("negative") << QByteArray("-1.797693134862316E+308")
                              << -std::numeric_limits<double>::max();
    QTest::newRow("many digits") << QByteArray("1" + QByteArray(400, '0'))
                                 << std::numeric_limits<double>::max();
    QTest::newRow("too small to hold: zero") << QByteArray("1E-400") << 0.0;
    QTest::newRow("too small, written out") << QByteArray("0." + QByteArray(400, '0') + "1") << 0.0;
}

void TestWorkbookReader::numbersPastTheLargestDouble() {
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    const QString file = path(QStringLiteral("huge.xlsx"));
    QVERIFY(writeZip(file, minimalPackage("<worksheet" + kMain +
                                          R"(><sheetData><row r="1"><c r="A1"><v>)" + text +
                                          R"(</v></c><c r="B1"><v>2</v></c></row>)"
                                          "</sheetData></worksheet>")));
    const Worksheet s = readFirstWorksheet(file);
    QCOMPARE(s.cell(1, 1).kind, CellValue::Kind::Number);
    QCOMPARE(s.cell(1, 1).number, value);
    QCOMPARE(describe(s.cell(1, 2)), QStringLiteral("number 2"));
}

void TestWorkbookReader::uncalculatedFormula() {
    // openpyxl writes formulas without a result; libxlsxwriter writes one (0 unless told).
    const QString file = path(QStringLiteral("formulas.xlsx"));
    openpyxlBook(file, QStringLiteral("book = openpyxl.Workbook()\n"
                                      "book.active.append([300, '=A1*2', 'текст'])\n"
                                      "book.save(sys.argv[1])\n"));
    const Worksheet s = readFirstWorksheet(file);
    QCOMPARE(describe(s.cell(1, 1)), QStringLiteral("number 300"));
    QCOMPARE(describe(s.cell(1, 2)), QStringLiteral("uncalculated"));
    QCOMPARE(describe(s.cell(1, 3)), QStringLiteral("text текст"));
    QCOMPARE(s.valueCount(), 3);

    const QString calculated = path(QStringLiteral("calculated.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(calculated).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_formula_num(sheet, 0, 0, "=2*3", nullptr, 6);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    QCOMPARE(describe(readFirstWorksheet(calculated).cell(1, 1)), QStringLiteral("number 6"));
}

void TestWorkbookReader::firstVisibleWorksheet() {
    // .xlsx by libxlsxwriter: a hidden first sheet, then the one to read.
    const QString xlsx = path(QStringLiteral("hidden.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(xlsx).constData());
    lxw_worksheet* hidden = workbook_add_worksheet(book, "Справочно");
    lxw_worksheet* shown = workbook_add_worksheet(book, "Ящики");
    worksheet_write_string(hidden, 0, 0, "скрытый", nullptr);
    worksheet_write_string(shown, 0, 0, "видимый", nullptr);
    worksheet_activate(shown);
    worksheet_hide(hidden);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    Worksheet s = readFirstWorksheet(xlsx);
    QCOMPARE(s.name, QStringLiteral("Ящики"));
    QCOMPARE(describe(s.cell(1, 1)), QStringLiteral("text видимый"));
    QCOMPARE(s.fileName, QStringLiteral("hidden.xlsx"));

    // .xls by xlwt: the first sheet very hidden, the second hidden, the third read.
    const QString xls = path(QStringLiteral("hidden.xls"));
    const QString error =
        runPython(QStringLiteral("import sys, xlwt\n"
                                 "book = xlwt.Workbook(encoding='utf-8')\n"
                                 "for name, visibility in (('Служебный', 2), ('Старый', 1),"
                                 " ('Ящики', 0), ('Другой', 0)):\n"
                                 "    sheet = book.add_sheet(name)\n"
                                 "    sheet.visibility = visibility\n"
                                 "    sheet.write(0, 0, name)\n"
                                 "book.get_sheet(2).set_selected(True)\n"
                                 "book.active_sheet = 2\n"
                                 "book.save(sys.argv[1])\n"),
                  {xls});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    s = readFirstWorksheet(xls);
    QCOMPARE(s.name, QStringLiteral("Ящики"));
    QCOMPARE(describe(s.cell(1, 1)), QStringLiteral("text Ящики"));

    // Every worksheet hidden (a visible chart sheet before them): the first worksheet is read.
    const QByteArray number = biffCell(0x0203, 0, 0, leDouble(1));
    const QString allHidden = write(
        QStringLiteral("all-hidden.xls"),
        compoundFile(QStringLiteral("Workbook"),
                     xlsWorkbook({}, {{biffText(QStringLiteral("Д"), true), 2, number},
                                      {biffText(QStringLiteral("Первый"), true), 0, number, 1},
                                      {biffText(QStringLiteral("Второй"), true), 0, number, 1}})));
    QCOMPARE(readFirstWorksheet(allHidden).name, QStringLiteral("Первый"));
}

void TestWorkbookReader::xlsLongTexts_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    // Gnumeric writes an Excel 95 text of more than about 2 000 bytes as a LABEL record and
    // CONTINUE records (made by make_long_text_fixture.sh).
    const QString gnumeric = fixturePath(QStringLiteral("long-text-excel95.xls"));
    QString long95;
    for (int i = 0; i < 300; ++i)
        long95 += QStringLiteral("ящик %1; ").arg(i + 1, 3, 10, QChar(u'0'));
    QTest::newRow("Excel 95 by Gnumeric") << gnumeric << 2 << long95.trimmed();
    QTest::newRow("Excel 95 by Gnumeric, the cell after it") << gnumeric << 3 << "после";

    // BIFF8 LABEL and RSTRING going on in CONTINUE records, each starting with its own width
    // flag; and BIFF5 LABEL going on in raw bytes.
    QString wide;
    for (int i = 0; i < 3000; ++i)
        wide += QChar(u'а' + i % 32);
    const QByteArray utf16(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    const QByteArray head = le16(0) + le16(0) + le16(0) + le16(quint32(wide.size())) + '\x01';
    const QByteArray label = biffRecord(0x0204, head + utf16.left(4000)) +
                             biffRecord(0x003C, '\x01' + utf16.mid(4000, 1000)) +
                             biffRecord(0x003C, '\x01' + utf16.mid(5000));
    const QByteArray rstring = biffRecord(0x00D6, le16(1) + head.mid(2) + utf16.left(6000)) +
                               biffRecord(0x003C, '\x01' + utf16.mid(6000) + le16(1) + le32(0));
    const QString biff8 = write(
        QStringLiteral("long8.xls"),
        compoundFile(QStringLiteral("Workbook"),
                     xlsWorkbook({}, {{biffText(QStringLiteral("Лист1"), true), 0,
                                       label + rstring + biffCell(0x0203, 2, 0, leDouble(7))}})));
    QTest::newRow("BIFF8 LABEL") << biff8 << 1 << wide;
    QTest::newRow("BIFF8 RSTRING") << biff8 << 2 << wide;
    QByteArray latin(3000, 'x');
    for (int i = 0; i < latin.size(); ++i)
        latin[i] = char('a' + i % 26);
    const QByteArray biff5Label =
        biffRecord(0x0204, le16(0) + le16(0) + le16(0) + le16(3000) + latin.left(2000)) +
        biffRecord(0x003C, latin.mid(2000));
    const QString biff5 =
        write(QStringLiteral("long5.xls"),
              compoundFile(QStringLiteral("Book"),
                           xlsWorkbook({}, {{QByteArray("\x01L"), 0, biff5Label}}, 0x0500)));
    QTest::newRow("BIFF5 LABEL") << biff5 << 1 << QString::fromLatin1(latin);
}

void TestWorkbookReader::xlsLongTexts() {
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(QString, text);
    const Worksheet s = readFirstWorksheet(file);
    QCOMPARE(s.cell(row, 1).text, text);
}

QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "tst_workbook_reader.moc"
