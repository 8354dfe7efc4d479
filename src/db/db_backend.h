#pragma once

#include <QString>

struct AppSettings;

enum class DbBackend { Sqlite, SqlServer, Postgres };

// The backend that settings.ini names (Driver=sqlite, mssql or postgres, or postgresql; an empty
// value is SQLite, the embedded default, as is a name no backend has).
DbBackend backendOf(const AppSettings& settings);

// Whether Driver= names a backend (or is empty); the catalogue refuses to open otherwise, so a
// mistyped driver never opens a catalogue of its own.
bool isKnownDriver(const QString& driver);

// "SQLite", "MSSQL" or "PostgreSQL": the one name every text about the server is made from.
QString backendNameOf(DbBackend backend);

// The texts that name the server in use.
struct BackendTexts {
    QString connectingLine; // start-up log line 3: "Подключение к " + name
    QString connectedLine;  // start-up log line 5: name + " подключен"
    QString subtitle;       // header subtitle before a standard is shown
    QString healthDatabase; // "database" of the JSON API's health answer
};
BackendTexts backendTexts(DbBackend backend);
