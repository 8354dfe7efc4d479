#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

class DbConnection;
class SqlDialect;

// A PDF attached on one desktop of a shared catalogue, for every other desktop. On PostgreSQL the
// catalogue keeps each standard's PDF (its bytes and SHA-256) beside the path it records, and
// each desktop keeps a copy in its own data/pdfs, renewed when the catalogue's differs. On SQLite
// and SQL Server the PDF is only the file the path names, and both operations do nothing.
class SharedPdfs {
public:
    // The file just put into this desktop's store goes into the catalogue as well; call inside
    // the transaction that records the path.
    void store(DbConnection& connection, const SqlDialect& dialect, int standardId,
               const QString& localFile);
    // Before a standard's PDF is shown: the local copy is made the catalogue's (written whole),
    // when the catalogue holds one that differs or the copy is missing. True when it wrote.
    bool fetch(DbConnection& connection, const SqlDialect& dialect, int standardId,
               const QString& localFile);

private:
    // SHA-256 of a file in lower-case hex, remembered while its size and time stay the same;
    // empty for a file that is not there.
    QByteArray localHash(const QString& file);

    struct Known {
        qint64 size = -1;
        QDateTime modified;
        QByteArray sha256;
    };
    QHash<QString, Known> m_known;
};
