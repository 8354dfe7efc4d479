#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

enum class DbBackend { Sqlite, SqlServer };

// SQL Server connection parameters (Windows authentication: no user name or password).
struct SqlServerParams {
    QString odbcDriver;
    QString server;
    QString database;
    int loginTimeoutSeconds = 5;
};

// A whole query result held in memory. Cells are small typed records and texts live in one
// buffer: a result of 100 000 rows costs a few allocations, not a million.
class DbRows {
public:
    QStringList columns;
    int rows = 0;

    int columnCount() const { return static_cast<int>(columns.size()); }
    QVariant value(int row, int column) const;   // null QVariant for NULL or out of range
    QStringView text(int row, int column) const; // a text cell without copying; empty otherwise
    void clear();

    // Filling, row by row.
    void addNull();
    void addInteger(qint64 v);
    void addReal(double v);
    void addText(QStringView v);
    void addVariant(const QVariant& v);

private:
    struct Cell {
        enum Type : quint8 { Null, Integer, Real, Text, Other };
        Type type = Null;
        quint32 length = 0; // of a text, in UTF-16 units
        union {
            qint64 integer;
            double real;
            quint64 offset; // into m_text, or into m_others
        };
    };
    const Cell* cell(int row, int column) const;
    std::vector<Cell> m_cells;
    QString m_text;
    std::vector<QVariant> m_others; // values of other types (blobs, dates from other drivers)
};

// The one database connection of the program. Every failure is raised as DatabaseError with
// the driver's message. Values reach SQL only as bound parameters (positional "?").
// On SQLite, statements run through the SQLite library directly (prepared once, reused): the box
// grid reads 100 000 rows per keystroke and Qt SQL's per-value overhead would double that time.
class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    void openSqlite(const QString& file);
    void openSqlServer(const SqlServerParams& params);
    // SQL Server through an ODBC connection string of the caller's (tests against a real server).
    void openOdbc(const QString& connectionString, int loginTimeoutSeconds = 5);
    void close();
    bool connected() const;
    DbBackend backend() const { return m_backend; }
    QString backendName() const; // "SQLite" or "MSSQL"

    // Runs a statement that returns no rows. Without values a whole batch of statements may be
    // given (DDL scripts); with values, "?" markers are bound in order.
    void execSql(const QString& sql, const QVariantList& values = {});
    // Number of rows the last execSql changed.
    int lastRowsAffected() const { return m_rowsAffected; }
    // First column of the first row; a null QVariant for SQL NULL or no row.
    QVariant execSqlScalar(const QString& sql, const QVariantList& values = {});
    // Runs a query and puts all its rows into `into` (its memory is reused).
    void select(const QString& sql, const QVariantList& values, DbRows& into);
    DbRows select(const QString& sql, const QVariantList& values = {});

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

private:
    void requireConnected() const;
    [[noreturn]] void fail(const QSqlError& error) const;
    [[noreturn]] void failSqlite() const;
    sqlite3_stmt* sqliteStatement(const QString& sql, const QVariantList& values);
    QSqlQuery& odbcStatement(const QString& sql, const QVariantList& values);
    void finalizeStatements();

    QString m_name;
    QSqlDatabase m_db;
    DbBackend m_backend = DbBackend::Sqlite;
    sqlite3* m_sqlite = nullptr;
    QHash<QString, sqlite3_stmt*> m_sqliteStatements;
    QHash<QString, QSqlQuery> m_odbcStatements;
    bool m_inTransaction = false;
    int m_rowsAffected = 0;
};

// A value as it is bound: a null text is bound as the empty text, never as NULL.
QVariant bindableValue(const QVariant& value);

// Rolls back on scope exit unless committed: "one transaction, all or nothing".
class DbTransaction {
public:
    explicit DbTransaction(DbConnection& c) : m_c(c) { m_c.startTransaction(); }
    ~DbTransaction();
    void commit() { m_c.commit(); }
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

private:
    DbConnection& m_c;
};
