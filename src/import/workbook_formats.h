#pragma once

// The readers behind readFirstWorksheet, one per file format.

#include "import/workbook.h"

#include <QtEndian>
#include <cstddef>

// Little-endian integers of the binary formats, read from unaligned bytes.
inline quint16 le16(const unsigned char* p) {
    return qFromLittleEndian<quint16>(p);
}
inline quint32 le32(const unsigned char* p) {
    return qFromLittleEndian<quint32>(p);
}
inline quint64 le64(const unsigned char* p) {
    return qFromLittleEndian<quint64>(p);
}

struct FileBytes {
    const unsigned char* data;
    size_t size;
};

// Office Open XML workbook (a zip package).
Worksheet readXlsxWorksheet(const QString& path, const FileBytes& file,
                            const WorkbookLimits& limits);

class CompoundFile;

// Excel 97-2003 workbook, and Excel 5.0/95 workbook: BIFF8 or BIFF5 records in a compound file.
Worksheet readXlsWorksheet(const QString& path, const CompoundFile& file,
                           const WorkbookLimits& limits);
