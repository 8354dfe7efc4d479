#include "base/settings.h"

#include "base/ini_file.h"
#include "base/program_folder.h"

#include <algorithm>
#include <climits>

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
    {"Database", "Host", "localhost", &AppSettings::postgresHost},
    {"Database", "Database", "veltara", &AppSettings::postgresDatabase},
    {"Database", "User", "", &AppSettings::postgresUser},
    {"Database", "SslMode", "prefer", &AppSettings::postgresSslMode},
    {"Catalog", "SearchHost", "www.gostinfo.ru", &AppSettings::catalogSearchHost},
    {"Catalog", "ProtectedViewerHost", "protect.gost.ru", &AppSettings::protectedViewerHost},
};
constexpr int kDefaultLoginTimeout = 5;
// An hour is longer than anyone waits for a server; the bound keeps the milliseconds libpq and
// the socket options are given within an int.
constexpr int kMaxLoginTimeout = 3600;
constexpr int kDefaultPostgresPort = 5432;

int positiveNumber(const IniFile& ini, const char* key, int fallback, int most) {
    bool ok = false;
    const int value =
        ini.readString(QStringLiteral("Database"), QLatin1String(key), QString::number(fallback))
            .toInt(&ok);
    return ok && value > 0 && value <= most ? value : fallback;
}
} // namespace

AppSettings settingsFrom(const IniFile& ini) {
    AppSettings s;
    for (const Key& k : kStringKeys)
        s.*k.field = ini.readString(QLatin1String(k.section), QLatin1String(k.key),
                                    QLatin1String(k.fallback));
    s.loginTimeoutSeconds = std::min(
        positiveNumber(ini, "LoginTimeout", kDefaultLoginTimeout, INT_MAX), kMaxLoginTimeout);
    // A port that is no number of 1 to 65535 is refused where it is used, not replaced by the
    // default: another cluster on the default port would quietly take the work.
    s.postgresPortText = ini.readString(QStringLiteral("Database"), QStringLiteral("Port"),
                                        QString::number(kDefaultPostgresPort));
    bool ok = false;
    const int port = s.postgresPortText.toInt(&ok);
    s.postgresPort = ok && port > 0 && port <= 65535 ? port : 0;
    return s;
}

AppSettings loadSettings(const QString& iniPath) {
    QString error;
    AppSettings s = settingsFrom(IniFile::load(iniPath, &error));
    s.path = iniPath;
    s.readError = error;
    return s;
}

AppSettings loadSettings() {
    return loadSettings(configPath(QStringLiteral("settings.ini")));
}
