#pragma once

#include <QString>
#include <QStringList>

// Removes blanks and control characters from both ends: code points up to 32, every Unicode
// space (no-break space, em space, line separator...) and the other control characters (DEL and
// U+0080 to U+009F). The one trimming of the program: search texts, script lines, profile-file
// values, header and cell texts of workbooks.
QString trimControl(const QString& text);

// A name every file system takes as one file name: the characters Windows refuses in a name
// (and the path separators) become "_", control characters blanks.
QString safeFileName(const QString& name);

// Lines split at CR LF, LF or CR; a line break at the very end makes no empty last line.
QStringList splitLines(const QString& text);

// Cells joined by tabs into one line that pastes into a spreadsheet as cells: tabs and line breaks
// inside a cell become blanks, so they cannot split it.
QString tabSeparatedLine(const QStringList& cells);
