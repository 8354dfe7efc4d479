#include "db/db_backend.h"

#include "base/settings.h"

DbBackend backendOf(const AppSettings& settings) {
    const QString driver = settings.databaseDriver.trimmed();
    if (driver.compare(QLatin1String("mssql"), Qt::CaseInsensitive) == 0)
        return DbBackend::SqlServer;
    if (driver.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0 ||
        driver.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0)
        return DbBackend::Postgres;
    return DbBackend::Sqlite;
}

bool isKnownDriver(const QString& driver) {
    const QString d = driver.trimmed();
    for (const char* name : {"", "sqlite", "mssql", "postgres", "postgresql"})
        if (d.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString backendNameOf(DbBackend backend) {
    switch (backend) {
    case DbBackend::SqlServer:
        return QStringLiteral("MSSQL");
    case DbBackend::Postgres:
        return QStringLiteral("PostgreSQL");
    case DbBackend::Sqlite:
        break;
    }
    return QStringLiteral("SQLite");
}

BackendTexts backendTexts(DbBackend backend) {
    const QString name = backendNameOf(backend);
    return {QStringLiteral("Подключение к ") + name, name + QStringLiteral(" подключен"),
            name + QStringLiteral(" • типоразмеры • FEFCO 0201 • PDF"),
            backend == DbBackend::SqlServer ? QStringLiteral("MSSQL Server") : name};
}
