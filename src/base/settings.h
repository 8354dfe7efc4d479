#pragma once

#include <QString>

// settings.ini, found by configPath (the program folder; installed, the user's configuration folder
// first). Every key with its default is listed once, in settings.cpp.
struct AppSettings {
    QString databaseDriver;      // "sqlite", "mssql" or "postgres"
    QString databaseFile;        // SQLite file, relative to writableFolder()
    QString databaseServer;      // SQL Server instance
    QString odbcDriver;          // ODBC driver name
    int loginTimeoutSeconds = 5; // SQL Server and PostgreSQL login timeout
    QString postgresHost;        // PostgreSQL server: host name, address or socket folder
    int postgresPort = 5432;     // 0: Port= is no port number (postgresPortText says what)
    QString postgresPortText;
    QString postgresDatabase;
    QString postgresUser;    // empty: the login name
    QString postgresSslMode; // libpq's sslmode
    QString path;            // the settings.ini read (named in messages about its values)
    QString readError; // settings.ini is there but unreadable: no catalogue is opened on defaults
    QString catalogSearchHost;   // host of the public catalogue search page
    QString protectedViewerHost; // host of the protected viewer that is never opened
};

class IniFile;

AppSettings loadSettings();
AppSettings settingsFrom(const IniFile& ini);
AppSettings loadSettings(const QString& iniPath);
