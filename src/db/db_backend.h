#pragma once

#include <QString>

struct AppSettings;

enum class DbBackend { Sqlite, SqlServer, Postgres };

// The backend that settings.ini names (Driver=sqlite, mssql or postgres; anything else is
// SQLite, the embedded default).
DbBackend backendOf(const AppSettings& settings);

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
