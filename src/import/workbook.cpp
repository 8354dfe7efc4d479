#include "workbook.h"

#include "app/errors.h"
#include "workbook_formats.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {
const CellValue kEmptyCell;

void requireInSheet(int row, int column) {
    Q_ASSERT(row >= 1 && row <= kMaxSheetRows && column >= 1 && column <= kMaxSheetColumns);
    Q_UNUSED(row);
    Q_UNUSED(column);
}
} // namespace

const CellValue& Worksheet::cell(int row, int column) const {
    if (row < m_firstRow || row > m_lastRow || column < m_firstColumn || column > m_lastColumn)
        return kEmptyCell;
    const quint64 k = key(row, column);
    const auto it = std::lower_bound(m_cells.begin(), m_cells.end(), k,
                                     [](const Entry& e, quint64 wanted) { return e.key < wanted; });
    return it != m_cells.end() && it->key == k ? it->value : kEmptyCell;
}

void Worksheet::touch(int row, int column) {
    requireInSheet(row, column);
    if (m_lastRow == 0) {
        m_firstRow = m_lastRow = row;
        m_firstColumn = m_lastColumn = column;
        return;
    }
    m_firstRow = std::min(m_firstRow, row);
    m_lastRow = std::max(m_lastRow, row);
    m_firstColumn = std::min(m_firstColumn, column);
    m_lastColumn = std::max(m_lastColumn, column);
}

void Worksheet::setCell(int row, int column, CellValue value) {
    touch(row, column);
    const quint64 k = key(row, column);
    if (m_cells.empty() || m_cells.back().key < k) {
        m_cells.push_back({k, std::move(value)});
        return;
    }
    const auto it = std::lower_bound(m_cells.begin(), m_cells.end(), k,
                                     [](const Entry& e, quint64 wanted) { return e.key < wanted; });
    if (it != m_cells.end() && it->key == k)
        it->value = std::move(value);
    else
        m_cells.insert(it, {k, std::move(value)});
}

void throwWorkbookError(const QString& path, const QString& reason) {
    throw FileError(QStringLiteral("Не удалось прочитать книгу Excel «%1»: %2")
                        .arg(QFileInfo(path).fileName(), reason));
}

Worksheet readFirstWorksheet(const QString& path, const WorkbookLimits& limits) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throwWorkbookError(path, QStringLiteral("файл не найден или недоступен для чтения"));
    // The whole file is mapped (read when mapping fails): the zip reader needs random access and
    // the compound-file check looks at its directory entries.
    const qint64 size = file.size();
    QByteArray copy;
    const uchar* data = size > 0 ? file.map(0, size) : nullptr;
    if (!data && size > 0) {
        copy = file.readAll();
        if (copy.size() != size)
            throwWorkbookError(path, QStringLiteral("файл не удалось прочитать"));
        data = reinterpret_cast<const uchar*>(copy.constData());
    }
    const FileBytes bytes{data, static_cast<size_t>(size)};

    static const uchar zipSignature[] = {'P', 'K'};
    static const uchar oleSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (bytes.size >= 4 && std::memcmp(bytes.data, zipSignature, 2) == 0)
        return readXlsxWorksheet(path, bytes, limits);
    if (bytes.size >= sizeof oleSignature &&
        std::memcmp(bytes.data, oleSignature, sizeof oleSignature) == 0) {
        // Office keeps an encrypted .xlsx in a compound file, like an .xls.
        if (compoundFileHoldsEncryptedPackage(bytes))
            throwWorkbookError(path, QStringLiteral("книга защищена паролем"));
        return readXlsWorksheet(path);
    }
    throwWorkbookError(path, QStringLiteral("файл не является книгой Excel (.xlsx или .xls)"));
}
