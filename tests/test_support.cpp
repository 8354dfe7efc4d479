#include "test_support.h"

#include "base/program_folder.h"
#include "base/settings.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"

#include <QAtomicInt>
#include <QCoreApplication>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {
void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + u'/' + QDir(from).relativeFilePath(src);
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
    }
}
} // namespace

QString testPostgresFolder() {
    return qEnvironmentVariable("VELTARA_TEST_POSTGRES");
}

DbBackend testBackend() {
    return testPostgresFolder().isEmpty() ? DbBackend::Sqlite : DbBackend::Postgres;
}

PostgresParams testServer(const QString& database) {
    PostgresParams p;
    p.host = testPostgresFolder();
    p.port = 5432;
    p.database = database;
    p.user = QStringLiteral("veltara_test");
    p.sslMode = QStringLiteral("disable");
    return p;
}

void onTestServer(const QString& sql) {
    DbConnection db;
    db.openPostgres(testServer(QStringLiteral("postgres")));
    db.execSql(sql);
}

TempProgramFolder::TempProgramFolder(bool withProgramFiles) {
    if (withProgramFiles) {
        copyTree(sourcePath(QStringLiteral("sql")), file(QStringLiteral("sql")));
        QDir().mkpath(file(QStringLiteral("data")));
        QFile::copy(sourcePath(QStringLiteral("data/seed.json")),
                    file(QStringLiteral("data/seed.json")));
    }
    setProgramFolderOverride(m_dir.path());
    if (testBackend() == DbBackend::Postgres) {
        static QAtomicInt counter;
        m_database = QStringLiteral("vt_%1_%2")
                         .arg(QCoreApplication::applicationPid())
                         .arg(counter.fetchAndAddRelaxed(1));
        // The server's own default locale is C: the program must fold Cyrillic case itself.
        onTestServer(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                    "LC_COLLATE 'C' LC_CTYPE 'C'")
                         .arg(m_database));
        write(QStringLiteral("settings.ini"), QByteArray());
    }
}

TempProgramFolder::~TempProgramFolder() {
    setProgramFolderOverride(QString());
    if (!m_database.isEmpty()) {
        try {
            onTestServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
        } catch (...) {
            // A server stopped by the test itself is cleaned up with its folder.
        }
    }
}

QByteArray TempProgramFolder::databaseSettings() const {
    if (m_database.isEmpty())
        return {};
    return QStringLiteral("[Database]\nDriver=postgres\nHost=%1\nPort=5432\nDatabase=%2\n"
                          "User=veltara_test\nSslMode=disable\n")
        .arg(testPostgresFolder(), m_database)
        .toUtf8();
}

void openCatalog(DbConnection& connection) {
    connectCatalog(connection, loadSettings());
}

QString TempProgramFolder::file(const QString& relative) const {
    return m_dir.filePath(relative);
}

void TempProgramFolder::write(const QString& relative, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(file(relative)).absolutePath());
    QFile f(file(relative));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    if (relative == QLatin1String("settings.ini") && !m_database.isEmpty() &&
        !bytes.toLower().contains("[database]"))
        f.write(databaseSettings());
    f.write(bytes);
}

void TempProgramFolder::remove(const QString& relative) const {
    QFile::remove(file(relative));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString sourcePath(const QString& relative) {
    return QStringLiteral(VELTARA_SOURCE_DIR) + u'/' + relative;
}

QString fixturePath(const QString& relative) {
    return QStringLiteral(VELTARA_FIXTURES_DIR) + u'/' + relative;
}

QStringList startupLogLines(const TempProgramFolder& folder) {
    QByteArray bytes = readAll(folder.file(QStringLiteral("startup.log")));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.mid(3);
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
