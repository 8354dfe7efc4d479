#include "base/settings.h"

#include "base/ini_file.h"
#include "base/program_folder.h"

namespace {
struct Key {
    const char* section;
    const char* key;
    const char* fallback;
    QString AppSettings::*field;
};

const Key kStringKeys[] = {
    {"Database", "Driver", "sqlite", &AppSettings::databaseDriver},
    {"Database", "File", "data/Veltara.db", &AppSettings::databaseFile},
    {"Database", "Server", ".\\MYSERVER", &AppSettings::databaseServer},
    {"Database", "ODBCDriver", "ODBC Driver 17 for SQL Server", &AppSettings::odbcDriver},
    {"Catalog", "SearchHost", "www.gostinfo.ru", &AppSettings::catalogSearchHost},
    {"Catalog", "ProtectedViewerHost", "protect.gost.ru", &AppSettings::protectedViewerHost},
};
constexpr int kDefaultLoginTimeout = 5;
} // namespace

bool AppSettings::usesSqlServer() const {
    return databaseDriver.compare(QLatin1String("mssql"), Qt::CaseInsensitive) == 0;
}

AppSettings settingsFrom(const IniFile& ini) {
    AppSettings s;
    for (const Key& k : kStringKeys)
        s.*k.field = ini.readString(QLatin1String(k.section), QLatin1String(k.key),
                                    QLatin1String(k.fallback));
    bool ok = false;
    const int timeout = ini.readString(QStringLiteral("Database"), QStringLiteral("LoginTimeout"),
                                       QString::number(kDefaultLoginTimeout))
                            .toInt(&ok);
    s.loginTimeoutSeconds = ok && timeout > 0 ? timeout : kDefaultLoginTimeout;
    return s;
}

AppSettings loadSettings(const QString& iniPath) {
    return settingsFrom(IniFile::load(iniPath));
}

AppSettings loadSettings() {
    return loadSettings(configPath(QStringLiteral("settings.ini")));
}
