// SQL Server through Qt SQL's ODBC driver.
#include "base/errors.h"
#include "db/db_driver.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("veltara-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString errorText(const QSqlError& e) {
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
}

[[noreturn]] void fail(const QSqlError& error) {
    throw DatabaseError(QStringLiteral("Ошибка SQL Server: ") + errorText(error));
}

class OdbcDriver final : public DbDriver {
public:
    OdbcDriver(const QString& connectionString, int loginTimeoutSeconds)
        : m_name(nextConnectionName()) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        if (!m_db.isValid()) {
            release();
            throw DatabaseError(QStringLiteral("Драйвер ODBC (QODBC) недоступен"));
        }
        m_db.setDatabaseName(connectionString);
        m_db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginTimeoutSeconds));
        if (!m_db.open()) {
            const QSqlError e = m_db.lastError();
            release();
            throw DatabaseError(QStringLiteral("Не удалось подключиться к SQL Server: ") +
                                errorText(e));
        }
    }

    ~OdbcDriver() override { release(); }

    bool connected() const override { return m_db.isValid() && m_db.isOpen(); }

    int execBatch(const QString& sql) override {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            fail(q.lastError());
        return q.numRowsAffected();
    }

    int exec(const QString& sql, const QVariantList& values) override {
        QSqlQuery& q = statement(sql, values);
        const int n = q.numRowsAffected();
        q.finish();
        return n;
    }

    void select(const QString& sql, const QVariantList& values, DbRows& into) override {
        QSqlQuery& q = statement(sql, values);
        const QSqlRecord record = q.record();
        for (int c = 0; c < record.count(); ++c)
            into.columns.append(record.fieldName(c));
        while (q.next()) {
            for (int c = 0; c < record.count(); ++c)
                into.addVariant(q.value(c));
            ++into.rows;
        }
        const QSqlError e = q.lastError();
        q.finish();
        if (e.isValid()) {
            into.clear();
            fail(e);
        }
    }

    void begin() override {
        if (!m_db.transaction())
            fail(m_db.lastError());
    }
    void commit() override {
        if (!m_db.commit())
            fail(m_db.lastError());
    }
    void rollback() override {
        if (connected() && !m_db.rollback())
            fail(m_db.lastError());
    }

private:
    QSqlQuery& statement(const QString& sql, const QVariantList& values) {
        auto it = m_statements.find(sql);
        if (it == m_statements.end()) {
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            if (!q.prepare(sql))
                fail(q.lastError());
            it = m_statements.insert(sql, q);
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

    void release() {
        m_statements.clear();
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    QString m_name;
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_statements;
};
} // namespace

std::unique_ptr<DbDriver> openOdbcDriver(const QString& connectionString, int loginTimeoutSeconds) {
    return std::make_unique<OdbcDriver>(connectionString, loginTimeoutSeconds);
}
