#pragma once

#include <QString>
#include <QStringList>

// Removes characters with code points up to 32 (blanks, tabs, control characters) from both ends:
// the trimming of search texts, script lines and profile-file values.
QString trimControl(const QString& text);

// Lines split at CR LF, LF or CR; a line break at the very end makes no empty last line.
QStringList splitLines(const QString& text);

// Cells joined by tabs into one line that pastes into a spreadsheet as cells: tabs and line breaks
// inside a cell become blanks, so they cannot split it.
QString tabSeparatedLine(const QStringList& cells);
