#include "import/box_import.h"

#include "base/errors.h"
#include "base/number_format.h"
#include "db/db_connection.h"
#include "db/sql_dialect.h"
#include "import/header_names.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kProgressEvery = 256;
}

BoxColumns findBoxColumns(const Worksheet& sheet) {
    BoxColumns found;
    for (int column = 1; column <= sheet.lastColumn(); ++column) {
        switch (boxColumnForHeader(cellText(sheet.cell(1, column)))) {
        case BoxColumn::Number:
            found.number = column;
            break;
        case BoxColumn::Length:
            found.length = column;
            break;
        case BoxColumn::Width:
            found.width = column;
            break;
        case BoxColumn::Height:
            found.height = column;
            break;
        case BoxColumn::None:
            break;
        }
    }
    return found;
}

QString cellText(const CellValue& cell) {
    switch (cell.kind) {
    case CellValue::Kind::Number:
        return formatLocaleNumber(cell.number);
    case CellValue::Kind::Text:
        return cell.text;
    case CellValue::Kind::Empty:
        break;
    }
    return QString();
}

double cellSize(const CellValue& cell, int row) {
    if (cell.isNumber())
        return cell.number;
    if (cell.isEmpty())
        return 0;
    // A text of blanks looks empty on screen; it is taken as empty, so the user is told about
    // the row's sizes rather than about a value they cannot see.
    const QString text = trimBlanksAndControls(cell.text);
    if (text.isEmpty())
        return 0;
    double value = 0;
    if (!parseLocaleNumber(text, value) || !std::isfinite(value))
        throw ConversionError(
            QStringLiteral("Значение «%1» в строке %2 не является числом").arg(cell.text).arg(row));
    return value;
}

int importBoxes(DbConnection& connection, const SqlDialect& dialect, int standardId,
                const Worksheet& sheet, const ImportProgress& progress) {
    const BoxColumns columns = findBoxColumns(sheet);
    if (!columns.complete())
        throw Exception(QStringLiteral("Нужны столбцы: Номер, Длина, Ширина, Высота"));

    // The last row, not the row count of the used range: a range that starts below row 1 would
    // otherwise lose its last rows.
    const int lastRow = sheet.lastRow();
    const int total = std::max(0, lastRow - 1);
    int imported = 0;
    DbTransaction transaction(connection);
    dialect.beginBoxMerge(connection, standardId); // one import per standard at a time
    if (progress)
        progress(0, total);
    for (int row = 2; row <= lastRow; ++row) {
        if (progress && (row - 1) % kProgressEvery == 0)
            progress(row - 1, total);
        const QString number = trimBlanksAndControls(cellText(sheet.cell(row, columns.number)));
        if (number.isEmpty())
            continue;
        const double length = cellSize(sheet.cell(row, columns.length), row);
        const double width = cellSize(sheet.cell(row, columns.width), row);
        const double height = cellSize(sheet.cell(row, columns.height), row);
        // NaN compares false with everything: test for "not above 0" so it fails too.
        if (!(std::min({length, width, height}) > 0) || !std::isfinite(length * width * height))
            throw Exception(QStringLiteral("Ошибка размеров в строке %1").arg(row));
        const double volume = length * width * height / 1000000.0;
        dialect.mergeBox(connection, standardId, number, length, width, height, volume);
        ++imported;
    }
    transaction.commit();
    if (progress)
        progress(total, total);
    return imported;
}

int importBoxesFromFile(DbConnection& connection, const SqlDialect& dialect, int standardId,
                        const QString& path, const ImportProgress& progress) {
    return importBoxes(connection, dialect, standardId, readFirstWorksheet(path), progress);
}
