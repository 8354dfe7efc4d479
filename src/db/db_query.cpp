#include "db/db_query.h"

#include "base/errors.h"
#include "base/number_format.h"

QVariant DbField::value() const {
    if (!m_q.hasCurrentRow())
        return {};
    return m_q.value(m_q.currentRow(), m_column);
}

QString displayTextOf(const QVariant& v) {
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return formatLocaleNumber(v.toDouble());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

QString DbField::asString() const {
    return displayTextOf(value());
}

int DbField::asInteger() const {
    const QVariant v = value();
    return v.isNull() ? 0 : v.toInt();
}

bool DbField::asBoolean() const {
    const QVariant v = value();
    return v.isNull() ? false : v.toBool();
}

double DbField::asFloat() const {
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!parseLocaleNumber(v.toString(), d))
            throw ConversionError(QStringLiteral("'%1' не является числом").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

QString DbField::displayLabel() const {
    return m_q.columnNames().value(m_column);
}

DbQuery::DbQuery(DbConnection* connection, QObject* parent)
    : QObject(parent), m_connection(connection) {}

void DbQuery::setSql(const QString& sql) {
    close();
    m_sql = sql;
    m_positional = toPositionalSql(sql);
    m_params.clear();
}

void DbQuery::setParam(const QString& name, const QVariant& value) {
    const QString key = name.toLower();
    if (!m_positional.names.contains(key))
        throw DatabaseError(QStringLiteral("Параметр '%1' не найден").arg(name));
    m_params.insert(key, value);
}

void DbQuery::open() {
    close();
    m_connection->selectNamed(m_sql, m_params, m_spare);

    emit aboutToChangeResult();
    std::swap(m_result, m_spare);
    m_spare.clear(); // keeps its memory for the next open
    m_rows = m_result.rows;
    m_current = m_rows > 0 ? 0 : -1;
    m_active = true;
    emit resultChanged();
    notify();
}

void DbQuery::close() {
    if (!m_active)
        return;
    emit aboutToChangeResult();
    m_active = false;
    m_result.clear();
    m_rows = 0;
    m_current = -1;
    emit resultChanged();
}

void DbQuery::execSql() {
    m_connection->execNamed(m_sql, m_params);
}

void DbQuery::first() {
    moveTo(0);
}

void DbQuery::next() {
    if (m_active && m_current < m_rows) {
        ++m_current;
        if (m_current < m_rows)
            notify();
    }
}

void DbQuery::moveTo(int row) {
    if (!m_active || m_rows == 0)
        return;
    row = std::clamp(row, 0, m_rows - 1);
    if (row == m_current)
        return;
    m_current = row;
    notify();
}

int DbQuery::fieldIndex(const QString& name) const {
    return m_result.columnIndex(name);
}

DbField DbQuery::fieldByName(const QString& name) const {
    const int c = fieldIndex(name);
    if (c < 0)
        throw DatabaseError(QStringLiteral("Поле '%1' не найдено").arg(name));
    return DbField(*this, c);
}

void DbQuery::enableControls() {
    if (m_disabled > 0 && --m_disabled == 0 && m_pendingNotify) {
        m_pendingNotify = false;
        emit dataChanged();
    }
}

void DbQuery::notify() {
    if (m_disabled > 0) {
        m_pendingNotify = true;
        return;
    }
    emit dataChanged();
}
