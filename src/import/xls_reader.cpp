// Excel 97-2003 workbooks through freexl.
#include "workbook_formats.h"

#include <QFile>
#include <freexl.h>

namespace {
struct FreexlHandle {
    const void* handle = nullptr;
    ~FreexlHandle() {
        if (handle)
            freexl_close(handle); // also after a failed open, as freexl asks
    }
};

bool isObfuscated(const void* handle) {
    unsigned int info = 0;
    return handle && freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
           info == FREEXL_BIFF_OBFUSCATED;
}

QString openFailure(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("файл не найден или недоступен для чтения");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("недостаточно памяти");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("файл не является книгой Excel (.xlsx или .xls)");
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("кодировка текста книги не поддерживается");
    default:
        return QStringLiteral("файл .xls повреждён (код freexl %1)").arg(code);
    }
}
} // namespace

Worksheet readXlsWorksheet(const QString& path) {
    FreexlHandle xl;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &xl.handle);
    // freexl answers an encrypted workbook (a FILEPASS record) with success and no handle;
    // should a version hand one out, it reports the encryption through FREEXL_BIFF_PASSWORD.
    if ((opened == FREEXL_OK && !xl.handle) || isObfuscated(xl.handle))
        throwWorkbookError(path, QStringLiteral("книга защищена паролем"));
    if (opened != FREEXL_OK)
        throwWorkbookError(path, openFailure(opened));

    unsigned int sheetCount = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK ||
        sheetCount == 0)
        throwWorkbookError(path, QStringLiteral("в книге нет ни одного листа"));
    if (freexl_select_active_worksheet(xl.handle, 0) != FREEXL_OK)
        throwWorkbookError(path, openFailure(FREEXL_BIFF_ILLEGAL_SHEET_INDEX));

    Worksheet sheet;
    const char* name = nullptr;
    if (freexl_get_worksheet_name(xl.handle, 0, &name) == FREEXL_OK && name)
        sheet.name = QString::fromUtf8(name);

    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xl.handle, &rows, &columns) != FREEXL_OK)
        throwWorkbookError(path, openFailure(FREEXL_BIFF_UNSELECTED_SHEET));
    rows = std::min<unsigned int>(rows, kMaxSheetRows);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns && c < kMaxSheetColumns; ++c) {
            FreeXL_CellValue v;
            const int got = freexl_get_cell_value(xl.handle, r, c, &v);
            if (got != FREEXL_OK)
                throwWorkbookError(path, openFailure(got));
            const int row = static_cast<int>(r) + 1;
            const int column = c + 1;
            switch (v.type) {
            case FREEXL_CELL_INT:
                sheet.setCell(row, column, CellValue::fromNumber(v.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                sheet.setCell(row, column, CellValue::fromNumber(v.value.double_value));
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                sheet.setCell(row, column,
                              CellValue::fromText(QString::fromUtf8(v.value.text_value)));
                break;
            default: // FREEXL_CELL_NULL: blank, or a formula, whose result freexl does not give
                break;
            }
        }
    }
    return sheet;
}
