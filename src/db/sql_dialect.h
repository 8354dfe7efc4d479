#pragma once

#include "db/db_connection.h"

#include <QString>

// The catalogue's statements in the form of each backend. The SQL Server texts are the
// program's original statements, unchanged; the SQLite texts give the same results there (text
// order and LIKE without regard to case through the functions of sqlite_functions.h).
class SqlDialect {
public:
    explicit SqlDialect(DbBackend backend) : m_backend(backend) {}
    DbBackend backend() const { return m_backend; }

    QString schemaScriptName() const; // a resourcePath name
    QString databaseExists() const;   // SQL Server only
    QString createDatabase() const;   // SQL Server only
    QString countStandards() const;
    QString countBoxes() const; // of one standard: one parameter, the standard's id
    QString insertStandard() const;
    QString standardIdByCode() const;
    QString standardKindByCode() const; // Id and IsDimensional of the standard with a code
    QString insertBox() const;
    QString standardsList(bool ascending) const;
    QString standardById() const;
    QString boxesList(const QString& orderBy) const;
    QString attachPdf() const;
    QString mergeBox() const; // SQL Server form; SQLite runs mergeBox() below in two steps

    // ORDER BY text of the box grid for a sort column name ("" and "Номер": number order).
    QString boxesOrderBy(const QString& sortField, bool ascending) const;

    // Inserts the box or, when a box of this standard with this number and these sizes exists,
    // renews its volume and UpdatedAt.
    void mergeBox(DbConnection& connection, int standardId, const QString& number, double length,
                  double width, double height, double volume) const;

private:
    QString table(const char* name) const;
    DbBackend m_backend;
};
