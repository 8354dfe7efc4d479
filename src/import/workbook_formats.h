#pragma once

// The readers behind readFirstWorksheet, one per file format.

#include "workbook.h"

#include <cstddef>

struct FileBytes {
    const unsigned char* data;
    size_t size;
};

// Office Open XML workbook (a zip package).
Worksheet readXlsxWorksheet(const QString& path, const FileBytes& file,
                            const WorkbookLimits& limits);

// Excel 97-2003 workbook (BIFF in a compound file), through freexl.
Worksheet readXlsWorksheet(const QString& path);

// True when a compound file has a stream named "EncryptedPackage": an encrypted OOXML package.
bool compoundFileHoldsEncryptedPackage(const FileBytes& file);
