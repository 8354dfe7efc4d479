#include "import/compound_file.h"

#include <algorithm>

namespace {
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kNoEntry = 0xFFFFFFFF;
constexpr size_t kHeaderFatEntries = 109;
constexpr size_t kEntrySize = 128;
constexpr size_t kMiniSectorSize = 64;
// Streams shorter than this live in the mini stream, in 64-byte sectors of their own.
constexpr quint64 kMiniStreamCutoff = 4096;

size_t sectorsFor(quint64 bytes, size_t sectorSize) {
    return static_cast<size_t>((bytes + sectorSize - 1) / sectorSize);
}
} // namespace

CompoundFile::CompoundFile(const QString& path, const FileBytes& file)
    : m_path(path), m_file(file) {
    if (file.size < 512)
        damaged(QStringLiteral("файл обрезан"));
    const unsigned char* header = file.data;
    const quint16 sectorShift = le16(header + 30);
    if (le16(header + 28) != 0xFFFE || (sectorShift != 9 && sectorShift != 12) ||
        le16(header + 32) != 6)
        damaged(QStringLiteral("неверный заголовок составного файла"));
    m_sectorSize = size_t(1) << sectorShift;
    // The header takes the whole first sector, also when sectors are 4096 bytes.
    if (file.size < m_sectorSize)
        damaged(QStringLiteral("файл обрезан"));
    m_sectorCount = sectorsFor(file.size - m_sectorSize, m_sectorSize);
    readFat();
    readDirectory();
}

void CompoundFile::damaged(const QString& what) const {
    throwWorkbookError(m_path, QStringLiteral("файл .xls повреждён: %1").arg(what));
}

size_t CompoundFile::sectorOffset(quint32 sector) const {
    return (size_t(sector) + 1) * m_sectorSize;
}

const unsigned char* CompoundFile::fullSector(quint32 sector) const {
    if (sector >= m_sectorCount || sectorOffset(sector) + m_sectorSize > m_file.size)
        damaged(QStringLiteral("сектор %1 за пределами файла").arg(sector));
    return m_file.data + sectorOffset(sector);
}

// The sectors of the chain from `start`: `length` of them, or up to the end of the chain when
// the length is not known. Each must be one of the first `limit`, and none may come twice.
std::vector<quint32> CompoundFile::chain(const std::vector<quint32>& table, quint32 start,
                                         size_t limit, std::optional<size_t> length) const {
    limit = std::min(limit, table.size());
    if (length && *length > limit)
        damaged(QStringLiteral("поток длиннее файла"));
    std::vector<quint32> sectors;
    std::vector<bool> seen(limit);
    for (quint32 s = start; length ? sectors.size() < *length : s != kEndOfChain; s = table[s]) {
        if (s >= limit)
            damaged(s == kEndOfChain ? QStringLiteral("цепочка секторов короче потока")
                                     : QStringLiteral("сектор %1 за пределами файла").arg(s));
        if (seen[s])
            damaged(QStringLiteral("цепочка секторов зациклена"));
        seen[s] = true;
        sectors.push_back(s);
    }
    return sectors;
}

std::vector<quint32> CompoundFile::readTable(const std::vector<quint32>& sectors) const {
    std::vector<quint32> table;
    table.reserve(sectors.size() * (m_sectorSize / 4));
    for (const quint32 s : sectors) {
        const unsigned char* p = fullSector(s);
        for (size_t i = 0; i < m_sectorSize; i += 4)
            table.push_back(le32(p + i));
    }
    return table;
}

void CompoundFile::readFat() {
    const unsigned char* header = m_file.data;
    const quint32 fatSectors = le32(header + 44);
    if (fatSectors > m_sectorCount)
        damaged(QStringLiteral("таблица размещения длиннее файла"));
    // The first FAT sectors are listed in the header, the rest in a chain of DIFAT sectors whose
    // last entry is the next one's number.
    std::vector<quint32> sectors;
    sectors.reserve(fatSectors);
    for (size_t i = 0; i < kHeaderFatEntries && sectors.size() < fatSectors; ++i)
        sectors.push_back(le32(header + 76 + 4 * i));
    const size_t perDifatSector = m_sectorSize / 4 - 1;
    std::vector<bool> seen(m_sectorCount);
    for (quint32 difat = le32(header + 68); sectors.size() < fatSectors;) {
        if (difat >= m_sectorCount)
            damaged(QStringLiteral("сектор %1 за пределами файла").arg(difat));
        if (seen[difat])
            damaged(QStringLiteral("цепочка секторов зациклена"));
        seen[difat] = true;
        const unsigned char* p = fullSector(difat);
        for (size_t i = 0; i < perDifatSector && sectors.size() < fatSectors; ++i)
            sectors.push_back(le32(p + 4 * i));
        difat = le32(p + 4 * perDifatSector);
    }
    m_fat = readTable(sectors);
}

void CompoundFile::readDirectory() {
    const unsigned char* header = m_file.data;
    const std::vector<quint32> sectors = chain(m_fat, le32(header + 48), m_sectorCount, {});
    m_entries.reserve(sectors.size() * (m_sectorSize / kEntrySize));
    for (const quint32 s : sectors) {
        const unsigned char* sector = fullSector(s);
        for (size_t at = 0; at < m_sectorSize; at += kEntrySize) {
            const unsigned char* p = sector + at;
            Entry e;
            // The name's length is in bytes and counts the terminating zero.
            const quint16 nameBytes = le16(p + 64);
            if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0) {
                e.name.resize(nameBytes / 2 - 1);
                for (qsizetype i = 0; i < e.name.size(); ++i)
                    e.name[i] = QChar(le16(p + 2 * i));
            }
            e.type = p[66];
            e.left = le32(p + 68);
            e.right = le32(p + 72);
            e.child = le32(p + 76);
            e.start = le32(p + 116);
            e.size = le64(p + 120);
            // Files of 512-byte sectors may hold anything in the high half of a size.
            if (m_sectorSize == 512)
                e.size &= 0xFFFFFFFFu;
            m_entries.push_back(std::move(e));
        }
    }
    if (m_entries.empty() || m_entries[0].type != 5)
        damaged(QStringLiteral("нет корневого каталога"));

    // The root's children form a tree through their left and right links.
    std::vector<bool> seen(m_entries.size());
    std::vector<quint32> pending{m_entries[0].child};
    while (!pending.empty()) {
        const quint32 id = pending.back();
        pending.pop_back();
        if (id == kNoEntry)
            continue;
        if (id >= m_entries.size() || seen[id])
            damaged(QStringLiteral("каталог составного файла повреждён"));
        seen[id] = true;
        m_rootChildren.push_back(id);
        pending.push_back(m_entries[id].left);
        pending.push_back(m_entries[id].right);
    }
    m_miniFat = readTable(chain(m_fat, le32(header + 60), m_sectorCount, {}));
}

const CompoundFile::Entry* CompoundFile::findStream(QStringView name) const {
    for (const quint32 id : m_rootChildren) {
        const Entry& e = m_entries[id];
        if (e.type == 2 && QStringView(e.name).compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

std::optional<std::vector<unsigned char>> CompoundFile::readStream(QStringView name) const {
    const Entry* stream = findStream(name);
    if (!stream)
        return std::nullopt;
    const auto tooLong = [&] {
        damaged(QStringLiteral("поток «%1» длиннее файла").arg(stream->name));
    };
    if (stream->size > m_file.size)
        tooLong();
    const size_t size = static_cast<size_t>(stream->size);
    std::vector<unsigned char> bytes(size);
    // Copies `n` bytes of a sector, of which the file may hold no more than the start.
    const auto copy = [&](size_t to, quint32 sector, size_t within, size_t n) {
        const size_t from = sectorOffset(sector) + within;
        if (from + n > m_file.size)
            tooLong();
        std::copy_n(m_file.data + from, n, bytes.data() + to);
    };

    if (stream->size >= kMiniStreamCutoff) {
        const std::vector<quint32> sectors =
            chain(m_fat, stream->start, m_sectorCount, sectorsFor(size, m_sectorSize));
        for (size_t i = 0; i < sectors.size(); ++i)
            copy(i * m_sectorSize, sectors[i], 0, std::min(m_sectorSize, size - i * m_sectorSize));
        return bytes;
    }
    // The mini stream is the root entry's data, held in regular sectors.
    const Entry& root = m_entries[0];
    if (root.size > m_file.size)
        tooLong();
    const std::vector<quint32> rootSectors =
        chain(m_fat, root.start, m_sectorCount, sectorsFor(root.size, m_sectorSize));
    const std::vector<quint32> miniSectors =
        chain(m_miniFat, stream->start, sectorsFor(root.size, kMiniSectorSize),
              sectorsFor(size, kMiniSectorSize));
    for (size_t i = 0; i < miniSectors.size(); ++i) {
        const size_t at = size_t(miniSectors[i]) * kMiniSectorSize;
        copy(i * kMiniSectorSize, rootSectors[at / m_sectorSize], at % m_sectorSize,
             std::min(kMiniSectorSize, size - i * kMiniSectorSize));
    }
    return bytes;
}
