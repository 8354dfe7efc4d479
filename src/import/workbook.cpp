#include "import/workbook.h"

#include "base/errors.h"
#include "import/compound_file.h"
#include "import/workbook_formats.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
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

QString cellName(int row, int column) {
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

void Worksheet::settle() const {
    if (!m_unsorted)
        return;
    // Stable, so of two values for one cell the later one is kept.
    std::stable_sort(m_cells.begin(), m_cells.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    auto out = m_cells.begin();
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it) {
        if (out != m_cells.begin() && std::prev(out)->key == it->key)
            *std::prev(out) = std::move(*it);
        else
            *out++ = std::move(*it);
    }
    m_cells.erase(out, m_cells.end());
    m_unsorted = false;
}

const CellValue& Worksheet::cell(int row, int column) const {
    settle();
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
    if (qint64(m_cells.size()) >= m_maxCells)
        throw CellLimitReached{};
    touch(row, column);
    // Grown by doubling, but never past the limit: the last doubling would otherwise reserve
    // nearly twice the memory the limit allows.
    if (m_cells.size() == m_cells.capacity())
        m_cells.reserve(static_cast<size_t>(
            std::min<qint64>(std::max<qint64>(16, qint64(m_cells.capacity()) * 2), m_maxCells)));
    const quint64 k = key(row, column);
    if (!m_cells.empty() && m_cells.back().key >= k)
        m_unsorted = true;
    m_cells.push_back({k, std::move(value)});
}

void throwWorkbookError(const QString& path, const QString& reason) {
    throw FileError(QStringLiteral("Не удалось прочитать книгу Excel «%1»: %2")
                        .arg(QFileInfo(path).fileName(), reason));
}

namespace {
// The sheet goes to another thread after reading; none of its reads may sort it there.
Worksheet settled(Worksheet sheet, const QString& path) {
    sheet.settle();
    sheet.fileName = QFileInfo(path).fileName();
    return sheet;
}
} // namespace

Worksheet readFirstWorksheet(const QString& path, const WorkbookLimits& limits) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throwWorkbookError(path, QStringLiteral("файл не найден или недоступен для чтения"));
    // The whole file is read first: the zip and compound-file readers need random access. It is
    // read rather than mapped, since a file that shrinks meanwhile (a network share that drops, a
    // program saving over it) would end a reader of the mapping with SIGBUS; a read says so. No
    // workbook is larger than what reading it may inflate.
    const qint64 size = file.size();
    if (size > limits.maxTotalBytes)
        throwWorkbookError(path, QStringLiteral("файл слишком велик для книги с таблицей размеров "
                                                "(больше %1 МиБ)")
                                     .arg(limits.maxTotalBytes / (1024 * 1024)));
    const QByteArray content = file.readAll();
    if (content.size() != size)
        throwWorkbookError(path, QStringLiteral("файл не удалось прочитать"));
    const FileBytes bytes{reinterpret_cast<const uchar*>(content.constData()),
                          static_cast<size_t>(content.size())};

    static const uchar zipSignature[] = {'P', 'K'};
    static const uchar oleSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    try {
        if (bytes.size >= 4 && std::memcmp(bytes.data, zipSignature, 2) == 0)
            return settled(readXlsxWorksheet(path, bytes, limits), path);
        if (bytes.size >= sizeof oleSignature &&
            std::memcmp(bytes.data, oleSignature, sizeof oleSignature) == 0) {
            const CompoundFile compound(path, bytes);
            // Office keeps an encrypted .xlsx in a compound file, like an .xls.
            if (compound.hasStream(u"EncryptedPackage"))
                throwWorkbookError(path, QStringLiteral("книга защищена паролем"));
            return settled(readXlsWorksheet(path, compound, limits), path);
        }
    } catch (const CellLimitReached&) {
        throwWorkbookError(path, QStringLiteral("в листе больше %1 ячеек со значениями")
                                     .arg(QLocale(QLocale::Russian).toString(limits.maxCells)));
    }
    throwWorkbookError(path, QStringLiteral("файл не является книгой Excel (.xlsx или .xls)"));
}
