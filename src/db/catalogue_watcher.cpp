#include "db/catalogue_watcher.h"

#include "db/db_connection.h"
#include "db/sql_dialect.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>

namespace {
// A desktop sees another's change within this time plus its own work to reload.
constexpr int kPollMs = 250;
// SQLite: how often the file is asked whether another program committed to it.
constexpr int kSqlitePollMs = 1000;
} // namespace

CatalogueWatcher::CatalogueWatcher(DbConnection* connection, QObject* parent)
    : QObject(parent), m_connection(connection) {
    if (m_connection->backend() == DbBackend::Sqlite) {
        m_changeCounter = sqliteVersion();
        connect(&m_timer, &QTimer::timeout, this, &CatalogueWatcher::pollSqlite);
        m_timer.start(kSqlitePollMs);
        return;
    }
    if (m_connection->backend() != DbBackend::Postgres)
        return;
    m_connection->listen(QString::fromUtf16(kCatalogueChannel));
    m_session = m_connection->sessionNumber();
    connect(&m_timer, &QTimer::timeout, this, &CatalogueWatcher::poll);
    m_timer.start(kPollMs);
}

void CatalogueWatcher::poll() {
    // Reading also notices a server that went away; a new session listens again by itself.
    const QList<DbNotification> arrived = m_connection->takeNotifications();
    m_connection->reconnectStep();
    if (m_connection->sessionNumber() != m_session) {
        // A new session, made here or by the program's next statement.
        m_session = m_connection->sessionNumber();
        emit reconnected();
    }
    for (const DbNotification& n : arrived) {
        if (n.channel != QString::fromUtf16(kCatalogueChannel))
            continue;
        const qsizetype colon = n.payload.indexOf(u':');
        bool ok = false;
        const int id = n.payload.mid(colon + 1).toInt(&ok);
        if (colon > 0 && ok)
            emit changed(n.payload.left(colon), id);
    }
}

std::optional<CatalogueWatcher::SqliteVersion> CatalogueWatcher::sqliteVersion() {
    // The file change counter of the SQLite header (4 bytes, big-endian, at offset 24), which
    // every commit in the catalogue's rollback-journal mode raises. Read from the file itself it
    // never waits for a lock, so another program's long import cannot hold up the window.
    // A file another tool switched to WAL mode commits into the log beside it instead; the log is
    // only looked at (stat), never opened, for the reason given at m_sqliteFile.
    if (!m_sqliteFile.isOpen()) {
        m_sqliteFile.setFileName(m_connection->sqliteFile());
        if (!m_sqliteFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return std::nullopt;
    }
    if (!m_sqliteFile.seek(24))
        return std::nullopt;
    const QByteArray bytes = m_sqliteFile.read(4);
    if (bytes.size() != 4)
        return std::nullopt;
    SqliteVersion version;
    version.counter = qFromBigEndian<quint32>(bytes.constData());
    const QFileInfo wal(m_sqliteFile.fileName() + QStringLiteral("-wal"));
    if (wal.exists()) {
        version.walSize = wal.size();
        version.walModifiedMs = wal.lastModified().toMSecsSinceEpoch();
    }
    return version;
}

void CatalogueWatcher::takeSqliteChangesAsSeen() {
    if (m_connection->backend() == DbBackend::Sqlite)
        if (const std::optional<SqliteVersion> now = sqliteVersion())
            m_changeCounter = now;
}

void CatalogueWatcher::pollSqlite() {
    const std::optional<SqliteVersion> version = sqliteVersion();
    if (!version || version == m_changeCounter)
        return;
    const bool first = !m_changeCounter;
    m_changeCounter = version;
    if (!first)
        emit changed(QStringLiteral("boxes"), 0);
}
