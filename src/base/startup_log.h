#pragma once

#include <QString>

// startup.log (writablePath: the program folder, or installed the user's data folder): the lines
// of the latest start, each a fixed text and CR LF.
// The file is opened, written and closed for every line, so a start that dies midway still
// leaves everything it got to.
namespace StartupLog {
// Creates or empties the file, writes the UTF-8 byte order mark, then the line.
void begin(const QString& line);
// Appends the line; creates the file (without a byte order mark) if it has gone.
void append(const QString& line);
QString path();
// From now on every line goes nowhere and the file is left as it is: for runs of the program
// that are no start (the command-line import).
void mute();
} // namespace StartupLog
