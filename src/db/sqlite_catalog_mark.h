#pragma once

#include <QString>

class DbConnection;

// A SQLite catalogue carries a mark of its own in the file header: PRAGMA application_id and the
// catalogue's format in user_version. Tables are created only in an empty file or a marked one.
inline constexpr int kCatalogApplicationId = 0x56454C54; // "VELT"
inline constexpr int kCatalogFormatVersion = 1;

// Before the file is opened for writing: refuses (Exception naming the file, nothing written)
// a SQLite file that is neither empty, nor marked as a catalogue, nor an unmarked catalogue of an
// earlier version (holding exactly the tables Standards and Boxes with their columns). A file
// that does not exist yet, or is empty, passes.
void requireSqliteCatalogFile(const QString& file);

// On the opened file, in one transaction that holds the write lock: checks the file again and
// marks an empty file or an earlier version's catalogue, so two first starts cannot both decide.
void claimSqliteCatalog(DbConnection& connection, const QString& file);
