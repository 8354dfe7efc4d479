#include "db/sqlite_catalog_mark.h"

#include "base/errors.h"
#include "base/regular_file.h"
#include "db/db_connection.h"
#include "db/sqlite_errors.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <sqlite3.h>

namespace {
using Tables = QMap<QString, QStringList>; // lower-case table name -> lower-case column names

enum class FileKind { Empty, Marked, EarlierCatalog, Foreign };

struct Inspection {
    qint64 applicationId = 0;
    int objects = 0;
    Tables tables; // without SQLite's own sqlite_* tables
};

QStringList lowered(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n).toLower();
    out.sort();
    return out;
}

// The tables of the catalogue as every earlier version of the program made them.
const Tables& earlierCatalogTables() {
    static const Tables tables{
        {QStringLiteral("standards"),
         lowered({"Id", "Code", "Title", "Category", "IsDimensional", "Status", "SourceKind",
                  "SourceUrl", "PdfPath", "Notes", "UpdatedAt"})},
        {QStringLiteral("boxes"),
         lowered({"Id", "StandardId", "BoxNumber", "LengthMm", "WidthMm", "HeightMm", "VolumeDm3",
                  "StandardAreaM2", "MaxWeightKg", "BoardGrade", "Notes", "UpdatedAt"})},
    };
    return tables;
}

// Tables that unmarked catalogues of the versions just before the mark may hold as well.
const Tables& laterUnmarkedTables() {
    static const Tables tables{
        {QStringLiteral("boardgrades"),
         lowered({"Grade", "GradeClass", "Flute", "EctKnM", "BurstMpa", "Source"})},
        {QStringLiteral("boardprofiles"),
         lowered({"Flute", "SortOrder", "ThicknessMm", "Panel1AllowanceMm", "Panel2AllowanceMm",
                  "Panel3AllowanceMm", "Panel4AllowanceMm", "EndAllowanceMm", "FlapAllowanceMm",
                  "GlueFlapMm", "SlotMm", "Source"})},
    };
    return tables;
}

bool earlierCatalog(const Tables& tables) {
    for (auto it = earlierCatalogTables().begin(); it != earlierCatalogTables().end(); ++it)
        if (tables.value(it.key()) != it.value())
            return false;
    for (auto it = tables.begin(); it != tables.end(); ++it)
        if (!earlierCatalogTables().contains(it.key()) &&
            laterUnmarkedTables().value(it.key()) != it.value())
            return false;
    return true;
}

FileKind kindOf(const Inspection& i) {
    if (i.applicationId == kCatalogApplicationId)
        return FileKind::Marked;
    if (i.applicationId != 0)
        return FileKind::Foreign;
    if (i.objects == 0)
        return FileKind::Empty;
    return earlierCatalog(i.tables) ? FileKind::EarlierCatalog : FileKind::Foreign;
}

[[noreturn]] void refuse(const QString& file, const Inspection& i) {
    QString why;
    if (i.applicationId != 0)
        why = QStringLiteral("файл помечен другой программой (application_id %1)")
                  .arg(i.applicationId);
    else
        why = QStringLiteral("в нём таблицы другой программы (%1)")
                  .arg(QStringList(i.tables.keys()).join(QStringLiteral(", ")));
    throw Exception(QStringLiteral("Файл «%1» не является справочником Veltara: %2. Файл не "
                                   "изменён; укажите в settings.ini (File=) другой файл")
                        .arg(QDir::toNativeSeparators(file), why));
}

// Reads the header mark and the tables through any row source.
template <typename Rows> Inspection inspect(Rows&& rows) {
    Inspection i;
    i.applicationId = rows(QStringLiteral("PRAGMA application_id")).value(0, 0).toLongLong();
    const DbRows master = rows(QStringLiteral("SELECT type,name FROM sqlite_master"));
    i.objects = master.rows;
    for (int r = 0; r < master.rows; ++r) {
        const QString name = master.value(r, 1).toString();
        if (master.value(r, 0).toString() != QLatin1String("table") ||
            name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        QString quoted = name;
        quoted.replace(u'"', QStringLiteral("\"\""));
        const DbRows info = rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
        QStringList columns;
        for (int c = 0; c < info.rows; ++c)
            columns << info.value(c, 1).toString().toLower();
        columns.sort();
        i.tables.insert(name.toLower(), columns);
    }
    return i;
}

// A read-only look with SQLite's own library, before anything may write to the file.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& file) : m_file(file) {
        open(SQLITE_OPEN_READONLY);
        // A write cut off by a crash or a power cut leaves its journal beside the file, and only
        // a connection that may write rolls it back; read-only, every read would fail for good.
        // Rolling it back restores the file as it was before that write, which any program using
        // the file does on its next open.
        if (firstReadFails() == SQLITE_READONLY_ROLLBACK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            open(SQLITE_OPEN_READWRITE);
        }
    }
    ~ReadOnlyFile() { sqlite3_close(m_db); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    DbRows rows(const QString& sql) {
        DbRows out;
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        int rc = sqlite3_prepare_v2(m_db, text.constData(), -1, &st, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c)
            out.columns << QString::fromUtf8(sqlite3_column_name(st, c));
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_INTEGER)
                    out.addInteger(sqlite3_column_int64(st, c));
                else
                    out.addText(QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
            }
            ++out.rows;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            fail(rc);
        return out;
    }

private:
    void open(int flags) {
        const QByteArray name = QDir::toNativeSeparators(m_file).toUtf8();
        const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const DatabaseError error = failure(rc);
            sqlite3_close(m_db);
            m_db = nullptr;
            throw error;
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 5000);
    }

    // The extended code of the first read of the file; SQLITE_OK when it succeeds.
    int firstReadFails() {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, "SELECT COUNT(*) FROM sqlite_master", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        return rc;
    }

    [[noreturn]] void fail(int rc) { throw failure(rc); }

    DatabaseError failure(int rc) const {
        return DatabaseError(sqliteFailureText(
            rc, m_file, QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc))));
    }

    QString m_file;
    sqlite3* m_db = nullptr;
};
} // namespace

void requireSqliteCatalogFile(const QString& file) {
    requireRegularFile(file); // a named pipe would hold the start in SQLite's open
    const QFileInfo info(file);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return;
    ReadOnlyFile db(file);
    const Inspection i = inspect([&](const QString& sql) { return db.rows(sql); });
    if (kindOf(i) == FileKind::Foreign)
        refuse(file, i);
}

void claimSqliteCatalog(DbConnection& connection, const QString& file) {
    const auto rows = [&](const QString& sql) { return connection.select(sql); };
    // A marked catalogue needs no write at all (it may be a read-only file).
    if (kindOf(inspect(rows)) == FileKind::Marked)
        return;
    DbTransaction transaction(connection);
    const Inspection i = inspect(rows);
    switch (kindOf(i)) {
    case FileKind::Marked:
        return; // another first start marked it meanwhile
    case FileKind::Foreign:
        refuse(file, i);
    case FileKind::Empty:
    case FileKind::EarlierCatalog:
        break;
    }
    connection.execSql(QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2")
                           .arg(kCatalogApplicationId)
                           .arg(kCatalogFormatVersion));
    transaction.commit();
}
