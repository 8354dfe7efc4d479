#pragma once

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <limits>
#include <vector>

// What the box import needs of a spreadsheet: the first visible worksheet, its used range and
// each cell's value as empty, number or text. Row and column numbers are sheet numbers from 1 (A1
// is row 1, column 1).

struct CellValue {
    // Uncalculated: a formula the file holds without a result (a writer that does not calculate
    // left it for a spreadsheet program to fill in). It has no value, but unlike an empty cell
    // it tells the user why. Error: an error value ("#N/A", a failed lookup), its name in `text`;
    // shown as text, but no value the user typed.
    enum class Kind : quint8 { Empty, Number, Text, Uncalculated, Error };
    Kind kind = Kind::Empty;
    double number = 0;
    QString text;

    static CellValue fromNumber(double v) { return {Kind::Number, v, {}}; }
    static CellValue fromText(QString t) { return {Kind::Text, 0, std::move(t)}; }
    static CellValue uncalculated() { return {Kind::Uncalculated, 0, {}}; }
    static CellValue error(QString name) { return {Kind::Error, 0, std::move(name)}; }
    bool isEmpty() const { return kind == Kind::Empty; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isText() const { return kind == Kind::Text; }
    bool isUncalculated() const { return kind == Kind::Uncalculated; }
    bool isError() const { return kind == Kind::Error; }
};

// The name of a cell as a spreadsheet shows it: "C5" for row 5, column 3.
QString cellName(int row, int column);

// Largest sheet a workbook can describe (that of .xlsx; .xls sheets are smaller).
inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;

class Worksheet {
public:
    QString name;
    QString fileName; // of the workbook it was read from, without its folder

    // Used range: the smallest rectangle holding every cell the file lists, including cells
    // listed without a value. All four are 0 for a sheet without cells.
    int firstRow() const { return m_firstRow; }
    int firstColumn() const { return m_firstColumn; }
    int lastRow() const { return m_lastRow; }
    int lastColumn() const { return m_lastColumn; }
    bool hasCells() const { return m_lastRow > 0; }

    // The value at (row, column); empty for a cell that is not stored, also outside the range.
    const CellValue& cell(int row, int column) const;
    // Number of cells that hold a value.
    qsizetype valueCount() const {
        settle();
        return static_cast<qsizetype>(m_cells.size());
    }

    // Building. Both take 1 <= row <= kMaxSheetRows, 1 <= column <= kMaxSheetColumns; a second
    // value for one cell replaces the first. Cells given in sheet order are appended in O(1);
    // others are sorted in on the next read or settle().
    void setCell(int row, int column, CellValue value);
    // Widens the used range to a cell that is listed without a value.
    void touch(int row, int column);
    void reserve(qsizetype cells) {
        m_cells.reserve(static_cast<size_t>(std::min<qint64>(cells, m_maxCells)));
    }
    // At most this many values: one more throws CellLimitReached.
    void setCellLimit(qint64 cells) { m_maxCells = cells; }
    // Sorts in the cells given out of order. Reads do it when needed; a sheet handed to another
    // thread is settled first, as reading it there must not change it.
    void settle() const;

private:
    static quint64 key(int row, int column) {
        return (static_cast<quint64>(row) << 16) | static_cast<quint64>(column);
    }
    struct Entry {
        quint64 key;
        CellValue value;
    };
    // Sorted by key (row, then column) once settled. Cells given out of order are appended and
    // sorted on the next read, so a file listing its cells backwards costs n log n, not n².
    mutable std::vector<Entry> m_cells;
    mutable bool m_unsorted = false;
    qint64 m_maxCells = std::numeric_limits<qint64>::max();
    int m_firstRow = 0;
    int m_firstColumn = 0;
    int m_lastRow = 0;
    int m_lastColumn = 0;
};

// Bounds on what reading one workbook may inflate. A zip member's declared size is not trusted:
// the bytes actually inflated are counted, and reading stops as soon as either bound is passed.
//
// Cells are bounded too: each value held costs some 48 bytes, and a few bytes of XML that
// compress a thousandfold describe a cell, so a small file could otherwise fill the memory.
// Ten million values is ten times a sheet of a million boxes.
struct WorkbookLimits {
    qint64 maxMemberBytes = qint64(512) * 1024 * 1024;
    qint64 maxTotalBytes = qint64(512) * 1024 * 1024;
    qint64 maxCells = 10'000'000;
};

// Thrown by Worksheet::setCell past the sheet's cell limit; the reader names the file.
struct CellLimitReached {};

// Reads the first visible worksheet of an .xlsx (Office Open XML) or .xls (Excel 97-2003, and
// Excel 5.0/95) workbook; the format is told by the file's content, not by its extension. The
// first visible worksheet is the first one in the workbook's own sheet order that is neither
// hidden nor a chart sheet; a workbook whose worksheets are all hidden gives its first worksheet.
//
// Cell values:
//  - numbers, and dates (serial day numbers of the workbook's date system, 1900 or 1904; also
//    where an .xlsx cell holds the date as ISO 8601 text) are numbers; a number too large for a
//    double (a writer rounded the largest one up) is the largest double of its sign;
//  - texts (shared, inline and rich) and text results of formulas are texts; booleans are the
//    texts "TRUE" and "FALSE"; error values are Error cells named as Excel shows them ("#DIV/0!");
//  - formula cells give the result the file holds, as the value of that kind; a formula without
//    a result (possible in .xlsx only) is an Uncalculated cell.
//
// Any failure is a FileError whose message names the file: missing or unreadable file, not a
// workbook, a damaged zip, XML or .xls file, a password-protected workbook, a workbook past
// `limits`.
Worksheet readFirstWorksheet(const QString& path, const WorkbookLimits& limits = {});

// "Не удалось прочитать книгу Excel «name»: reason".
[[noreturn]] void throwWorkbookError(const QString& path, const QString& reason);
