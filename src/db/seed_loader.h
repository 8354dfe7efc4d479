#pragma once

#include "db/db_connection.h"
#include "db/sql_dialect.h"

#include <QJsonObject>
#include <QString>

// Seed files larger than this are refused before they are read.
inline constexpr qint64 kSeedFileMaxBytes = 64LL * 1024 * 1024;

// Fills an empty catalogue from data/seed.sql (when present) or data/seed.json in the program
// folder, all in one transaction, with progress lines in the start-up log. A catalogue that holds
// any standard is left alone. The check and the seed are one transaction that holds the
// catalogue's write lock (SQLite) or the seed lock (PostgreSQL), so two first starts seed once.
void ensureSeedData(DbConnection& connection, const SqlDialect& dialect);

// The statements of a data/seed.sql text: its lines, less blank ones and "--" comment lines.
QStringList seedSqlStatements(const QString& text);

// Loads the content of a data/seed.json into the catalogue in one transaction: every standard
// and box of it, or nothing when any part fails.
void loadSeedJsonBytes(DbConnection& connection, const SqlDialect& dialect,
                       const QByteArray& bytes);

// Seed member readers. Text: missing or null gives the fallback, a number its value in the user's
// number format, true/false their words, an object or array the empty text.
QString jsonString(const QJsonObject& object, const QString& name, const QString& fallback = {});
// Number: the member read as text, its first "." read as the locale's decimal separator;
// text that is no number gives the fallback.
double jsonFloat(const QJsonObject& object, const QString& name, double fallback = 0);
// Boolean: the member read as text equals "true" without regard to case.
bool jsonBoolean(const QJsonObject& object, const QString& name);
