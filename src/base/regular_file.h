#pragma once

#include <QString>

// Whether something other than a regular file (or a link to one) or a folder is at the path: a
// named pipe, a device, a socket. Opening a pipe waits for its other end, with the window frozen,
// and a device reads without end; the program's readers refuse these before opening them. A
// missing path or a folder answers false: each reader names those as before.
bool isSpecialFile(const QString& path);

// Throws FileError "Не удалось прочитать <path>: это не обычный файл" when isSpecialFile(path).
void requireRegularFile(const QString& path);
