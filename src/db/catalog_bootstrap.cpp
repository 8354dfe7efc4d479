#include "db/catalog_bootstrap.h"

#include "base/errors.h"
#include "base/program_folder.h"
#include "base/settings.h"
#include "db/script_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void connectCatalog(DbConnection& connection, const AppSettings& settings) {
    if (!settings.usesSqlServer()) {
        const QString file = writablePath(settings.databaseFile);
        QDir().mkpath(QFileInfo(file).absolutePath());
        connection.openSqlite(file);
        return;
    }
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

void runSchemaScript(DbConnection& connection, const SqlDialect& dialect) {
    const QString name = dialect.schemaScriptName();
    QFile file(resourcePath(name));
    if (!file.exists())
        throw Exception(QStringLiteral("Не найден ") + QString(name).replace(u'/', u'\\'));
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Не удалось прочитать %1: %2")
                            .arg(QString(name).replace(u'/', u'\\'), file.errorString()));
    for (const QString& batch : splitGoBatches(decodeScriptText(file.readAll())))
        connection.execSql(batch);
}
