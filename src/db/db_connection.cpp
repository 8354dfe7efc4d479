#include "db_connection.h"

#include "../app/errors.h"
#include "sqlite_functions.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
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
    sqlite3* handle = sqliteHandle(m_db);
    if (!handle)
        throw DatabaseError(QStringLiteral("Драйвер SQLite не дал доступа к соединению"));
    registerSqliteFunctions(handle);
    execSql(QStringLiteral("PRAGMA foreign_keys=ON"));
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

void DbConnection::close() {
    m_prepared.clear();
    m_inTransaction = false;
    if (m_db.isOpen())
        m_db.close();
}

bool DbConnection::connected() const { return m_db.isValid() && m_db.isOpen(); }

QString DbConnection::backendName() const {
    return m_backend == DbBackend::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("MSSQL");
}

void DbConnection::requireConnected() const {
    if (!connected())
        throw DatabaseError(QStringLiteral("Нет подключения к базе данных"));
}

void DbConnection::fail(const QSqlError& error) const { throw DatabaseError(errorText(error)); }

QSqlQuery& DbConnection::prepared(const QString& sql) {
    requireConnected();
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            fail(q.lastError());
        it = m_prepared.insert(sql, q);
    }
    return *it;
}

void DbConnection::execSql(const QString& sql, const QVariantList& values) {
    requireConnected();
    if (values.isEmpty() && m_backend == DbBackend::Sqlite) {
        // Qt's SQLite driver runs only the first statement of a text; scripts need them all.
        sqlite3* handle = sqliteHandle(m_db);
        char* message = nullptr;
        if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message) !=
            SQLITE_OK) {
            const QString text = message ? QString::fromUtf8(message)
                                         : QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_free(message);
            throw DatabaseError(text);
        }
        m_rowsAffected = sqlite3_changes(handle);
        return;
    }
    if (values.isEmpty()) {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            fail(q.lastError());
        m_rowsAffected = q.numRowsAffected();
        return;
    }
    QSqlQuery& q = prepared(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(static_cast<int>(i), bindableValue(values[i]));
    const bool ok = q.exec();
    m_rowsAffected = ok ? q.numRowsAffected() : 0;
    const QSqlError error = q.lastError();
    q.finish();
    if (!ok)
        fail(error);
}

QVariant DbConnection::execSqlScalar(const QString& sql, const QVariantList& values) {
    requireConnected();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(q.lastError());
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(static_cast<int>(i), bindableValue(values[i]));
    if (!q.exec())
        fail(q.lastError());
    if (!q.next())
        return {};
    return q.value(0);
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

DbTransaction::~DbTransaction() {
    if (!m_c.inTransaction())
        return;
    try {
        m_c.rollback();
    } catch (...) {
        // The failure that got us here is the one the user must see.
    }
}
