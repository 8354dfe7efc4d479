#include "db/catalog_bootstrap.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/program_folder.h"
#include "base/regular_file.h"
#include "base/settings.h"
#include "db/default_grades.h"
#include "db/script_text.h"
#include "db/sqlite_catalog_mark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
void connectSqlite(DbConnection& connection, const AppSettings& settings) {
    const QString file = writablePath(settings.databaseFile);
    makeFolderOf(file);
    // A file of another program is refused before anything is written to it.
    requireSqliteCatalogFile(file);
    connection.openSqlite(file);
    claimSqliteCatalog(connection, file);
}

void connectSqlServer(DbConnection& connection, const AppSettings& settings) {
    SqlServerParams params{settings.odbcDriver, settings.databaseServer, QStringLiteral("master"),
                           settings.loginTimeoutSeconds};
    connection.openSqlServer(params);
    const SqlDialect dialect(DbBackend::SqlServer);
    if (connection.execSqlScalar(dialect.databaseExists()).isNull())
        connection.execSql(dialect.createDatabase());
    connection.close();
    params.database = QStringLiteral("Veltara");
    connection.openSqlServer(params);
}
} // namespace

PostgresParams postgresParams(const AppSettings& settings) {
    return {settings.postgresHost, settings.postgresPort,    settings.postgresDatabase,
            settings.postgresUser, settings.postgresSslMode, settings.loginTimeoutSeconds};
}

void connectCatalog(DbConnection& connection, const AppSettings& settings) {
    const QString file = QDir::toNativeSeparators(
        settings.path.isEmpty() ? QStringLiteral("settings.ini") : settings.path);
    // The defaults would open a catalogue of this computer's own in place of the server named
    // in the file, and work there unnoticed.
    if (!settings.readError.isEmpty())
        throw FileError(settings.readError);
    if (!isKnownDriver(settings.databaseDriver))
        throw Exception(QStringLiteral("В %1 указан неизвестный драйвер базы данных "
                                       "Driver=«%2»: допустимы sqlite, postgres и mssql")
                            .arg(file, settings.databaseDriver));
    switch (backendOf(settings)) {
    case DbBackend::Sqlite:
        connectSqlite(connection, settings);
        return;
    case DbBackend::SqlServer:
        connectSqlServer(connection, settings);
        return;
    case DbBackend::Postgres:
        if (settings.postgresPort == 0)
            throw Exception(QStringLiteral("В %1 указан неверный порт PostgreSQL Port=«%2»: "
                                           "нужно целое число от 1 до 65535")
                                .arg(file, settings.postgresPortText));
        // The database is made once by its administrator (see README); the program fills it.
        connection.openPostgres(postgresParams(settings));
        return;
    }
}

void runSchemaScript(DbConnection& connection, const SqlDialect& dialect) {
    const QString name = dialect.schemaScriptName();
    QFile file(resourcePath(name));
    if (!file.exists())
        throw Exception(QStringLiteral("Не найден ") + QString(name).replace(u'/', u'\\'));
    requireRegularFile(file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::unreadable(QString(name).replace(u'/', u'\\'), file.errorString());
    const QStringList batches = splitGoBatches(decodeScriptText(file.readAll()));
    dialect.lockSchema(connection);
    try {
        for (const QString& batch : batches)
            connection.execSql(batch);
        addMissingBoardGrades(connection, dialect);
    } catch (...) {
        try {
            dialect.unlockSchema(connection);
        } catch (...) {
            // The script's own failure is the one to report; the lock ends with the session.
        }
        throw;
    }
    dialect.unlockSchema(connection);
}
