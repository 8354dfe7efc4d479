#pragma once

#include <QString>

// settings.ini, found by configPath (the program folder; installed, the user's configuration folder
// first). Every key with its default is listed once, in settings.cpp.
struct AppSettings {
    QString databaseDriver;      // "sqlite" or "mssql"
    QString databaseFile;        // SQLite file, relative to writableFolder()
    QString databaseServer;      // SQL Server instance
    QString odbcDriver;          // ODBC driver name
    int loginTimeoutSeconds = 5; // SQL Server login timeout
    QString catalogSearchHost;   // host of the public catalogue search page
    QString protectedViewerHost; // host of the protected viewer that is never opened

    bool usesSqlServer() const;
};

class IniFile;

AppSettings loadSettings();
AppSettings settingsFrom(const IniFile& ini);
AppSettings loadSettings(const QString& iniPath);
