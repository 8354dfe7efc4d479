#pragma once

// Compound files (OLE2 structured storage): the container of .xls workbooks, and of .xlsx
// packages once encrypted. Only what those need is read: the streams of the root storage.

#include "import/workbook_formats.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

class CompoundFile {
public:
    // Reads the header, the sector tables and the directory of `file`, which must stay mapped
    // while the object lives. Damage is a FileError naming `path`.
    CompoundFile(const QString& path, const FileBytes& file);

    // Whether the root storage holds a stream of that name; names compare case-blind, as Office
    // compares them.
    bool hasStream(QStringView name) const { return findStream(name) != nullptr; }
    // The bytes of that stream of the root storage; nothing when there is no such stream.
    std::optional<std::vector<unsigned char>> readStream(QStringView name) const;

private:
    struct Entry {
        QString name;
        quint8 type = 0; // 1 storage, 2 stream, 5 root
        quint32 left = 0, right = 0, child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    [[noreturn]] void damaged(const QString& what) const;
    size_t sectorOffset(quint32 sector) const;
    const unsigned char* fullSector(quint32 sector) const;
    std::vector<quint32> chain(const std::vector<quint32>& table, quint32 start, size_t limit,
                               std::optional<size_t> length) const;
    std::vector<quint32> readTable(const std::vector<quint32>& sectors) const;
    void readFat();
    void readDirectory();
    const Entry* findStream(QStringView name) const;

    QString m_path;
    FileBytes m_file;
    size_t m_sectorSize = 512;
    size_t m_sectorCount = 0; // sectors after the header, the last one possibly cut short
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<Entry> m_entries;
    std::vector<quint32> m_rootChildren;
};
