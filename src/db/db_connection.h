#pragma once

#include "db/db_backend.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

// SQL Server connection parameters (Windows authentication: no user name or password).
struct SqlServerParams {
    QString odbcDriver;
    QString server;
    QString database;
    int loginTimeoutSeconds = 5;
};

// PostgreSQL connection parameters. No password: libpq finds it itself (~/.pgpass,
// PGPASSWORD) or the server trusts the login (peer, GSS).
struct PostgresParams {
    QString host; // a host name, an address, or the folder of the server's Unix socket
    int port = 5432;
    QString database;
    QString user;    // empty: libpq's default, the login name
    QString sslMode; // libpq's sslmode: disable, allow, prefer, require, verify-ca, verify-full
    int loginTimeoutSeconds = 5;
};

// A whole query result held in memory. Cells are small typed records and texts live in one
// buffer: a result of 100 000 rows costs a few allocations, not a million.
class DbRows {
public:
    QStringList columns;
    int rows = 0;

    int columnCount() const { return static_cast<int>(columns.size()); }
    // Index of a column; names compare without regard to case, as SQL does. -1 when missing.
    int columnIndex(const QString& name) const;
    QVariant value(int row, int column) const;   // null QVariant for NULL or out of range
    QStringView text(int row, int column) const; // a text cell without copying; empty otherwise
    void clear();

    // Filling, row by row.
    void addNull();
    void addInteger(qint64 v);
    void addReal(double v);
    void addText(QStringView v);
    void addUtf8(const char* utf8, qsizetype bytes);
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

// A message another program sent on the catalogue's server (PostgreSQL LISTEN/NOTIFY).
struct DbNotification {
    QString channel;
    QString payload;
};

class DbDriver;

// The one database connection of the program. Every failure is raised as DatabaseError with a
// Russian text first and the library's or server's wording after it. Values reach SQL only as
// bound parameters: positional "?" markers, or ":name" markers (one name may occur several times)
// through the named calls.
// Each backend runs through its own client library: SQLite's own API (statements prepared once
// and reused; the box grid reads 100 000 rows per keystroke), libpq for PostgreSQL, and Qt SQL's
// ODBC driver for SQL Server.
class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Opens (and creates when missing) a SQLite file; ":memory:" for a catalogue in memory.
    void openSqlite(const QString& file);
    void openSqlServer(const SqlServerParams& params);
    // SQL Server through an ODBC connection string of the caller's (tests against a real server).
    void openOdbc(const QString& connectionString, int loginTimeoutSeconds = 5);
    void openPostgres(const PostgresParams& params);
    void close();
    bool connected() const;
    DbBackend backend() const { return m_backend; }
    // The file openSqlite was given; empty for the other backends.
    QString sqliteFile() const { return m_sqliteFile; }
    QString backendName() const { return backendNameOf(m_backend); }

    // Runs a statement that returns no rows. Without values a whole batch of statements may be
    // given (DDL scripts); with values, "?" markers are bound in order.
    void execSql(const QString& sql, const QVariantList& values = {});
    // One statement run once per row of values, in order, as execSql would run it each time
    // (every row's values of the same types). On PostgreSQL the rows go in a pipeline: a server
    // across a network costs a round trip per few hundred rows, not per row.
    void execEach(const QString& sql, const std::vector<QVariantList>& rows);
    // Number of rows the last execSql changed.
    int lastRowsAffected() const { return m_rowsAffected; }
    // First column of the first row; a null QVariant for SQL NULL or no row.
    QVariant execSqlScalar(const QString& sql, const QVariantList& values = {});
    // Runs a query and puts all its rows into `into` (its memory is reused).
    void select(const QString& sql, const QVariantList& values, DbRows& into);
    DbRows select(const QString& sql, const QVariantList& values = {});

    // The same with ":name" markers; names are looked up in `params` without regard to case
    // (keys in lower case), a name missing there is bound as NULL.
    void execNamed(const QString& sql, const QHash<QString, QVariant>& params);
    void selectNamed(const QString& sql, const QHash<QString, QVariant>& params, DbRows& into);

    // One transaction at a time. On SQLite it takes the write lock at once (BEGIN IMMEDIATE),
    // so a check made inside it cannot be overtaken by another program.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // PostgreSQL: listens on a channel (again after every reconnect) and hands out what arrived.
    // Other backends have no such messages: listen does nothing and nothing ever arrives.
    void listen(const QString& channel);
    QList<DbNotification> takeNotifications();
    // A number that changes with every new server session: what was announced between two
    // sessions was never heard, so a watcher reads afresh what it shows.
    quint64 sessionNumber() const;
    // PostgreSQL: when the server went away, takes a connection to it a step further without
    // waiting (call it often, between statements); a new session changes sessionNumber().
    void reconnectStep();

private:
    DbDriver& driver() const;

    std::unique_ptr<DbDriver> m_driver;
    DbBackend m_backend = DbBackend::Sqlite;
    QString m_sqliteFile;
    bool m_inTransaction = false;
    int m_rowsAffected = 0;
};

// A value as it is bound: a null text is bound as the empty text, never as NULL.
QVariant bindableValue(const QVariant& value);

// A figure that may be empty, as a parameter: NULL for an empty one, untyped for SQLite (a typed
// null would bind as 0 there), typed as a number for the other drivers.
QVariant optionalFigure(DbBackend backend, const std::optional<double>& value);

// One column of a row an editing window wrote: its value, and whether the user changed it from
// what the window read.
struct EditedColumn {
    const char* name;
    QVariant value;
    bool changed;
};
// Writes only the changed columns of the row whose key column holds `key`: a figure another
// desktop saved meanwhile in a column this user left alone stays. Nothing is run when none changed.
// False when the row is not there (to be inserted instead).
bool updateChangedColumns(DbConnection& c, const QString& table, const char* keyColumn,
                          const QVariant& key, const std::vector<EditedColumn>& columns);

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
