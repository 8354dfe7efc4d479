#include "db/catalogue_watcher.h"

#include "db/db_connection.h"
#include "db/sql_dialect.h"

namespace {
// A desktop sees another's change within this time plus its own work to reload.
constexpr int kPollMs = 250;
} // namespace

CatalogueWatcher::CatalogueWatcher(DbConnection* connection, QObject* parent)
    : QObject(parent), m_connection(connection) {
    if (m_connection->backend() != DbBackend::Postgres)
        return;
    m_connection->listen(QString::fromUtf16(kCatalogueChannel));
    connect(&m_timer, &QTimer::timeout, this, &CatalogueWatcher::poll);
    m_timer.start(kPollMs);
}

void CatalogueWatcher::poll() {
    // Without a connection (the server went away) there is nothing to read; the next statement
    // of the program connects again, and listens again.
    for (const DbNotification& n : m_connection->takeNotifications()) {
        if (n.channel != QString::fromUtf16(kCatalogueChannel))
            continue;
        const qsizetype colon = n.payload.indexOf(u':');
        bool ok = false;
        const int id = n.payload.mid(colon + 1).toInt(&ok);
        if (colon > 0 && ok)
            emit changed(n.payload.left(colon), id);
    }
}
