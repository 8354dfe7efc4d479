#pragma once

// What each backend's client library does for DbConnection. Private to src/db.
#include "db/db_connection.h"

#include <vector>

class DbDriver {
public:
    virtual ~DbDriver() = default;

    virtual bool connected() const = 0;
    // Text of one or more statements without parameters; gives the rows changed.
    virtual int execBatch(const QString& sql) = 0;
    // One statement with positional "?" markers; gives the rows changed.
    virtual int exec(const QString& sql, const QVariantList& values) = 0;
    virtual void select(const QString& sql, const QVariantList& values, DbRows& into) = 0;
    // ":name" markers. By default they are turned into positional markers.
    virtual int execNamed(const QString& sql, const QHash<QString, QVariant>& params);
    virtual void selectNamed(const QString& sql, const QHash<QString, QVariant>& params,
                             DbRows& into);

    // One statement once per row of values, in order. By default one exec per row.
    virtual void execEach(const QString& sql, const std::vector<QVariantList>& rows) {
        for (const QVariantList& values : rows)
            exec(sql, values);
    }

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    virtual void listen(const QString&) {}
    virtual QList<DbNotification> takeNotifications() { return {}; }
    virtual quint64 sessionNumber() const { return 0; }
    virtual void reconnectStep() {}
};

std::unique_ptr<DbDriver> openSqliteDriver(const QString& file);
std::unique_ptr<DbDriver> openPostgresDriver(const PostgresParams& params);
std::unique_ptr<DbDriver> openOdbcDriver(const QString& connectionString, int loginTimeoutSeconds);
