#pragma once

#include "db/db_connection.h"
#include "db/sql_parameters.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <vector>

class DbQuery;

// A value as the grid and text fields show it: NULL empty, numbers in the user's locale.
QString displayTextOf(const QVariant& value);

// One column of the current row. NULL reads as empty text, 0 or false.
class DbField {
public:
    DbField(const DbQuery& q, int column) : m_q(q), m_column(column) {}
    QVariant value() const;
    QString asString() const;
    int asInteger() const;
    bool asBoolean() const;
    double asFloat() const;
    QString displayText() const { return asString(); }
    QString displayLabel() const;

private:
    const DbQuery& m_q;
    int m_column;
};

// A query on the connection: its text with named parameters, an open result held in memory with
// a current row, and bookmarks. It is the data source of the box grid: `dataChanged` reports every
// move of the current row and every (re)open while notifications are not suspended.
class DbQuery : public QObject {
    Q_OBJECT
public:
    explicit DbQuery(DbConnection* connection, QObject* parent = nullptr);

    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value); // ParamByName(name).AsXxx := value

    void open();
    void close();
    void execSql();
    bool active() const { return m_active; }

    bool isEmpty() const { return m_rows == 0; }
    bool eof() const { return !m_active || m_current < 0 || m_current >= m_rows; }
    int recordCount() const { return m_rows; }
    int currentRow() const { return m_current; } // -1 when there is none
    bool hasCurrentRow() const { return m_active && m_current >= 0 && m_current < m_rows; }
    void first();
    void next();
    void moveTo(int row);

    int columnCount() const { return m_result.columnCount(); }
    const QStringList& columnNames() const { return m_result.columns; }
    int fieldIndex(const QString& name) const; // without regard to case; -1 when missing
    DbField fieldByName(const QString& name) const;
    QVariant value(int row, int column) const { return m_result.value(row, column); }

    int getBookmark() const { return m_current; }
    bool bookmarkValid(int bookmark) const {
        return m_active && bookmark >= 0 && bookmark < m_rows;
    }
    void gotoBookmark(int bookmark) { moveTo(bookmark); }
    void disableControls() { ++m_disabled; }
    void enableControls();

signals:
    void aboutToChangeResult(); // before an open or close replaces the rows
    void resultChanged();       // after it
    void dataChanged();         // current row moved or result opened (notifications on)

private:
    void notify();

    DbConnection* m_connection;
    QString m_sql;
    PositionalSql m_positional; // the names the text uses, to check each parameter set
    QHash<QString, QVariant> m_params;
    DbRows m_result;
    DbRows m_spare; // the previous result's memory, filled by the next open
    int m_rows = 0;
    int m_current = -1;
    bool m_active = false;
    int m_disabled = 0;
    bool m_pendingNotify = false;
};
