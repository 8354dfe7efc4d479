#pragma once

#include <QObject>
#include <QTimer>

class DbConnection;

// Tells of changes that other desktops made to a shared catalogue (PostgreSQL LISTEN/NOTIFY on
// the program's own connection): `changed` gives what changed ("boxes" or "pdf") and the
// standard's id. A server that went away is connected to again by steps that never wait, and
// `reconnected` says that a new session began: what was announced meanwhile was lost, so what is
// on screen must be read afresh. On SQLite and SQL Server nothing is pushed: another program's
// changes show the next time a standard is loaded. Works on the GUI thread, between the
// program's own statements.
class CatalogueWatcher : public QObject {
    Q_OBJECT
public:
    explicit CatalogueWatcher(DbConnection* connection, QObject* parent = nullptr);

    // Reads what has arrived now (the timer does so four times a second).
    void poll();

signals:
    void changed(const QString& what, int standardId);
    void reconnected();

private:
    DbConnection* m_connection;
    QTimer m_timer;
    quint64 m_session = 0;
};
