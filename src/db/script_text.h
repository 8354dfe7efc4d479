#pragma once

#include <QString>
#include <QStringList>

// Text of a script or seed file: UTF-8, a leading byte order mark skipped when present.
QString decodeScriptText(const QByteArray& bytes);
// Lines split at CR LF, LF or CR; a line break at the very end makes no empty last line.
QStringList splitScriptLines(const QString& text);
// Removes characters with code points up to 32 from both ends.
QString trimControl(const QString& text);

// The batches of a script separated by lines that read GO (any letter case, blanks around it).
// Each batch is its lines joined with CR LF after each; batches that are blank are left out.
QStringList splitGoBatches(const QString& scriptText);
