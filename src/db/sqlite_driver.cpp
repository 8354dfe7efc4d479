// SQLite through its own library: the program links the system's libsqlite3 and opens the file
// itself, so a Qt that bundles another SQLite cannot change what the catalogue runs on.
#include "base/errors.h"
#include "db/db_driver.h"
#include "db/sqlite_errors.h"
#include "db/sqlite_functions.h"

#include <QDir>
#include <sqlite3.h>

namespace {

// Milliseconds a statement waits for another program's lock (an import, a first start's seed)
// before it gives up with "database is locked".
constexpr int kBusyTimeoutMs = 5000;

void addColumn(DbRows& rows, sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        rows.addInteger(sqlite3_column_int64(st, c));
        break;
    case SQLITE_FLOAT:
        rows.addReal(sqlite3_column_double(st, c));
        break;
    case SQLITE_NULL:
        rows.addNull();
        break;
    case SQLITE_BLOB:
        rows.addVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                   sqlite3_column_bytes(st, c)));
        break;
    default: {
        const auto* utf16 = static_cast<const char16_t*>(sqlite3_column_text16(st, c));
        rows.addText(QStringView(utf16, sqlite3_column_bytes16(st, c) / 2));
    }
    }
}

// Resets a statement when the work with it ends, also on failure, so it never holds a lock.
struct StatementReset {
    sqlite3_stmt* st;
    ~StatementReset() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

class SqliteDriver final : public DbDriver {
public:
    explicit SqliteDriver(const QString& file) : m_file(file) {
        const QByteArray name = QDir::toNativeSeparators(file).toUtf8();
        const int rc = sqlite3_open_v2(name.constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = describe(rc, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                                      : QString::fromUtf8(sqlite3_errstr(rc)));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DatabaseError(message);
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        registerSqliteFunctions(m_db);
        try {
            // Sorting a large box table stays in memory instead of spilling to temporary files.
            execBatch(QStringLiteral(
                "PRAGMA foreign_keys=ON; PRAGMA temp_store=MEMORY; PRAGMA cache_size=-65536"));
        } catch (...) {
            sqlite3_close(m_db);
            throw;
        }
    }

    ~SqliteDriver() override {
        for (sqlite3_stmt* st : std::as_const(m_statements))
            sqlite3_finalize(st);
        sqlite3_close(m_db);
    }

    bool connected() const override { return m_db != nullptr; }

    int execBatch(const QString& sql) override {
        char* message = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            const QString text =
                message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_free(message);
            throw DatabaseError(describe(rc, text));
        }
        return sqlite3_changes(m_db);
    }

    int exec(const QString& sql, const QVariantList& values) override {
        sqlite3_stmt* st = prepare(sql);
        bindPositional(st, values);
        return run(st);
    }

    void select(const QString& sql, const QVariantList& values, DbRows& into) override {
        sqlite3_stmt* st = prepare(sql);
        bindPositional(st, values);
        read(st, into);
    }

    // SQLite reads ":name" markers itself; each distinct name is one parameter.
    int execNamed(const QString& sql, const QHash<QString, QVariant>& params) override {
        sqlite3_stmt* st = prepare(sql);
        bindNamed(st, params);
        return run(st);
    }

    void selectNamed(const QString& sql, const QHash<QString, QVariant>& params,
                     DbRows& into) override {
        sqlite3_stmt* st = prepare(sql);
        bindNamed(st, params);
        read(st, into);
    }

    void begin() override { execBatch(QStringLiteral("BEGIN IMMEDIATE")); }

    void commit() override {
        try {
            execBatch(QStringLiteral("COMMIT"));
        } catch (...) {
            // A commit that could not finish (the file locked, the disk full) leaves nothing
            // half-done behind it.
            if (!sqlite3_get_autocommit(m_db))
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void rollback() override {
        if (!sqlite3_get_autocommit(m_db))
            execBatch(QStringLiteral("ROLLBACK"));
    }

private:
    QString describe(int rc, const QString& library) const {
        return sqliteFailureText(rc, m_file, library);
    }

    [[noreturn]] void fail(int rc) const {
        throw DatabaseError(describe(rc, QString::fromUtf8(sqlite3_errmsg(m_db))));
    }

    sqlite3_stmt* prepare(const QString& sql) {
        sqlite3_stmt*& st = m_statements[sql];
        if (!st) {
            const QByteArray text = sql.toUtf8();
            const int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()),
                                              &st, nullptr);
            if (rc != SQLITE_OK) {
                m_statements.remove(sql);
                fail(rc);
            }
        }
        return st;
    }

    void bind(sqlite3_stmt* st, int index, const QVariant& value) {
        const QVariant v = bindableValue(value);
        int rc = SQLITE_OK;
        if (v.isNull()) { // a typed NULL too, never 0
            rc = sqlite3_bind_null(st, index);
            if (rc != SQLITE_OK)
                fail(rc);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(st, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(st, index, v.toDouble());
            break;
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(st, index);
            break;
        default: {
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }

    void bindPositional(sqlite3_stmt* st, const QVariantList& values) {
        if (sqlite3_bind_parameter_count(st) != values.size())
            throw DatabaseError(QStringLiteral("Неверное число параметров: %1 вместо %2")
                                    .arg(values.size())
                                    .arg(sqlite3_bind_parameter_count(st)));
        for (int i = 0; i < values.size(); ++i)
            bind(st, i + 1, values[i]);
    }

    void bindNamed(sqlite3_stmt* st, const QHash<QString, QVariant>& params) {
        const int n = sqlite3_bind_parameter_count(st);
        for (int i = 1; i <= n; ++i) {
            const char* name = sqlite3_bind_parameter_name(st, i);
            if (!name || name[0] != ':')
                throw DatabaseError(
                    QStringLiteral("Параметр %1 без имени в запросе с именованными параметрами")
                        .arg(i));
            bind(st, i, params.value(QString::fromUtf8(name + 1).toLower()));
        }
    }

    int run(sqlite3_stmt* st) {
        const StatementReset reset{st};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            fail(rc);
        return sqlite3_changes(m_db);
    }

    void read(sqlite3_stmt* st, DbRows& into) {
        const StatementReset reset{st};
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c)
            into.columns.append(QString::fromUtf8(sqlite3_column_name(st, c)));
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c)
                addColumn(into, st, c);
            ++into.rows;
        }
        if (rc != SQLITE_DONE) {
            into.clear();
            fail(rc);
        }
    }

    QString m_file;
    sqlite3* m_db = nullptr;
    QHash<QString, sqlite3_stmt*> m_statements;
};

} // namespace

std::unique_ptr<DbDriver> openSqliteDriver(const QString& file) {
    return std::make_unique<SqliteDriver>(file);
}
