#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

enum class DbBackend { Sqlite, SqlServer };

// SQL Server connection parameters (Windows authentication: no user name or password).
struct SqlServerParams {
    QString odbcDriver;
    QString server;
    QString database;
    int loginTimeoutSeconds = 5;
};

// The one database connection of the program. Every failure is raised as DatabaseError with
// the driver's message. Values reach SQL only as bound parameters (positional "?").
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
    // Number of rows the last execSql with values changed.
    int lastRowsAffected() const { return m_rowsAffected; }
    // First column of the first row; a null QVariant for SQL NULL or no row.
    QVariant execSqlScalar(const QString& sql, const QVariantList& values = {});

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // A prepared statement for `sql`, reused while the connection lives.
    QSqlQuery& prepared(const QString& sql);
    QSqlDatabase& database() { return m_db; }

private:
    void requireConnected() const;
    [[noreturn]] void fail(const QSqlError& error) const;

    QString m_name;
    QSqlDatabase m_db;
    DbBackend m_backend = DbBackend::Sqlite;
    QHash<QString, QSqlQuery> m_prepared;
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
