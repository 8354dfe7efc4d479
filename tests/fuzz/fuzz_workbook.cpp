// The workbook reader (.xlsx and .xls, told apart by content): any bytes either give a first
// worksheet whose cells lie inside its used range, or a FileError naming the file.
#include "base/errors.h"
#include "fuzz_support.h"
#include "import/box_import.h"
#include "import/workbook.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input.xlsx"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    // Small bounds keep zip bombs from spending the fuzzer's memory; the reader's own checks are
    // the same at any bound.
    WorkbookLimits limits;
    limits.maxMemberBytes = 8 * 1024 * 1024;
    limits.maxTotalBytes = 16 * 1024 * 1024;
    limits.maxCells = 1000000;
    try {
        const Worksheet sheet = readFirstWorksheet(path, limits);
        if (!sheet.hasCells()) {
            FUZZ_CHECK(sheet.valueCount() == 0);
            return 0;
        }
        FUZZ_CHECK(1 <= sheet.firstRow() && sheet.firstRow() <= sheet.lastRow());
        FUZZ_CHECK(1 <= sheet.firstColumn() && sheet.firstColumn() <= sheet.lastColumn());
        FUZZ_CHECK(sheet.lastRow() <= kMaxSheetRows && sheet.lastColumn() <= kMaxSheetColumns);
        // Outside the used range every cell is empty.
        FUZZ_CHECK(sheet.cell(sheet.firstRow() - 1, sheet.firstColumn()).isEmpty());
        FUZZ_CHECK(sheet.cell(sheet.lastRow() + 1, sheet.lastColumn()).isEmpty());
        FUZZ_CHECK(sheet.cell(sheet.lastRow(), sheet.lastColumn() + 1).isEmpty());
        // A header scan as the import does it reads the first rows cell by cell.
        for (int r = sheet.firstRow(); r <= std::min(sheet.lastRow(), sheet.firstRow() + 8); ++r)
            for (int c = sheet.firstColumn();
                 c <= std::min(sheet.lastColumn(), sheet.firstColumn() + 32); ++c) {
                // ... and takes each as a box number or a size.
                const CellValue& cell = sheet.cell(r, c);
                double size = 0;
                FUZZ_CHECK(cell.isText() || cell.isNumber() || cell.isError() ||
                           cellText(cell).isEmpty());
                (void)parseSizeText(cellText(cell), size);
            }
    } catch (const FileError& e) {
        FUZZ_CHECK(e.message().contains(QLatin1String("input.xlsx")));
    }
    return 0;
}
