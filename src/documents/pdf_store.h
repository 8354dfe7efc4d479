#pragma once

#include <QString>

// The program's PDF store: data/pdfs/standard-<id>.pdf under the folder the program
// writes to (writablePath).

// The path recorded in the catalogue for a standard: "data/pdfs/standard-<id>.pdf".
QString storedPdfPath(int standardId);

// A recorded path as a file path: absolute paths are used as they are, others are taken under the
// folder the program writes to; either slash separates folders.
QString resolveStoredPdfPath(const QString& stored);

// Copies `source` into the store for the standard, replacing an earlier file only once the copy is
// complete (a failed copy leaves the earlier file whole). Fails with FileError.
void copyPdfIntoStore(const QString& source, int standardId);

// True when the file begins as a PDF does: "%PDF-" within its first 1024 bytes (readers accept a
// few bytes of junk before it). Fails with FileError when the file cannot be read.
bool hasPdfSignature(const QString& file);
