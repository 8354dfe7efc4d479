#pragma once

#include <QByteArray>
#include <QString>

// Writes the selected-box document to `path` (relative paths against the current folder),
// creating the folder chain. The file is replaced as a whole: a reader finds either the earlier
// file or the complete document, never a part of it; a write, flush or sync that fails (a full
// disk) leaves the earlier file as it was. Fails with FileError and the system's reason.
void writeSelectedJsonFile(const QString& path, const QByteArray& json);

// data/<name> under the folder the program writes to (writablePath), its folder created.
QString dataFilePath(const QString& name);
