#include "import/box_import.h"

#include "base/errors.h"
#include "base/number_format.h"
#include "base/text_rules.h"
#include "db/db_connection.h"
#include "db/sql_dialect.h"
#include "import/header_names.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
constexpr int kProgressEvery = 256;
constexpr qsizetype kMaxBoxNumberLength = 100;

QString withSource(const QString& message, const Worksheet& sheet) {
    return message + u'\n' + importSourceText(sheet);
}

// Passes the failure being handled on with the file and the sheet named after its message, as
// the same kind. Anything that is not a failure of ours (a cancelled progress) goes on as it is.
[[noreturn]] void rethrowWithSource(const Worksheet& sheet) {
    try {
        throw;
    } catch (const ConversionError& e) {
        throw ConversionError(withSource(e.message(), sheet));
    } catch (const DatabaseError& e) {
        throw DatabaseError(withSource(e.message(), sheet));
    } catch (const FileError& e) {
        throw FileError(withSource(e.message(), sheet));
    } catch (const Exception& e) {
        throw Exception(withSource(e.message(), sheet), e.kind());
    }
}

[[noreturn]] void uncalculatedFormula(int row, int column) {
    throw Exception(QStringLiteral("В ячейке %1 формула без вычисленного значения: откройте книгу "
                                   "в программе электронных таблиц (Excel, LibreOffice Calc), "
                                   "сохраните её и повторите импорт")
                        .arg(cellName(row, column)));
}

bool isBlank(const CellValue& cell) {
    return cell.kind == CellValue::Kind::Empty ||
           (cell.kind == CellValue::Kind::Text && trimControl(cell.text).isEmpty());
}

// At most this many of the rows skipped for want of a number are named in the result.
constexpr int kNamedSkippedRows = 10;

int countBoxes(DbConnection& connection, const SqlDialect& dialect, int standardId) {
    return connection.execSqlScalar(dialect.countBoxes(), {standardId}).toInt();
}
} // namespace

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

QString boxNumberText(double value) {
    if (value == 0)
        return QStringLiteral("0"); // also -0
    // Whole numbers up to 1e308 have at most 309 digits; the shortest form of any other number
    // fits in 32 characters.
    char text[400];
    const bool whole = std::isfinite(value) && value == std::trunc(value);
    const auto [end, ec] =
        whole ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0)
              : std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc())
        return QString();
    return QString::fromLatin1(text, end - text);
}

QString cellText(const CellValue& cell) {
    switch (cell.kind) {
    case CellValue::Kind::Number:
        return boxNumberText(cell.number);
    case CellValue::Kind::Text:
    case CellValue::Kind::Error:
        return cell.text;
    case CellValue::Kind::Empty:
    case CellValue::Kind::Uncalculated:
        break;
    }
    return QString();
}

bool parseSizeText(const QString& text, double& value) {
    const QString trimmed = trimControl(text);
    // Sign, digits with at most one decimal separator (point or comma), exponent: nothing that
    // could be read one way on one machine and another way on the next.
    std::string ascii;
    ascii.reserve(static_cast<size_t>(trimmed.size()));
    bool separator = false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const char16_t c = trimmed[i].unicode();
        if (c == u',' || c == u'.') {
            if (separator)
                return false;
            separator = true;
            ascii += '.';
        } else if ((c >= u'0' && c <= u'9') || c == u'e' || c == u'E' || c == u'+' || c == u'-') {
            ascii += static_cast<char>(c);
        } else {
            return false;
        }
    }
    std::string_view digits = ascii;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    double parsed = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return false;
    value = parsed;
    return true;
}

// `name`: which size the column holds ("Длина"), for the message.
double cellSize(const CellValue& cell, int row, int column, const char16_t* name) {
    switch (cell.kind) {
    case CellValue::Kind::Number:
        return cell.number;
    case CellValue::Kind::Empty:
        return 0;
    case CellValue::Kind::Uncalculated:
        uncalculatedFormula(row, column);
    case CellValue::Kind::Text:
    case CellValue::Kind::Error:
        break;
    }
    // A text of blanks looks empty on screen; it is taken as empty, so the user is told about
    // the row's sizes rather than about a value they cannot see.
    if (trimControl(cell.text).isEmpty())
        return 0;
    double value = 0;
    if (!parseSizeText(cell.text, value) || !std::isfinite(value))
        throw ConversionError(
            QStringLiteral("Значение «%1» в строке %2 не является числом\n%3, ячейка %4")
                .arg(cell.text, QString::number(row), QString::fromUtf16(name),
                     cellName(row, column)));
    return value;
}

QString importSourceText(const Worksheet& sheet) {
    const QString sheetText = QStringLiteral("лист «%1»").arg(sheet.name);
    if (sheet.fileName.isEmpty())
        return sheetText.at(0).toUpper() + sheetText.mid(1);
    return QStringLiteral("Книга «%1», ").arg(sheet.fileName) + sheetText;
}

QString importResultText(const ImportResult& result) {
    Worksheet source;
    source.name = result.sheetName;
    source.fileName = result.fileName;
    QString skipped;
    if (const auto& rows = result.skippedWithoutNumber; !rows.empty()) {
        QStringList named;
        for (std::size_t i = 0; i < rows.size() && i < kNamedSkippedRows; ++i)
            named << QString::number(rows[i]);
        skipped = QStringLiteral("Без номера ящика пропущено строк с размерами: %1 (%2 %3%4)\n")
                      .arg(rows.size())
                      .arg(rows.size() == 1 ? QStringLiteral("строка") : QStringLiteral("строки"),
                           named.join(QStringLiteral(", ")),
                           rows.size() > kNamedSkippedRows ? QStringLiteral(", …") : QString());
    }
    return QStringLiteral("Импортировано строк: %1\nДобавлено: %2, обновлено: %3\n%4%5")
        .arg(result.imported)
        .arg(result.added)
        .arg(result.renewed)
        .arg(skipped, importSourceText(source));
}

ImportResult importBoxes(DbConnection& connection, const SqlDialect& dialect, int standardId,
                         const Worksheet& sheet, const ImportProgress& progress) {
    const BoxColumns columns = findBoxColumns(sheet);
    if (!columns.complete()) {
        QStringList missing;
        if (!columns.number)
            missing << QStringLiteral("Номер");
        if (!columns.length)
            missing << QStringLiteral("Длина");
        if (!columns.width)
            missing << QStringLiteral("Ширина");
        if (!columns.height)
            missing << QStringLiteral("Высота");
        throw Exception(QStringLiteral("Нужны столбцы: Номер, Длина, Ширина, Высота\n"
                                       "Не найдены в строке 1: %1\n%2")
                            .arg(missing.join(QStringLiteral(", ")), importSourceText(sheet)));
    }

    ImportResult result;
    result.fileName = sheet.fileName;
    result.sheetName = sheet.name;
    // The last row, not the row count of the used range: a range that starts below row 1 would
    // otherwise lose its last rows.
    const int lastRow = sheet.lastRow();
    const int total = std::max(0, lastRow - 1);
    try {
        DbTransaction transaction(connection);
        // One import per standard at a time.
        dialect.beginBoxMerge(connection, standardId, [&] {
            if (progress)
                progress(kWaitingForAnother, total);
        });
        // Added boxes are those the standard gains; every other merged row renewed one. Counting
        // works alike on both backends, where the merge statement does not tell which it did.
        const int before = countBoxes(connection, dialect, standardId);
        if (progress)
            progress(0, total);
        // Rows go to the catalogue a batch at a time (one pipeline on PostgreSQL).
        std::vector<SqlDialect::BoxValues> pending;
        const auto merge = [&] {
            dialect.mergeBoxes(connection, standardId, pending);
            pending.clear();
        };
        for (int row = 2; row <= lastRow; ++row) {
            if ((row - 1) % kProgressEvery == 0) {
                merge();
                if (progress)
                    progress(row - 1, total);
            }
            const CellValue& numberCell = sheet.cell(row, columns.number);
            if (numberCell.isUncalculated())
                uncalculatedFormula(row, columns.number);
            // A failed formula (a lookup that found nothing) is no box number to store.
            if (numberCell.isError())
                throw Exception(
                    QStringLiteral("В ячейке %1 ошибка формулы «%2» вместо номера ящика")
                        .arg(cellName(row, columns.number), numberCell.text));
            const QString number = trimControl(cellText(numberCell));
            if (number.isEmpty()) {
                // Skipped as ever, but a row with sizes is a box the user would miss unawares.
                if (!isBlank(sheet.cell(row, columns.length)) ||
                    !isBlank(sheet.cell(row, columns.width)) ||
                    !isBlank(sheet.cell(row, columns.height)))
                    result.skippedWithoutNumber.push_back(row);
                continue;
            }
            // SQL Server's column is nvarchar(100): every catalogue takes the same numbers, and a
            // longer one is named here rather than by the server.
            if (number.size() > kMaxBoxNumberLength)
                throw Exception(
                    QStringLiteral("Номер ящика в строке %1 длиннее %2 знаков (ячейка %3)")
                        .arg(row)
                        .arg(kMaxBoxNumberLength)
                        .arg(cellName(row, columns.number)));
            const double length =
                cellSize(sheet.cell(row, columns.length), row, columns.length, u"Длина");
            const double width =
                cellSize(sheet.cell(row, columns.width), row, columns.width, u"Ширина");
            const double height =
                cellSize(sheet.cell(row, columns.height), row, columns.height, u"Высота");
            // NaN compares false with everything: test for "not above 0" so it fails too. The
            // row's message says which size is wrong, on a line after the row.
            const struct {
                const char16_t* name;
                int column;
                double value;
            } sizes[] = {{u"Длина", columns.length, length},
                         {u"Ширина", columns.width, width},
                         {u"Высота", columns.height, height}};
            for (const auto& s : sizes) {
                if (s.value > 0)
                    continue;
                const bool empty = isBlank(sheet.cell(row, s.column));
                const QString name = QString::fromUtf16(s.name);
                throw Exception(
                    QStringLiteral("Ошибка размеров в строке %1\n%2")
                        .arg(row)
                        .arg(empty ? name + QStringLiteral(" не указана")
                                   : QStringLiteral("%1 %2: размер должен быть больше нуля")
                                         .arg(name, formatLocaleNumber(s.value))));
            }
            if (!std::isfinite(length * width * height))
                throw Exception(QStringLiteral("Ошибка размеров в строке %1\nРазмеры так велики, "
                                               "что объём ящика не вычисляется")
                                    .arg(row));
            const double volume = length * width * height / 1000000.0;
            pending.push_back({number, length, width, height, volume});
            ++result.imported;
        }
        merge();
        result.added = countBoxes(connection, dialect, standardId) - before;
        result.renewed = result.imported - result.added;
        if (progress)
            progress(kCommitting, total); // the last moment the import can be abandoned
        transaction.commit();
    } catch (const Exception&) {
        rethrowWithSource(sheet);
    }
    if (progress)
        progress(total, total);
    return result;
}

ImportResult importBoxesFromFile(DbConnection& connection, const SqlDialect& dialect,
                                 int standardId, const QString& path,
                                 const ImportProgress& progress) {
    return importBoxes(connection, dialect, standardId, readFirstWorksheet(path), progress);
}
