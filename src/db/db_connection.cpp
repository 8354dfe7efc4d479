#include "db/db_connection.h"

#include "base/errors.h"
#include "db/sqlite_functions.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <sqlite3.h>

namespace {
QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("veltara-%1").arg(counter.fetchAndAddRelaxed(1));
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

QString errorText(const QSqlError& e) {
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
}

void addSqliteColumn(DbRows& rows, sqlite3_stmt* st, int c) {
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
} // namespace

QVariant bindableValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    return value;
}

DbConnection::DbConnection() : m_name(nextConnectionName()) {}

DbConnection::~DbConnection() {
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void DbConnection::openSqlite(const QString& file) {
    close();
    m_backend = DbBackend::Sqlite;
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!m_db.isValid())
        throw DatabaseError(QStringLiteral("Драйвер SQLite (QSQLITE) недоступен"));
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
    if (!m_db.open())
        fail(m_db.lastError());
    m_sqlite = sqliteHandle(m_db);
    if (!m_sqlite)
        throw DatabaseError(QStringLiteral("Драйвер SQLite не дал доступа к соединению"));
    registerSqliteFunctions(m_sqlite);
    // Sorting a large box table stays in memory instead of spilling to temporary files.
    execSql(QStringLiteral(
        "PRAGMA foreign_keys=ON; PRAGMA temp_store=MEMORY; PRAGMA cache_size=-65536"));
}

void DbConnection::openSqlServer(const SqlServerParams& p) {
    // Braces keep a driver or server name with ';' or '=' from changing the connection string.
    const auto braced = [](QString v) {
        return QLatin1Char('{') + v.replace(u'}', QStringLiteral("}}")) + QLatin1Char('}');
    };
    openOdbc(QStringLiteral("DRIVER=%1;SERVER=%2;DATABASE=%3;Trusted_Connection=Yes;")
                 .arg(braced(p.odbcDriver), braced(p.server), braced(p.database)),
             p.loginTimeoutSeconds);
}

void DbConnection::openOdbc(const QString& connectionString, int loginTimeoutSeconds) {
    close();
    m_backend = DbBackend::SqlServer;
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    if (!m_db.isValid())
        throw DatabaseError(QStringLiteral("Драйвер ODBC (QODBC) недоступен"));
    m_db.setDatabaseName(connectionString);
    m_db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginTimeoutSeconds));
    if (!m_db.open())
        fail(m_db.lastError());
}

void DbConnection::finalizeStatements() {
    for (sqlite3_stmt* st : std::as_const(m_sqliteStatements))
        sqlite3_finalize(st);
    m_sqliteStatements.clear();
    m_odbcStatements.clear();
}

void DbConnection::close() {
    finalizeStatements();
    m_sqlite = nullptr;
    m_inTransaction = false;
    if (m_db.isOpen())
        m_db.close();
}

bool DbConnection::connected() const {
    return m_db.isValid() && m_db.isOpen();
}

QString DbConnection::backendName() const {
    return m_backend == DbBackend::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("MSSQL");
}

void DbConnection::requireConnected() const {
    if (!connected())
        throw DatabaseError(QStringLiteral("Нет подключения к базе данных"));
}

void DbConnection::fail(const QSqlError& error) const {
    throw DatabaseError(errorText(error));
}

void DbConnection::failSqlite() const {
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_sqlite)));
}

sqlite3_stmt* DbConnection::sqliteStatement(const QString& sql, const QVariantList& values) {
    sqlite3_stmt*& st = m_sqliteStatements[sql];
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_sqlite, text.constData(), static_cast<int>(text.size()), &st,
                               nullptr) != SQLITE_OK) {
            m_sqliteStatements.remove(sql);
            failSqlite();
        }
    }
    if (sqlite3_bind_parameter_count(st) != values.size())
        throw DatabaseError(QStringLiteral("Неверное число параметров: %1 вместо %2")
                                .arg(values.size())
                                .arg(sqlite3_bind_parameter_count(st)));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant v = bindableValue(values[i]);
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(st, i + 1, v.toDouble());
            break;
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(st, i + 1);
            break;
        default: {
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, i + 1, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            failSqlite();
    }
    return st;
}

QSqlQuery& DbConnection::odbcStatement(const QString& sql, const QVariantList& values) {
    auto it = m_odbcStatements.find(sql);
    if (it == m_odbcStatements.end()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            fail(q.lastError());
        it = m_odbcStatements.insert(sql, q);
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        it->bindValue(static_cast<int>(i), bindableValue(values[i]));
    if (!it->exec()) {
        const QSqlError e = it->lastError();
        it->finish();
        fail(e);
    }
    return *it;
}

void DbConnection::execSql(const QString& sql, const QVariantList& values) {
    requireConnected();
    if (m_backend == DbBackend::Sqlite) {
        if (values.isEmpty()) {
            // A script batch may hold several statements; run them all.
            char* message = nullptr;
            if (sqlite3_exec(m_sqlite, sql.toUtf8().constData(), nullptr, nullptr, &message) !=
                SQLITE_OK) {
                const QString text = message ? QString::fromUtf8(message)
                                             : QString::fromUtf8(sqlite3_errmsg(m_sqlite));
                sqlite3_free(message);
                throw DatabaseError(text);
            }
        } else {
            sqlite3_stmt* st = sqliteStatement(sql, values);
            const StatementReset reset{st};
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE)
                failSqlite();
        }
        m_rowsAffected = sqlite3_changes(m_sqlite);
        return;
    }
    if (values.isEmpty()) {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            fail(q.lastError());
        m_rowsAffected = q.numRowsAffected();
        return;
    }
    QSqlQuery& q = odbcStatement(sql, values);
    m_rowsAffected = q.numRowsAffected();
    q.finish();
}

void DbConnection::select(const QString& sql, const QVariantList& values, DbRows& result) {
    requireConnected();
    result.clear();
    if (m_backend == DbBackend::Sqlite) {
        sqlite3_stmt* st = sqliteStatement(sql, values);
        const StatementReset reset{st};
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c)
            result.columns.append(QString::fromUtf8(sqlite3_column_name(st, c)));
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c)
                addSqliteColumn(result, st, c);
            ++result.rows;
        }
        if (rc != SQLITE_DONE) {
            result.clear();
            failSqlite();
        }
        return;
    }
    QSqlQuery& q = odbcStatement(sql, values);
    const QSqlRecord record = q.record();
    for (int c = 0; c < record.count(); ++c)
        result.columns.append(record.fieldName(c));
    while (q.next()) {
        for (int c = 0; c < record.count(); ++c)
            result.addVariant(q.value(c));
        ++result.rows;
    }
    const QSqlError e = q.lastError();
    q.finish();
    if (e.isValid()) {
        result.clear();
        fail(e);
    }
}

DbRows DbConnection::select(const QString& sql, const QVariantList& values) {
    DbRows rows;
    select(sql, values, rows);
    return rows;
}

QVariant DbConnection::execSqlScalar(const QString& sql, const QVariantList& values) {
    const DbRows rows = select(sql, values);
    return rows.value(0, 0);
}

void DbConnection::startTransaction() {
    requireConnected();
    if (m_inTransaction)
        throw DatabaseError(QStringLiteral("Транзакция уже начата"));
    if (!m_db.transaction())
        fail(m_db.lastError());
    m_inTransaction = true;
}

void DbConnection::commit() {
    requireConnected();
    if (!m_db.commit())
        fail(m_db.lastError());
    m_inTransaction = false;
}

void DbConnection::rollback() {
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (connected() && !m_db.rollback())
        fail(m_db.lastError());
}

void DbRows::clear() {
    columns.clear();
    rows = 0;
    m_cells.clear(); // keeps its memory for the next result
    m_text.resize(0);
    m_others.clear();
}

const DbRows::Cell* DbRows::cell(int row, int column) const {
    if (row < 0 || row >= rows || column < 0 || column >= columnCount())
        return nullptr;
    return &m_cells[static_cast<size_t>(row) * columns.size() + column];
}

QStringView DbRows::text(int row, int column) const {
    const Cell* c = cell(row, column);
    if (!c || c->type != Cell::Text)
        return {};
    return QStringView(m_text).mid(static_cast<qsizetype>(c->offset), c->length);
}

QVariant DbRows::value(int row, int column) const {
    const Cell* c = cell(row, column);
    if (!c)
        return {};
    switch (c->type) {
    case Cell::Integer:
        return QVariant(static_cast<qlonglong>(c->integer));
    case Cell::Real:
        return QVariant(c->real);
    case Cell::Text:
        return QVariant(text(row, column).toString());
    case Cell::Other:
        return m_others[c->offset];
    case Cell::Null:
        break;
    }
    return {};
}

void DbRows::addNull() {
    m_cells.emplace_back();
}

void DbRows::addInteger(qint64 v) {
    Cell& c = m_cells.emplace_back();
    c.type = Cell::Integer;
    c.integer = v;
}

void DbRows::addReal(double v) {
    Cell& c = m_cells.emplace_back();
    c.type = Cell::Real;
    c.real = v;
}

void DbRows::addText(QStringView v) {
    Cell& c = m_cells.emplace_back();
    c.type = Cell::Text;
    c.offset = static_cast<quint64>(m_text.size());
    c.length = static_cast<quint32>(v.size());
    m_text.append(v);
}

void DbRows::addVariant(const QVariant& v) {
    if (v.isNull()) {
        addNull();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        addInteger(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        addReal(v.toDouble());
        return;
    case QMetaType::QString:
        addText(v.toString());
        return;
    default: {
        Cell& c = m_cells.emplace_back();
        c.type = Cell::Other;
        c.offset = m_others.size();
        m_others.push_back(v);
    }
    }
}

DbTransaction::~DbTransaction() {
    if (!m_c.inTransaction())
        return;
    try {
        m_c.rollback();
    } catch (...) {
        // The failure that got us here is the one the user must see.
    }
}
