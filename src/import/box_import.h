#pragma once

#include "import/workbook.h"

#include <functional>
#include <vector>

class DbConnection;
class SqlDialect;

// Columns of the box number and sizes, found by the header texts in row 1 of the sheet, from
// column 1 to the last column of the used range. 0 when not found; when several columns carry
// names of one kind, the rightmost is used.
struct BoxColumns {
    int number = 0;
    int length = 0;
    int width = 0;
    int height = 0;
    bool complete() const { return number > 0 && length > 0 && width > 0 && height > 0; }
};
BoxColumns findBoxColumns(const Worksheet& sheet);

// A number as a box number: a whole number as its digits ("1234567890123456"), any other as the
// shortest text that reads back to the same value, with "." as separator ("2.5"). The same on
// every machine, so one workbook gives the same boxes wherever it is imported.
QString boxNumberText(double value);

// A cell as text: empty, a number as boxNumberText writes it, or the text itself.
QString cellText(const CellValue& cell);

// A size text as a number, whatever the machine's locale: "300", "300.5", "300,5", " -1e2 ".
// False for any other text (group separators, units, two separators).
bool parseSizeText(const QString& text, double& value);

// A size cell (sheet row `row`, column `column`) in millimetres: empty (or blank text) gives 0, a
// number itself, a text the number parseSizeText reads. Other texts raise ConversionError naming
// the size (`name`: "Длина", …) and its cell; a formula without a calculated value raises
// Exception.
double cellSize(const CellValue& cell, int row, int column, const char16_t* name);

// "Книга «boxes.xlsx», лист «Ящики»" (just the sheet for a sheet not read from a file).
QString importSourceText(const Worksheet& sheet);

// Called with the rows passed so far and the rows there are (the sheet's rows below the header),
// before the first row, every few hundred rows and once at the end (after the commit); with
// done = -1 (kWaitingForAnother) while another desktop's import into the same standard holds it
// back, and with done = -2 (kCommitting) just before the commit. An exception thrown from it
// before the end abandons the import, which is then rolled back.
using ImportProgress = std::function<void(int done, int total)>;
constexpr int kWaitingForAnother = -1;
constexpr int kCommitting = -2;

struct ImportResult {
    int imported = 0; // rows merged: added + renewed
    int added = 0;    // boxes that were not in the standard
    int renewed = 0;  // boxes matched on number and sizes, whose volume was renewed
    std::vector<int> skippedWithoutNumber; // rows with sizes but no number, skipped
    QString fileName;
    QString sheetName;
};

// The message shown after an import: the count of rows, the added and renewed boxes, the file
// and the sheet, one to a line.
QString importResultText(const ImportResult& result);

// Merges the rows of the sheet into the boxes of the standard, all in one transaction. Row 1
// holds the headers; every row from 2 to the last row of the used range is read. A row whose
// number cell is empty or blank is skipped and not counted. A row is matched on standard, number
// and the three sizes: a match gets the new volume, any other row is inserted; nothing is
// deleted.
//
// Failures, each message followed by a line naming the file and the sheet (importSourceText):
// Exception "Нужны столбцы: Номер, Длина, Ширина, Высота" and a line naming the missing ones when
// a column is missing (before any transaction); ConversionError for a size that is not a number;
// Exception for a formula without a calculated value in a cell the import reads; Exception
// "Ошибка размеров в строке N" when the smallest size of sheet row N is 0 or less; DatabaseError
// from the database. After any failure past the header check nothing of this import stays.
ImportResult importBoxes(DbConnection& connection, const SqlDialect& dialect, int standardId,
                         const Worksheet& sheet, const ImportProgress& progress = {});

// Reads the first visible worksheet of the workbook (readFirstWorksheet) and imports it.
ImportResult importBoxesFromFile(DbConnection& connection, const SqlDialect& dialect,
                                 int standardId, const QString& path,
                                 const ImportProgress& progress = {});
