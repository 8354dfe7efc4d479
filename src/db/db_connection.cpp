#include "db/db_connection.h"

#include "base/errors.h"
#include "db/db_driver.h"
#include "db/sql_parameters.h"

QVariant bindableValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    return value;
}

QVariant optionalFigure(DbBackend backend, const std::optional<double>& value) {
    if (value)
        return *value;
    return backend == DbBackend::Sqlite ? QVariant() : QVariant(QMetaType(QMetaType::Double));
}

bool updateChangedColumns(DbConnection& c, const QString& table, const char* keyColumn,
                          const QVariant& key, const std::vector<EditedColumn>& columns) {
    QStringList set;
    QVariantList values;
    for (const EditedColumn& column : columns)
        if (column.changed) {
            set << QLatin1String(column.name) + QStringLiteral("=?");
            values << column.value;
        }
    if (set.isEmpty())
        return true;
    values << key;
    c.execSql(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                  .arg(table, set.join(u','), QLatin1String(keyColumn)),
              values);
    return c.lastRowsAffected() > 0;
}

namespace {
QVariantList positionalValues(const PositionalSql& p, const QHash<QString, QVariant>& params) {
    QVariantList values;
    values.reserve(p.names.size());
    for (const QString& n : p.names)
        values.append(params.value(n));
    return values;
}
} // namespace

int DbDriver::execNamed(const QString& sql, const QHash<QString, QVariant>& params) {
    const PositionalSql p = toPositionalSql(sql);
    return exec(p.text, positionalValues(p, params));
}

void DbDriver::selectNamed(const QString& sql, const QHash<QString, QVariant>& params,
                           DbRows& into) {
    const PositionalSql p = toPositionalSql(sql);
    select(p.text, positionalValues(p, params), into);
}

DbConnection::DbConnection() = default;

DbConnection::~DbConnection() {
    close();
}

void DbConnection::openSqlite(const QString& file) {
    close();
    m_backend = DbBackend::Sqlite;
    m_driver = openSqliteDriver(file);
    m_sqliteFile = file;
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
    m_driver = openOdbcDriver(connectionString, loginTimeoutSeconds);
}

void DbConnection::openPostgres(const PostgresParams& params) {
    close();
    m_backend = DbBackend::Postgres;
    m_driver = openPostgresDriver(params);
}

void DbConnection::close() {
    m_inTransaction = false;
    m_driver.reset();
}

bool DbConnection::connected() const {
    return m_driver && m_driver->connected();
}

DbDriver& DbConnection::driver() const {
    if (!m_driver)
        throw DatabaseError(QStringLiteral("Нет подключения к базе данных"));
    return *m_driver;
}

void DbConnection::execSql(const QString& sql, const QVariantList& values) {
    DbDriver& d = driver();
    m_rowsAffected = values.isEmpty() ? d.execBatch(sql) : d.exec(sql, values);
}

void DbConnection::execEach(const QString& sql, const std::vector<QVariantList>& rows) {
    driver().execEach(sql, rows);
}

void DbConnection::execNamed(const QString& sql, const QHash<QString, QVariant>& params) {
    m_rowsAffected = driver().execNamed(sql, params);
}

void DbConnection::select(const QString& sql, const QVariantList& values, DbRows& into) {
    into.clear();
    driver().select(sql, values, into);
}

void DbConnection::selectNamed(const QString& sql, const QHash<QString, QVariant>& params,
                               DbRows& into) {
    into.clear();
    driver().selectNamed(sql, params, into);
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
    DbDriver& d = driver();
    if (m_inTransaction)
        throw DatabaseError(QStringLiteral("Транзакция уже начата"));
    d.begin();
    m_inTransaction = true;
}

void DbConnection::commit() {
    DbDriver& d = driver();
    // A failed commit ends the transaction on every backend: the server has rolled it back.
    m_inTransaction = false;
    d.commit();
}

void DbConnection::rollback() {
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (m_driver)
        m_driver->rollback();
}

void DbConnection::listen(const QString& channel) {
    driver().listen(channel);
}

QList<DbNotification> DbConnection::takeNotifications() {
    return m_driver ? m_driver->takeNotifications() : QList<DbNotification>();
}

void DbConnection::reconnectStep() {
    if (m_driver)
        m_driver->reconnectStep();
}

quint64 DbConnection::sessionNumber() const {
    return m_driver ? m_driver->sessionNumber() : 0;
}

int DbRows::columnIndex(const QString& name) const {
    const qsizetype exact = columns.indexOf(name);
    if (exact >= 0)
        return static_cast<int>(exact);
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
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

void DbRows::addUtf8(const char* utf8, qsizetype bytes) {
    Cell& c = m_cells.emplace_back();
    c.type = Cell::Text;
    c.offset = static_cast<quint64>(m_text.size());
    const qsizetype before = m_text.size();
    // ASCII, the usual case for numbers and codes, needs no decoder.
    bool ascii = true;
    for (qsizetype i = 0; i < bytes && ascii; ++i)
        ascii = static_cast<unsigned char>(utf8[i]) < 0x80;
    if (ascii) {
        m_text.resize(before + bytes);
        QChar* out = m_text.data() + before;
        for (qsizetype i = 0; i < bytes; ++i)
            out[i] = QLatin1Char(utf8[i]);
    } else {
        m_text.append(QString::fromUtf8(utf8, bytes));
    }
    c.length = static_cast<quint32>(m_text.size() - before);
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
