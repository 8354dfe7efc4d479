// The box import: header names, the merge into a real catalogue (SQLite, or PostgreSQL) from
// made workbooks, all-or-nothing on every failure, and two importers at the same moment.
#include "base/errors.h"
#include "base/settings.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "db/sql_dialect.h"
#include "import/box_import.h"
#include "import/header_names.h"
#include "test_support.h"
#include "tst_import_support.h"

#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QTest>
#include <atomic>
#include <charconv>
#include <thread>

namespace {
const QString kNumber = QStringLiteral("Номер");
const QString kLength = QStringLiteral("Длина, мм");
const QString kWidth = QStringLiteral("Ширина, мм");
const QString kHeight = QStringLiteral("Высота, мм");
const QVariant kNone; // a cell left out

QVariantList grid(const QString& number, double l, double b, double h) {
    return {number, l, b, h};
}
} // namespace

class TestBoxImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void normalizeHeader_data();
    void normalizeHeader();
    void headerColumns_data();
    void headerColumns();
    void imports_data();
    void imports();
    void failuresLeaveTheCatalogueAsItWas_data();
    void failuresLeaveTheCatalogueAsItWas();
    void mergeMatchesNumberAndSizes();
    void xlsWorkbook();
    void progressAndCancel();
    void twoImportersAtOnceMergeEachBoxOnce();
    void importWaitsForAnotherIntoTheSameStandard();
    void addedAndRenewed();
    void uncalculatedFormulaIsExplained();
    void errorValueIsNoBoxNumber();
    void messagesNameTheSheetRead();
    void boxNumberText_data();
    void boxNumberText();

private:
    QString writeSheet(const SheetRows& rows, int firstColumn = 1);
    int importFile(const QString& file) { return importResult(file).imported; }
    ImportResult importResult(const QString& file) {
        return importBoxesFromFile(*m_db, m_dialect, 1, file);
    }
    // The message of the import's failure; "no failure" when the import went through.
    QString importFailure(const QString& file) {
        try {
            importFile(file);
        } catch (const Exception& e) {
            return e.message();
        }
        return QStringLiteral("no failure");
    }
    QStringList boxes();

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<DbConnection> m_db;
    SqlDialect m_dialect{testBackend()};
    int m_files = 0;
};

void TestBoxImport::init() {
    m_folder = std::make_unique<TempProgramFolder>();
    m_db = std::make_unique<DbConnection>();
    openCatalog(*m_db);
    runSchemaScript(*m_db, m_dialect);
    m_db->execSql("INSERT INTO Standards(Code,Title,IsDimensional) VALUES(?,?,?)",
                  {"9142-2021", "Ящики", 1});
    m_db->execSql("INSERT INTO Standards(Code,Title,IsDimensional) VALUES(?,?,?)",
                  {"12301-2006", "Коробки", 1});
}

void TestBoxImport::cleanup() {
    QLocale::setDefault(QLocale::c());
    m_db.reset();
    m_folder.reset();
}

QString TestBoxImport::writeSheet(const SheetRows& rows, int firstColumn) {
    const QString file = m_folder->file(QStringLiteral("sheet%1.xlsx").arg(++m_files));
    if (!writeXlsx(file, rows, firstColumn))
        qFatal("cannot write a workbook");
    return file;
}

// Every box of standard 1 as "number|L|B|H|volume", in insertion order.
QStringList TestBoxImport::boxes() {
    const DbRows rows =
        m_db->select("SELECT BoxNumber,LengthMm,WidthMm,HeightMm,VolumeDm3 FROM Boxes "
                     "WHERE StandardId=1 ORDER BY Id");
    QStringList out;
    for (int r = 0; r < rows.rows; ++r) {
        const auto value = [&](int c) { return rows.value(r, c); };
        QStringList fields{value(0).toString()};
        for (int i = 1; i <= 4; ++i)
            fields << QString::number(value(i).toDouble(), 'g', QLocale::FloatingPointShortest);
        out << fields.join(u'|');
    }
    return out;
}

void TestBoxImport::normalizeHeader_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("grid caption") << "Длина, мм"
                                  << "длинамм";
    QTest::newRow("blanks and controls around") << "\t Номер ящика \r\n"
                                                << "номерящика";
    QTest::newRow("number sign and slash") << "№ п/п"
                                           << "пп";
    QTest::newRow("latin capital") << "L"
                                   << "l";
    QTest::newRow("yo keeps its dots") << "ЁМКОСТЬ"
                                       << "ёмкость";
    QTest::newRow("superscript is not a decimal digit") << "Объём, дм³"
                                                        << "объёмдм";
    QTest::newRow("decimal digits of any script") << "Ряд ٣"
                                                  << "ряд٣";
    QTest::newRow("combining mark dropped") << "Высота\u0301"
                                            << "высота";
    QTest::newRow("titlecase letter") << "ǅ"
                                      << "ǆ";
    QTest::newRow("modifier and other letters") << "ʰ中"
                                                << "ʰ中";
    QTest::newRow("letter beyond the BMP") << "𝐋1"
                                           << "𝐋1";
    QTest::newRow("nothing left") << " —, "
                                  << "";
}

void TestBoxImport::normalizeHeader() {
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QCOMPARE(::normalizeHeader(text), normalized);
}

void TestBoxImport::headerColumns_data() {
    QTest::addColumn<QVariantList>("headers");
    QTest::addColumn<QList<int>>("columns"); // number, length, width, height
    QTest::newRow("grid captions")
        << QVariantList{kNumber, kLength, kWidth, kHeight} << QList<int>{1, 2, 3, 4};
    QTest::newRow("letters in any case and order, other columns between")
        << QVariantList{"Примечание", "h", "B", kNone, "n", "Масса", "L"} << QList<int>{5, 7, 3, 2};
    QTest::newRow("rightmost of two length columns")
        << QVariantList{"Длина", "N", "Длина, мм", "b", "H", "Длина (старая)"}
        << QList<int>{2, 3, 4, 5};
    QTest::newRow("number of the box, other spellings")
        << QVariantList{"№ ящика", "Номер ящика", "ДЛИНА", "ширина", "ВЫСОТА ММ"}
        << QList<int>{2, 3, 4, 5};
    QTest::newRow("no height") << QVariantList{kNumber, kLength, kWidth, "Высота, см"}
                               << QList<int>{1, 2, 3, 0};
    QTest::newRow("letters with their unit, as the README lists them")
        << QVariantList{"N", "L, мм", "B, мм", "H, мм"} << QList<int>{1, 2, 3, 4};
    QTest::newRow("B and H typed on the Russian keyboard")
        << QVariantList{"Номер", "L, мм", "В, мм", "Н"} << QList<int>{1, 2, 3, 4};
    QTest::newRow("headers that are numbers")
        << QVariantList{1.0, kLength} << QList<int>{0, 2, 0, 0};
}

void TestBoxImport::headerColumns() {
    QFETCH(QVariantList, headers);
    QFETCH(QList<int>, columns);
    Worksheet sheet;
    for (int c = 0; c < headers.size(); ++c) {
        if (headers[c].typeId() == QMetaType::QString)
            sheet.setCell(1, c + 1, CellValue::fromText(headers[c].toString()));
        else if (headers[c].isValid())
            sheet.setCell(1, c + 1, CellValue::fromNumber(headers[c].toDouble()));
    }
    sheet.setCell(2, 1, CellValue::fromText("in row 2, not a header: Высота"));
    const BoxColumns found = findBoxColumns(sheet);
    QCOMPARE((QList<int>{found.number, found.length, found.width, found.height}), columns);
}

void TestBoxImport::imports_data() {
    QTest::addColumn<SheetRows>("rows");
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("stored");

    QTest::newRow("grid captions, volume at full precision")
        << SheetRows{{kNumber, kLength, kWidth, kHeight},
                     grid("1", 300, 200, 150),
                     grid("2", 380.5, 250, 200),
                     grid("3", 333, 111, 7)}
        << 1 << false << 3
        << QStringList{"1|300|200|150|9", "2|380.5|250|200|19.025", "3|333|111|7|0.258741"};
    QTest::newRow("header row only")
        << SheetRows{{kNumber, kLength, kWidth, kHeight}} << 1 << false << 0 << QStringList{};
    QTest::newRow("rows without a number are skipped and not counted")
        << SheetRows{{"N", "L", "B", "H"},  grid("1", 10, 10, 10), {kNone, 0.0, 0.0, 0.0},
                     grid("  \t", 0, 0, 0), grid("", 20, 20, 20),  grid(" 2 ", 20, 20, 20)}
        << 1 << false << 2 << QStringList{"1|10|10|10|0.001", "2|20|20|20|0.008"};
    // Number cells as box numbers, and sizes as texts, come out the same whatever the locale:
    // a workbook imported on two machines gives the same boxes.
    for (const bool russian : {false, true}) {
        const QByteArray locale = russian ? "Russian locale" : "C locale";
        QTest::newRow("numbers as number cells and as texts, " + locale)
            << SheetRows{{"n", "l", "b", "h"},
                         {12.0, "300", " 200.5 ", 150.0},
                         {12.5, 10.0, "10,5", "1e2"},
                         {1234567890123456.0, "300,5", 200.0, 150.0}}
            << 1 << russian << 3
            << QStringList{"12|300|200.5|150|9.0225", "12.5|10|10.5|100|0.0105",
                           "1234567890123456|300.5|200|150|9.015"};
    }
    // Nothing in columns A and B: the used range starts at C1, and the height column (F) lies
    // past the used range's column count; the last row is past its row count as well.
    QTest::newRow("used range not at A1")
        << SheetRows{{kNumber, kLength, kWidth, kHeight},
                     grid("1", 10, 20, 30),
                     grid("2", 40, 50, 60)}
        << 3 << false << 2 << QStringList{"1|10|20|30|0.006", "2|40|50|60|0.12"};
}

void TestBoxImport::imports() {
    QFETCH(SheetRows, rows);
    QFETCH(int, firstColumn);
    QFETCH(bool, russian);
    QFETCH(int, count);
    QFETCH(QStringList, stored);
    if (russian)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(importFile(writeSheet(rows, firstColumn)), count);
    QCOMPARE(boxes(), stored);
    QVERIFY(!m_db->inTransaction());
}

void TestBoxImport::failuresLeaveTheCatalogueAsItWas_data() {
    QTest::addColumn<SheetRows>("rows");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QVariantList header{kNumber, kLength, kWidth, kHeight};
    QTest::newRow("no height column")
        << SheetRows{{kNumber, kLength, kWidth, "Высота, см"}, grid("1", 1, 1, 1)} << "Exception"
        << "Нужны столбцы: Номер, Длина, Ширина, Высота\nНе найдены в строке 1: Высота";
    QTest::newRow("empty sheet") << SheetRows{} << "Exception"
                                 << "Нужны столбцы: Номер, Длина, Ширина, Высота\n"
                                    "Не найдены в строке 1: Номер, Длина, Ширина, Высота";
    QTest::newRow("zero width in the fifth row")
        << SheetRows{header, grid("1", 1, 1, 1), grid("2", 2, 2, 2), grid("3", 3, 3, 3),
                     grid("4", 4, 0, 4)}
        << "Exception"
        << "Ошибка размеров в строке 5\nШирина 0: размер должен быть больше нуля";
    QTest::newRow("empty width after a blank row")
        << SheetRows{header, grid("1", 1, 1, 1), {}, {"2", 2.0, kNone, 2.0}} << "Exception"
        << "Ошибка размеров в строке 4\nШирина не указана";
    QTest::newRow("negative height") << SheetRows{header, grid("1", 1, 1, -1)} << "Exception"
                                     << "Ошибка размеров в строке 2\nВысота -1: размер должен "
                                        "быть больше нуля";
    QTest::newRow("width of blanks") << SheetRows{header, {"1", 1.0, "   ", 1.0}} << "Exception"
                                     << "Ошибка размеров в строке 2\nШирина не указана";
    QTest::newRow("sizes whose volume is no number")
        << SheetRows{header, grid("1", 1e200, 1e200, 1)} << "Exception"
        << "Ошибка размеров в строке 2\nРазмеры так велики, что объём ящика не вычисляется";
    QTest::newRow("box number longer than 100 characters")
        << SheetRows{header, grid(QString(100, u'9'), 1, 1, 1), grid(QString(101, u'9'), 1, 1, 1)}
        << "Exception"
        << "Номер ящика в строке 3 длиннее 100 знаков (ячейка A3)";
    QTest::newRow("text that is not a number")
        << SheetRows{header, grid("1", 1, 1, 1), {"2", "300 мм", 1.0, 1.0}} << "ConversionError"
        << "Значение «300 мм» в строке 3 не является числом\nДлина, ячейка B3";
    QTest::newRow("text with a percent sign and a digit")
        << SheetRows{header, {"1", "1%2", 1.0, 1.0}} << "ConversionError"
        << "Значение «1%2» в строке 2 не является числом\nДлина, ячейка B2";
    QTest::newRow("two separators")
        << SheetRows{header, {"1", "1,200.5", 1.0, 1.0}} << "ConversionError"
        << "Значение «1,200.5» в строке 2 не является числом\nДлина, ячейка B2";
    QTest::newRow("a group separator")
        << SheetRows{header, {"1", "1 200", 1.0, 1.0}} << "ConversionError"
        << "Значение «1 200» в строке 2 не является числом\nДлина, ячейка B2";
    QTest::newRow("infinity is not a size")
        << SheetRows{header, {"1", "inf", 1.0, 1.0}} << "ConversionError"
        << "Значение «inf» в строке 2 не является числом\nДлина, ячейка B2";
}

void TestBoxImport::failuresLeaveTheCatalogueAsItWas() {
    QFETCH(SheetRows, rows);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    m_dialect.mergeBox(*m_db, 1, "1", 1, 1, 1, 5); // a box that was there before
    const QStringList before = boxes();
    const QString file = writeSheet(rows);
    try {
        importFile(file);
        QFAIL("no failure");
    } catch (const Exception& e) {
        QCOMPARE(e.kind(), kind);
        // Every message names the workbook and the sheet on a line of its own.
        QCOMPARE(e.message(),
                 message +
                     QStringLiteral("\nКнига «%1», лист «Лист1»").arg(QFileInfo(file).fileName()));
    }
    QCOMPARE(boxes(), before); // the renewed volume of box 1 is rolled back as well
    QVERIFY(!m_db->inTransaction());
}

void TestBoxImport::mergeMatchesNumberAndSizes() {
    const SheetRows rows{
        {kNumber, kLength, kWidth, kHeight}, grid("1", 300, 200, 150), grid("2", 400, 300, 200)};
    const QString file = writeSheet(rows);
    QCOMPARE(importFile(file), 2);
    m_db->execSql("UPDATE Boxes SET VolumeDm3=0, UpdatedAt=NULL");
    QCOMPARE(importFile(file), 2); // matched rows are counted again ...
    QCOMPARE(boxes(), (QStringList{"1|300|200|150|9", "2|400|300|200|24"})); // ... and renewed
    QCOMPARE(m_db->execSqlScalar("SELECT COUNT(*) FROM Boxes WHERE UpdatedAt IS NULL").toInt(), 0);

    QCOMPARE(importFile(writeSheet({rows[0], grid("1", 300, 200, 151)})), 1);
    QCOMPARE(boxes(), (QStringList{"1|300|200|150|9", "2|400|300|200|24", "1|300|200|151|9.06"}));
    // The same number and sizes in another standard is another box.
    QCOMPARE(importBoxesFromFile(*m_db, m_dialect, 2, file).imported, 2);
    QCOMPARE(m_db->execSqlScalar("SELECT COUNT(*) FROM Boxes").toInt(), 5);
}

void TestBoxImport::xlsWorkbook() {
    // The fixture's first sheet: headers from column B, a size written as text with a decimal
    // comma, a row without a number, and a formula in a column the import does not read.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(importFile(fixturePath(QStringLiteral("boxes.xls"))), 4);
    QCOMPARE(boxes(), (QStringList{"1|300|200|150|9", "2а|380.5|250|200|19.025",
                                   "3|400.5|300|250|30.0375", "4|500|400|300|60"}));
}

void TestBoxImport::progressAndCancel() {
    Worksheet sheet;
    const QStringList header{kNumber, kLength, kWidth, kHeight};
    for (int c = 0; c < header.size(); ++c)
        sheet.setCell(1, c + 1, CellValue::fromText(header[c]));
    for (int r = 2; r <= 1001; ++r)
        for (int c = 1; c <= 4; ++c)
            sheet.setCell(r, c, CellValue::fromNumber(r));

    QList<QPair<int, int>> calls;
    const int imported = importBoxes(*m_db, m_dialect, 1, sheet, [&](int done, int total) {
                             calls.append({done, total});
                         }).imported;
    QCOMPARE(imported, 1000);
    QCOMPARE(calls.first(), (QPair<int, int>{0, 1000}));
    QCOMPARE(calls.last(), (QPair<int, int>{1000, 1000}));
    // The report before the commit is the last at which the import can be abandoned.
    QCOMPARE(calls[calls.size() - 2], (QPair<int, int>{kCommitting, 1000}));
    QVERIFY2(calls.size() >= 4 && calls.size() <= 20, qPrintable(QString::number(calls.size())));
    for (int i = 1; i < calls.size() - 2; ++i)
        QVERIFY(calls[i].first >= calls[i - 1].first);

    // A progress dialog cancels by throwing from the callback: nothing of that import stays.
    m_db->execSql("DELETE FROM Boxes");
    struct Cancelled {};
    for (const int at : {500, kCommitting}) {
        QVERIFY_THROWS_EXCEPTION(Cancelled,
                                 importBoxes(*m_db, m_dialect, 1, sheet, [at](int done, int) {
                                     if (at == kCommitting ? done == at : done >= at)
                                         throw Cancelled{};
                                 }));
        QCOMPARE(boxes(), QStringList{});
        QVERIFY(!m_db->inTransaction());
    }
}

// Two desktops import overlapping sheets into one standard at the same moment: every box is
// there once, matched on its number and sizes, whichever import came first.
void TestBoxImport::twoImportersAtOnceMergeEachBoxOnce() {
    const auto sheet = [&](int first, int last) {
        SheetRows rows{{kNumber, kLength, kWidth, kHeight}};
        for (int n = first; n <= last; ++n)
            rows << grid(QString::number(n), 100 + n, 100, 50);
        return writeSheet(rows);
    };
    const QString a = sheet(1, 300), b = sheet(151, 450);
    for (int round = 0; round < 5; ++round) {
        m_db->execSql("DELETE FROM Boxes");
        std::atomic<int> ready{0};
        QStringList failures;
        QMutex failuresLock;
        const auto importer = [&](const QString& file) {
            // Counted as arrived on failure too, so the other importer never waits for it.
            bool arrived = false;
            try {
                DbConnection own; // another desktop's connection
                openCatalog(own);
                const Worksheet sheet = readFirstWorksheet(file);
                arrived = true;
                ++ready;
                while (ready < 2) {
                }
                importBoxes(own, m_dialect, 1, sheet);
            } catch (const Exception& e) {
                if (!arrived)
                    ++ready;
                QMutexLocker lock(&failuresLock);
                failures << e.message();
            }
        };
        std::thread first(importer, a), second(importer, b);
        first.join();
        second.join();
        QCOMPARE(failures, QStringList{});
        QCOMPARE(m_db->execSqlScalar("SELECT COUNT(*) FROM Boxes").toInt(), 450);
        QCOMPARE(m_db->execSqlScalar("SELECT COUNT(*) FROM (SELECT BoxNumber FROM Boxes GROUP BY "
                                     "BoxNumber,LengthMm,WidthMm,HeightMm HAVING COUNT(*)>1) d")
                     .toInt(),
                 0);
    }
}

// Another desktop's import into the same standard holds this one back: it waits without
// blocking in the server, says so through its progress, and goes on once the other ends.
void TestBoxImport::importWaitsForAnotherIntoTheSameStandard() {
    if (testBackend() != DbBackend::Postgres)
        QSKIP("only a shared server has other desktops importing at the same time");
    DbConnection other;
    openCatalog(other);
    auto held = std::make_unique<DbTransaction>(other);
    m_dialect.beginBoxMerge(other, 1);
    const Worksheet sheet = readFirstWorksheet(
        writeSheet({{kNumber, kLength, kWidth, kHeight}, grid("1", 300, 200, 150)}));
    int waits = 0;
    const ImportResult r = importBoxes(*m_db, m_dialect, 1, sheet, [&](int done, int) {
        if (done == kWaitingForAnother && ++waits == 3) {
            held->commit(); // the other import ends
            held.reset();
        }
    });
    QCOMPARE(waits, 3);
    QCOMPARE(r.added, 1);
}

void TestBoxImport::addedAndRenewed() {
    // Box 1 is there before; the sheet renews it, adds box 2, and lists box 3 twice: the second
    // time renews what the first added.
    m_dialect.mergeBox(*m_db, 1, "1", 300, 200, 150, 1);
    const QString file = writeSheet({{kNumber, kLength, kWidth, kHeight},
                                     grid("1", 300, 200, 150),
                                     grid("2", 400, 300, 200),
                                     grid("3", 10, 10, 10),
                                     grid("3", 10, 10, 10)});
    const ImportResult result = importResult(file);
    QCOMPARE(result.imported, 4);
    QCOMPARE(result.added, 2);
    QCOMPARE(result.renewed, 2);
    QCOMPARE(importResultText(result),
             QStringLiteral("Импортировано строк: 4\nДобавлено: 2, обновлено: 2\n"
                            "Книга «%1», лист «Лист1»")
                 .arg(QFileInfo(file).fileName()));
    // Boxes of another standard are no concern of this one's count.
    QCOMPARE(importBoxesFromFile(*m_db, m_dialect, 2, file).added, 3);
    const ImportResult again = importResult(file);
    QCOMPARE(again.added, 0);
    QCOMPARE(again.renewed, 4);

    // Rows with sizes but no number are skipped, and named so no box goes unnoticed; a row with
    // nothing in it is no box.
    const QString gaps = writeSheet({{kNumber, kLength, kWidth, kHeight},
                                     grid("1", 300, 200, 150),
                                     grid("", 360, 260, 210),
                                     {kNone, kNone, kNone, kNone},
                                     grid(" ", 30, 30, 30)});
    QCOMPARE(importResultText(importResult(gaps)),
             QStringLiteral("Импортировано строк: 1\nДобавлено: 0, обновлено: 1\n"
                            "Без номера ящика пропущено строк с размерами: 2 (строки 3, 5)\n"
                            "Книга «%1», лист «Лист1»")
                 .arg(QFileInfo(gaps).fileName()));
}

void TestBoxImport::uncalculatedFormulaIsExplained() {
    // openpyxl writes a formula without a calculated value; the user is told which cell holds it
    // and what to do, and nothing of the import stays.
    const QString file = m_folder->file(QStringLiteral("formulas.xlsx"));
    const QString error =
        runPython(QStringLiteral("import sys, openpyxl\n"
                                 "book = openpyxl.Workbook()\n"
                                 "sheet = book.active\n"
                                 "sheet.title = 'Размеры'\n"
                                 "sheet.append(['Номер', 'Длина', 'Ширина', 'Высота'])\n"
                                 "sheet.append(['1', 300, 200, 150])\n"
                                 "sheet.append(['2', 300, '=C2*2', 150])\n"
                                 "book.save(sys.argv[1])\n"),
                  {file});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(importFailure(file),
             QStringLiteral("В ячейке C3 формула без вычисленного значения: откройте книгу в "
                            "программе электронных таблиц (Excel, LibreOffice Calc), сохраните "
                            "её и повторите импорт\nКнига «formulas.xlsx», лист «Размеры»"));
    QCOMPARE(boxes(), QStringList{});
}

// A lookup that found nothing leaves "#N/A" where the box number should be: it is no number to
// store. Each writer's error cell is refused with the cell named, and nothing of the import stays.
void TestBoxImport::errorValueIsNoBoxNumber() {
    const QString header = QStringLiteral("['Номер', 'Длина', 'Ширина', 'Высота']");
    const struct {
        const char* file;
        QString script;
    } writers[] = {
        {"errors.xlsx", QStringLiteral("import sys, openpyxl\n"
                                       "book = openpyxl.Workbook()\n"
                                       "sheet = book.active\n"
                                       "sheet.title = 'Размеры'\n"
                                       "sheet.append(%1)\n"
                                       "sheet.append(['1', 300, 200, 150])\n"
                                       "sheet.append(['#N/A', 300, 200, 150])\n"
                                       "book.save(sys.argv[1])\n")
                            .arg(header)},
        {"errors.xls", QStringLiteral("import sys, xlwt\n"
                                      "book = xlwt.Workbook()\n"
                                      "sheet = book.add_sheet('Размеры')\n"
                                      "for c, t in enumerate(%1): sheet.write(0, c, t)\n"
                                      "for r in (1, 2):\n"
                                      "    for c, v in enumerate([300, 200, 150]): "
                                      "sheet.write(r, c + 1, v)\n"
                                      "sheet.write(1, 0, '1')\n"
                                      "sheet.row(2).set_cell_error(0, 0x2A)\n"
                                      "book.save(sys.argv[1])\n")
                           .arg(header)},
    };
    for (const auto& w : writers) {
        const QString file = m_folder->file(QLatin1String(w.file));
        const QString error = runPython(w.script, {file});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(importFailure(file),
                 QStringLiteral("В ячейке A3 ошибка формулы «#N/A» вместо номера ящика\n"
                                "Книга «%1», лист «Размеры»")
                     .arg(QLatin1String(w.file)));
        QCOMPARE(boxes(), QStringList{});
    }
}

void TestBoxImport::messagesNameTheSheetRead() {
    // A hidden first sheet with other headers: the visible one is read, and named.
    const QString file = m_folder->file(QStringLiteral("hidden.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet* hidden = workbook_add_worksheet(book, "Справочно");
    lxw_worksheet* shown = workbook_add_worksheet(book, "Ящики");
    worksheet_write_string(hidden, 0, 0, "Пояснения", nullptr);
    const char* headers[] = {"N", "L, мм", "B, мм", "H, мм"};
    for (int c = 0; c < 4; ++c) {
        worksheet_write_string(shown, 0, static_cast<lxw_col_t>(c), headers[c], nullptr);
        worksheet_write_number(shown, 1, static_cast<lxw_col_t>(c), 100 + c, nullptr);
    }
    worksheet_activate(shown);
    worksheet_hide(hidden);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    const ImportResult result = importResult(file);
    QCOMPARE(result.sheetName, QStringLiteral("Ящики"));
    QCOMPARE(result.fileName, QStringLiteral("hidden.xlsx"));
    QCOMPARE(boxes(), QStringList{"100|101|102|103|1.061106"});
}

void TestBoxImport::boxNumberText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("sixteen digits, none lost") << 1234567890123456.0 << "1234567890123456";
    QTest::newRow("whole past 15 digits, as its digits") << 1e20 << "100000000000000000000";
    QTest::newRow("fraction with a point") << 2.5 << "2.5";
    QTest::newRow("shortest that reads back") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("negative") << -7.25 << "-7.25";
    QTest::newRow("negative zero") << -0.0 << "0";
}

void TestBoxImport::boxNumberText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(::boxNumberText(value), text);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(::boxNumberText(value), text);
    const std::string back = ::boxNumberText(value).toStdString();
    double read = 1;
    std::from_chars(back.data(), back.data() + back.size(), read);
    QCOMPARE(read, value);
}

QTEST_GUILESS_MAIN(TestBoxImport)
#include "tst_box_import.moc"
