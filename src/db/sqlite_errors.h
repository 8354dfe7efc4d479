#pragma once

#include <QString>

// The Russian text for a failed SQLite call (result code `rc`), naming the catalogue file, then
// SQLite's own words (`library`), so the user reads what failed first.
QString sqliteFailureText(int rc, const QString& file, const QString& library);
