#pragma once

#include <QFile>
#include <QObject>
#include <QTimer>
#include <optional>

class DbConnection;

// Tells of changes that other desktops made to a shared catalogue (PostgreSQL LISTEN/NOTIFY on
// the program's own connection): `changed` gives what changed ("boxes" or "pdf") and the
// standard's id. A server that went away is connected to again by steps that never wait, and
// `reconnected` says that a new session began: what was announced meanwhile was lost, so what is
// on screen must be read afresh. On SQLite the file's change counter, and the write-ahead log
// beside it when the file is in WAL mode, are looked at once a second: when a commit (another
// program's, such as a command-line import, or the window's own) changed them,
// `changed` says "boxes" for no standard in particular (id 0), which renews what the fit search
// and the JSON API look through; the grid shows another program's changes the next time a
// standard is loaded. On SQL Server nothing is pushed. Works on the GUI thread.
class CatalogueWatcher : public QObject {
    Q_OBJECT
public:
    explicit CatalogueWatcher(DbConnection* connection, QObject* parent = nullptr);

    // Reads what has arrived now (the timer does so four times a second).
    void poll();
    void pollSqlite();
    // SQLite: the catalogue is about to be read afresh, so the commits made until now are seen;
    // call before reading, so that a commit made meanwhile is still noticed.
    void takeSqliteChangesAsSeen();

signals:
    void changed(const QString& what, int standardId);
    void reconnected();

private:
    // What a commit changes: the file change counter of a rollback-journal file; in WAL mode the
    // log's size and time (the counter moves only when the log is copied back into the file).
    struct SqliteVersion {
        qint64 counter = 0;
        qint64 walSize = -1;
        qint64 walModifiedMs = 0;
        bool operator==(const SqliteVersion&) const = default;
    };
    std::optional<SqliteVersion> sqliteVersion();

    DbConnection* m_connection;
    std::optional<SqliteVersion> m_changeCounter; // SQLite: as last read
    // SQLite: the catalogue file, opened once and kept open. Closing a descriptor of the file
    // would drop every POSIX lock this process holds on it, the connection's too: another
    // program could then write while the window's import holds its transaction.
    QFile m_sqliteFile;
    QTimer m_timer;
    quint64 m_session = 0;
};
