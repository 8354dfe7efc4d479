#pragma once

#include "db/db_backend.h"
#include "db/db_connection.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class DbConnection;

// The backend the catalogue tests run against: PostgreSQL when VELTARA_TEST_POSTGRES names the
// socket folder of a running server (make test starts a throw-away one and runs each catalogue
// test once more against it), SQLite otherwise.
DbBackend testBackend();
// The test server's socket folder; empty when the tests run on SQLite.
QString testPostgresFolder();

// A program folder of its own for one test: a temporary folder holding the program's sql/ and
// data/seed.json from the source tree, made the program folder for the test's lifetime.
// On PostgreSQL it also makes a fresh database on the test server (dropped again at the end)
// and a settings.ini that names it; settings.ini written by the test keeps those lines unless it
// has a [Database] section of its own.
class TempProgramFolder {
public:
    explicit TempProgramFolder(bool withProgramFiles = true);
    ~TempProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const;
    void write(const QString& relative, const QByteArray& bytes) const;
    void remove(const QString& relative) const;
    QString databaseName() const { return m_database; } // PostgreSQL only
    QByteArray databaseSettings() const;                // the [Database] lines; empty on SQLite

private:
    QTemporaryDir m_dir;
    QString m_database;
};

// Opens the folder's catalogue as the program does, with its settings.ini.
void openCatalog(DbConnection& connection);

// The connection parameters of a database on the test server (PostgreSQL only).
PostgresParams testServer(const QString& database);

// Runs a statement on the test server's maintenance database (PostgreSQL only).
void onTestServer(const QString& sql);

QByteArray readAll(const QString& path);
QString sourcePath(const QString& relative);
QString fixturePath(const QString& relative);

// Startup log lines (without the byte order mark), split at CR LF.
QStringList startupLogLines(const TempProgramFolder& folder);
