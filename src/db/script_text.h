#pragma once

#include "base/text_rules.h"

#include <QString>
#include <QStringList>

// Text of a script or seed file: UTF-8, a leading byte order mark skipped when present.
QString decodeScriptText(const QByteArray& bytes);

// The batches of a script separated by lines that read GO (any letter case, blanks around it).
// Each batch is its lines joined with CR LF after each; batches that are blank are left out.
QStringList splitGoBatches(const QString& scriptText);
