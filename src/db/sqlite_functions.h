#pragma once

#include <QString>

struct sqlite3;

// Functions and a collation registered on every SQLite connection so that the statements give
// what users had on SQL Server with a case-insensitive Russian collation:
//  - LIKE ignores letter case for every alphabet, with %, _ and [set] / [^set] / [a-z] patterns;
//  - veltara_try_int(x) reads a text as a whole number or gives NULL, as TRY_CONVERT(int, x);
//  - veltara_natural_key(x) gives naturalSortKey(x);
//  - sysdatetime() gives the local date and time;
//  - the collation RUCI orders and compares text without regard to case, trailing blanks ignored.
void registerSqliteFunctions(sqlite3* db);

// The matching rules of LIKE, exposed for tests and the benchmark.
bool sqlLikeMatch(const char* patternUtf8, const char* valueUtf8, int escape = -1);

// Sort key of a standard's code: trailing blanks dropped, letters in lower case, and each run of
// digits written as its length in three digits and the digits without leading zeros, so numbers
// inside codes compare as numbers (7376-89 before 34033-2016). Keys compare by code point.
// sql/schema.postgres.sql computes the same key as veltara_natural_key.
QString naturalSortKey(const QString& text);
