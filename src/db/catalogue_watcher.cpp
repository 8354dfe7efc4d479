#include "db/catalogue_watcher.h"

#include "db/db_connection.h"
#include "db/sql_dialect.h"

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
        m_changeCounter = sqliteChangeCounter();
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

std::optional<qint64> CatalogueWatcher::sqliteChangeCounter() {
    // The file change counter of the SQLite header (4 bytes, big-endian, at offset 24), which
    // every commit in the catalogue's rollback-journal mode raises. Read from the file itself it
    // never waits for a lock, so another program's long import cannot hold up the window.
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
    return qFromBigEndian<quint32>(bytes.constData());
}

void CatalogueWatcher::takeSqliteChangesAsSeen() {
    if (m_connection->backend() == DbBackend::Sqlite)
        if (const std::optional<qint64> now = sqliteChangeCounter())
            m_changeCounter = now;
}

void CatalogueWatcher::pollSqlite() {
    const std::optional<qint64> version = sqliteChangeCounter();
    if (!version || version == m_changeCounter)
        return;
    const bool first = !m_changeCounter;
    m_changeCounter = version;
    if (!first)
        emit changed(QStringLiteral("boxes"), 0);
}
