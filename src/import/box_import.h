#pragma once

#include "import/workbook.h"

#include <functional>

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

// A cell as text: empty, a number in the user's locale ("12", "12,5"), or the text itself.
QString cellText(const CellValue& cell);

// A size cell of sheet row `row` in millimetres: empty (or blank text) gives 0, a number itself,
// a text the number it writes in the user's locale. Other texts raise ConversionError.
double cellSize(const CellValue& cell, int row);

// Called with the rows passed so far and the rows there are (the sheet's rows below the header),
// before the first row, every few hundred rows and once at the end. An exception thrown from it
// abandons the import, which is then rolled back.
using ImportProgress = std::function<void(int done, int total)>;

// Merges the rows of the sheet into the boxes of the standard, all in one transaction, and
// returns how many rows were merged. Row 1 holds the headers; every row from 2 to the last row
// of the used range is read. A row whose number cell is empty or blank is skipped and not
// counted. A row is matched on standard, number and the three sizes: a match gets the new volume,
// any other row is inserted; nothing is deleted.
//
// Failures: Exception "Нужны столбцы: Номер, Длина, Ширина, Высота" when a column is missing
// (before any transaction); ConversionError for a size that is not a number; Exception "Ошибка
// размеров в строке N" when the smallest size of sheet row N is 0 or less; DatabaseError from
// the database. After any failure past the header check nothing of this import stays.
int importBoxes(DbConnection& connection, const SqlDialect& dialect, int standardId,
                const Worksheet& sheet, const ImportProgress& progress = {});

// Reads the first worksheet of the workbook (readFirstWorksheet) and imports it.
int importBoxesFromFile(DbConnection& connection, const SqlDialect& dialect, int standardId,
                        const QString& path, const ImportProgress& progress = {});
