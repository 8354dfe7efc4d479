// PostgreSQL through libpq. Statements are prepared once per text and parameter types and reused;
// results come as text and go straight into DbRows without a QVariant per value, which keeps the
// keystroke searches close to the bare query.
#include "base/errors.h"
#include "db/db_driver.h"
#include "db/sql_parameters.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <charconv>
#include <libpq-fe.h>
#include <vector>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace {

// Type oids of the built-in types (pg_type.oid; fixed for every server).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// The connection's own settings: sorting a large box table stays in memory, and every text goes
// both ways as UTF-8 whatever the server's default.
constexpr const char* kSessionOptions = "-c work_mem=64MB";

struct PgResult {
    PGresult* r;
    explicit PgResult(PGresult* result) : r(result) {}
    ~PgResult() { PQclear(r); }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
};

// One parameter as libpq takes it: a type (0 lets the server infer it from the statement) and
// its text form, or NULL. Bytes (a PDF) go as they are, in the binary form: no hex text twice
// their size to build, send and decode.
struct Parameter {
    Oid type = 0;
    bool null = false;
    int format = 0; // 0 text, 1 binary
    QByteArray text;
};

Parameter parameterOf(const QVariant& value) {
    const QVariant v = bindableValue(value);
    Parameter p;
    if (v.isNull()) { // NULL, typed as a number when the caller says so
        p.null = true;
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            p.type = kFloat8;
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            p.type = kInt8;
        return p;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        p.type = kInt8;
        p.text = QByteArray::number(v.toLongLong());
        break;
    case QMetaType::Bool:
        p.type = kInt8; // flags are 0/1 numbers in the catalogue, as SQL Server's bit
        p.text = v.toBool() ? "1" : "0";
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        p.type = kFloat8;
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v.toDouble());
        p.text = ec == std::errc() ? QByteArray(buffer, static_cast<int>(end - buffer)) : "NaN";
        break;
    }
    case QMetaType::UnknownType:
        p.null = true;
        break;
    case QMetaType::QByteArray:
        p.type = kBytea;
        p.format = 1;
        p.text = v.toByteArray();
        break;
    default: {
        const QString text = v.toString();
        // libpq takes a text parameter up to its first NUL, and PostgreSQL's text cannot hold
        // one: "1\0 2" would be stored (and matched) as "1". Refused rather than cut short.
        if (text.contains(QChar(0)))
            throw DatabaseError(
                QStringLiteral(
                    "Текст «%1» содержит символ с кодом 0: PostgreSQL такой текст не хранит")
                    .arg(QString(text).replace(QChar(0), QChar(0xFFFD)).left(80)));
        p.text = text.toUtf8();
    }
    }
    return p;
}

void addValue(DbRows& rows, const PGresult* r, int row, int column, Oid type) {
    if (PQgetisnull(r, row, column)) {
        rows.addNull();
        return;
    }
    const char* text = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: {
        qint64 v = 0;
        std::from_chars(text, text + length, v);
        rows.addInteger(v);
        return;
    }
    case kBool:
        rows.addInteger(text[0] == 't' ? 1 : 0);
        return;
    case kBytea: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        if (!bytes)
            throw DatabaseError(QStringLiteral("Не хватает памяти для данных из базы данных"));
        const auto freed = qScopeGuard([bytes] { PQfreemem(bytes); });
        rows.addVariant(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)));
        return;
    }
    case kFloat4:
    case kFloat8:
    case kNumeric: {
        double v = 0;
        std::from_chars(text, text + length, v);
        rows.addReal(v);
        return;
    }
    default:
        rows.addUtf8(text, length);
    }
}

class PostgresDriver final : public DbDriver {
public:
    explicit PostgresDriver(const PostgresParams& params) : m_params(params) { connect(); }

    ~PostgresDriver() override {
        dropPending();
        if (m_conn)
            PQfinish(m_conn);
    }

    bool connected() const override { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

    int execBatch(const QString& sql) override {
        const QByteArray text = sql.toUtf8();
        const PgResult r(attempt([&]() -> PGresult* {
            return PQsendQuery(m_conn, text.constData()) == 1 ? awaitResult() : nullptr;
        }));
        return affected(r.r);
    }

    int exec(const QString& sql, const QVariantList& values) override {
        const PgResult r(run(sql, values));
        return affected(r.r);
    }

    void select(const QString& sql, const QVariantList& values, DbRows& into) override {
        const PgResult r(run(sql, values));
        const int columns = PQnfields(r.r);
        std::vector<Oid> types(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            into.columns.append(QString::fromUtf8(PQfname(r.r, c)));
            types[static_cast<size_t>(c)] = PQftype(r.r, c);
        }
        const int rows = PQntuples(r.r);
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < columns; ++c)
                addValue(into, r.r, row, c, types[static_cast<size_t>(c)]);
            ++into.rows;
        }
    }

    void begin() override {
        execBatch(QStringLiteral("BEGIN"));
        m_inTransaction = true;
    }

    void commit() override {
        // Still inside the transaction while COMMIT runs: a connection lost now is never retried
        // on a new connection, and whether the server kept the work cannot be known.
        m_committing = true;
        try {
            execBatch(QStringLiteral("COMMIT"));
        } catch (...) {
            m_committing = false;
            m_inTransaction = false;
            throw;
        }
        m_committing = false;
        m_inTransaction = false;
    }

    void rollback() override {
        m_inTransaction = false;
        // A lost connection has ended the transaction on the server already.
        if (!connected())
            return;
        const PgResult r(PQsendQuery(m_conn, "ROLLBACK") == 1 ? awaitResult() : nullptr);
        check(r.r);
    }

    void listen(const QString& channel) override {
        ready();
        m_channels.insert(channel);
        listenOn(channel);
    }

    QList<DbNotification> takeNotifications() override {
        QList<DbNotification> out;
        if (!connected())
            return out;
        PQconsumeInput(m_conn); // reads what arrived without waiting; notices a lost server
        const int self = PQbackendPID(m_conn);
        while (PGnotify* n = PQnotifies(m_conn)) {
            if (n->be_pid != self)
                out.append({QString::fromUtf8(n->relname), QString::fromUtf8(n->extra)});
            PQfreemem(n);
        }
        return out;
    }

    quint64 sessionNumber() const override { return m_session; }

    // A lost connection is made again by steps that never wait: libpq's non-blocking connect,
    // advanced only as far as the socket allows, given up after the login timeout and tried
    // again a little later. The window thus gets its server back without an action of the user
    // and without freezing while the server is away. (The host name is still looked up by the
    // system's resolver, which may wait.)
    void reconnectStep() override {
        if (connected() || m_inTransaction) {
            dropPending();
            return;
        }
        if (!m_pending) {
            if (m_lastAttempt.isValid() && !m_lastAttempt.hasExpired(kReconnectPauseMs))
                return;
            m_lastAttempt.start();
            ConnectionSettings settings;
            fillSettings(settings);
            m_pending = PQconnectStartParams(settings.keys.data(), settings.values.data(), 0);
            m_pendingWaits = PGRES_POLLING_WRITING; // as libpq asks for the first poll
            if (!m_pending || PQstatus(m_pending) == CONNECTION_BAD) {
                dropPending();
                return;
            }
        }
        if (m_lastAttempt.hasExpired(qint64(timeoutSeconds()) * 1000)) {
            dropPending();
            return;
        }
        // A handshake takes a few exchanges; each goes as far as the socket allows now.
        for (int step = 0; step < 16 && socketReady(PQsocket(m_pending), m_pendingWaits); ++step) {
            m_pendingWaits = PQconnectPoll(m_pending);
            if (m_pendingWaits == PGRES_POLLING_FAILED) {
                dropPending();
                return;
            }
            if (m_pendingWaits == PGRES_POLLING_OK) {
                PGconn* conn = m_pending;
                m_pending = nullptr;
                try {
                    adopt(conn);
                } catch (const DatabaseError&) {
                    // The next statement of the user connects as usual and says what is wrong.
                }
                return;
            }
        }
    }

private:
    QString serverText() const {
        const QString host = m_params.host.isEmpty() ? QStringLiteral("localhost") : m_params.host;
        return QStringLiteral("%1:%2/%3")
            .arg(host, QString::number(m_params.port), m_params.database);
    }

    // Where libpq looks for a password: the file PGPASSFILE names, else its usual place (a file
    // that others may read is skipped, hence the mode).
    static QString passwordFileText() {
        const QString named = qEnvironmentVariable("PGPASSFILE");
        if (!named.isEmpty())
            return named;
#ifdef Q_OS_WIN
        return QStringLiteral("%APPDATA%\\postgresql\\pgpass.conf");
#else
        return QStringLiteral("~/.pgpass (права 0600)");
#endif
    }

    static QString libpqText(const PGconn* conn) {
        return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    }

    // libpq's connection keywords and values; the pointers stay valid while the object lives.
    struct ConnectionSettings {
        std::vector<std::pair<const char*, QByteArray>> settings;
        std::vector<const char*> keys, values;
    };

    int timeoutSeconds() const {
        return std::max(2, m_params.loginTimeoutSeconds);
    } // libpq: 2 s

    void fillSettings(ConnectionSettings& out) const {
        const auto set = [&](const char* key, const QByteArray& value) {
            if (!value.isEmpty())
                out.settings.emplace_back(key, value);
        };
        const QByteArray seconds = QByteArray::number(timeoutSeconds());
        set("host", m_params.host.toUtf8());
        set("port", QByteArray::number(m_params.port));
        set("dbname", m_params.database.toUtf8());
        set("user", m_params.user.toUtf8());
        set("sslmode", m_params.sslMode.toUtf8());
        set("connect_timeout", seconds);
        set("application_name", "Veltara");
        set("client_encoding", "UTF8");
        set("options", kSessionOptions);
        // A server whose machine vanished without closing the connection is given up after the
        // login timeout, not after the system's TCP timeouts of many minutes.
        set("keepalives", "1");
        set("keepalives_idle", seconds);
        set("keepalives_interval", "1");
        set("keepalives_count", "3");
        set("tcp_user_timeout", QByteArray::number(timeoutSeconds() * 1000));
        for (const auto& [key, value] : out.settings) {
            out.keys.push_back(key);
            out.values.push_back(value.constData());
        }
        out.keys.push_back(nullptr);
        out.values.push_back(nullptr);
    }

    void connect() {
        dropPending();
        ConnectionSettings settings;
        fillSettings(settings);
        PGconn* conn = PQconnectdbParams(settings.keys.data(), settings.values.data(), 0);
        if (PQstatus(conn) != CONNECTION_OK) {
            const QString message = libpqText(conn);
            // The server answered and asked for a password no file of ours holds: say where
            // libpq looks for it, not that there is no connection.
            const bool needsPassword = PQconnectionNeedsPassword(conn) == 1;
            PQfinish(conn);
            if (needsPassword)
                throw DatabaseError(
                    QStringLiteral("Сервер PostgreSQL «%1» требует пароль, а он не найден: "
                                   "запишите его в %2 или в переменную окружения PGPASSWORD: ")
                        .arg(serverText(), passwordFileText()) +
                    message);
            throw DatabaseError(
                QStringLiteral("Нет связи с сервером PostgreSQL «%1»: ").arg(serverText()) +
                message);
        }
        adopt(conn);
    }

    // A new session becomes the connection: checked, quiet, and listening as the old one was.
    void adopt(PGconn* conn) {
        // Cyrillic texts and their case folding need a UTF-8 database.
        const QString encoding = QString::fromUtf8(PQparameterStatus(conn, "server_encoding"));
        if (encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0) {
            PQfinish(conn);
            throw DatabaseError(QStringLiteral("База данных PostgreSQL «%1» создана в кодировке "
                                               "%2; справочнику нужна кодировка UTF8")
                                    .arg(serverText(), encoding));
        }
        // The server's notices ("already exists, skipping" of the schema script) are no news.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        // Sends never block: awaitAnswer puts them under the limit on silence.
        if (PQsetnonblocking(conn, 1) != 0) {
            const QString message = libpqText(conn);
            PQfinish(conn);
            throw DatabaseError(QStringLiteral("Ошибка PostgreSQL: ") + message);
        }
        if (m_conn)
            PQfinish(m_conn);
        m_conn = conn;
        m_lostReason.clear();
        ++m_session;
        m_prepared.clear();
        for (const QString& channel : std::as_const(m_channels))
            listenOn(channel);
    }

    void dropPending() {
        if (m_pending)
            PQfinish(m_pending);
        m_pending = nullptr;
    }

    // Whether the socket is ready for what the connection waits for, without waiting.
    static bool socketReady(int socket, PostgresPollingStatusType waitingFor) {
        if (socket < 0)
            return true; // libpq has no socket yet: the next poll makes one
        return waitForSocket(socket, waitingFor == PGRES_POLLING_READING ? POLLIN : POLLOUT, 0);
    }

    // Waits up to `ms` (-1: without end) for the socket to be ready for `events`; what it is
    // ready for (with POLLERR or POLLHUP when it broke), 0 when the time ran out.
    static short waitForSocket(int socket, short events, int ms) {
#ifdef Q_OS_WIN
        WSAPOLLFD fd{SOCKET(socket), events, 0};
        return WSAPoll(&fd, 1, ms) > 0 ? fd.revents : short(0);
#else
        pollfd fd{socket, events, 0};
        return ::poll(&fd, 1, ms) > 0 ? fd.revents : short(0);
#endif
    }

    // Before a statement: a connection that the server closed meanwhile is opened again, unless
    // a transaction was under way on it (its work is lost, and the caller must know).
    void ready() {
        if (m_conn && PQstatus(m_conn) == CONNECTION_OK && !m_inTransaction)
            PQconsumeInput(m_conn); // notices a closed connection without waiting
        if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
            return;
        if (m_inTransaction) {
            m_inTransaction = false;
            throw DatabaseError(
                QStringLiteral("Связь с сервером PostgreSQL «%1» прервалась, изменения не "
                               "сохранены: ")
                    .arg(serverText()) +
                (m_conn ? libpqText(m_conn) : QString()));
        }
        connect();
    }

    void listenOn(const QString& channel) {
        const QByteArray name = channel.toUtf8();
        char* quoted = PQescapeIdentifier(m_conn, name.constData(), name.size());
        if (!quoted)
            throw DatabaseError(QStringLiteral("Ошибка PostgreSQL: ") + libpqText(m_conn));
        const QByteArray statement = QByteArray("LISTEN ").append(quoted);
        PQfreemem(quoted);
        const PgResult r(PQsendQuery(m_conn, statement.constData()) == 1 ? awaitResult() : nullptr);
        check(r.r);
    }

    // The answer to what was just sent, as PQexec gives it: the first failed result, else the
    // last. The server may be silent for at most the login timeout: one that hangs (its process
    // stopped, its machine swamped) holds the window no longer, the connection is dropped (with
    // it a transaction's work, which the caller is told), and the next statement (or the
    // watcher) connects again. The limit is on silence, not on the whole answer, so a large
    // answer over a slow link (a shared PDF) still arrives. Nothing the program sends waits in
    // the server for long: its locks are tried, not waited for.
    PGresult* awaitResult() {
        PGresult* kept = nullptr;
        for (;;) {
            if (!awaitAnswer()) {
                if (kept)
                    PQclear(kept);
                return nullptr;
            }
            PGresult* r = PQgetResult(m_conn);
            if (!r)
                return kept;
            if (!kept || PQresultStatus(kept) != PGRES_FATAL_ERROR) {
                if (kept)
                    PQclear(kept);
                kept = r;
            } else {
                PQclear(r);
            }
        }
    }

    // Until what was sent has gone out and PQgetResult can hand out an answer without waiting:
    // false when the server was silent for longer than the login timeout, and the connection is
    // then dropped. The connection does not block, so a large value (a shared PDF) that a
    // stopped server no longer takes waits in libpq's buffer under the same limit.
    bool awaitAnswer() {
        QElapsedTimer waited;
        waited.start();
        const qint64 limit = qint64(timeoutSeconds()) * 1000;
        for (;;) {
            const int unsent = PQflush(m_conn); // 0: all sent, 1: more to send, -1: failed
            if (unsent < 0 || (unsent == 0 && !PQisBusy(m_conn)))
                return true; // answered, or the connection broke: PQgetResult says which
            const qint64 left = limit - waited.elapsed();
            if (left <= 0) {
                dropUnanswered();
                return false;
            }
            // While sending, the server's answers are read too, or both sides could wait on full
            // buffers.
            const short ready = waitForSocket(
                PQsocket(m_conn), unsent ? short(POLLIN | POLLOUT) : short(POLLIN), int(left));
            if (!ready)
                continue;
            if ((ready & (POLLIN | POLLERR | POLLHUP)) && PQconsumeInput(m_conn) != 1)
                return true;  // the connection broke: PQgetResult says so
            waited.restart(); // the server is taking or answering
        }
    }

    void dropUnanswered() {
        PQfinish(m_conn);
        m_conn = nullptr;
        m_prepared.clear();
        m_lostReason = QStringLiteral("сервер не ответил за %1 с").arg(timeoutSeconds());
    }

    // A statement's values as libpq takes them, and the key of its prepared form: the text and
    // the parameter types.
    struct Bound {
        std::vector<Parameter> params;
        std::vector<const char*> texts;
        std::vector<int> lengths;
        std::vector<int> formats;
        QByteArray key;
    };

    static Bound bind(const QString& sql, const QVariantList& values) {
        Bound b;
        b.params.reserve(static_cast<size_t>(values.size()));
        b.key = sql.toUtf8();
        b.key.append('\0');
        for (const QVariant& v : values) {
            b.params.push_back(parameterOf(v));
            b.key.append(QByteArray::number(b.params.back().type)).append(',');
        }
        for (const Parameter& p : b.params) {
            b.texts.push_back(p.null ? nullptr : p.text.constData());
            b.lengths.push_back(static_cast<int>(p.text.size()));
            b.formats.push_back(p.format);
        }
        return b;
    }

    // The name of the statement prepared for `b`, preparing it on first use; nullptr and the
    // failed result in `failure` when the server refuses it.
    QByteArray prepared(const QString& sql, const Bound& b, PGresult*& failure) {
        QByteArray name = m_prepared.value(b.key);
        if (!name.isEmpty())
            return name;
        std::vector<Oid> types;
        for (const Parameter& p : b.params)
            types.push_back(p.type);
        name = "veltara_" + QByteArray::number(++m_statementNumber);
        PGresult* r =
            PQsendPrepare(m_conn, name.constData(), numberedMarkers(sql).toUtf8().constData(),
                          static_cast<int>(types.size()), types.data()) == 1
                ? awaitResult()
                : nullptr;
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            failure = r;
            return {};
        }
        PQclear(r);
        m_prepared.insert(b.key, name);
        return name;
    }

    PGresult* run(const QString& sql, const QVariantList& values) {
        const Bound b = bind(sql, values);
        return attempt([&]() -> PGresult* {
            PGresult* failure = nullptr;
            const QByteArray name = prepared(sql, b, failure);
            if (name.isEmpty())
                return failure;
            return PQsendQueryPrepared(m_conn, name.constData(), static_cast<int>(b.params.size()),
                                       b.texts.data(), b.lengths.data(), b.formats.data(), 0) == 1
                       ? awaitResult()
                       : nullptr;
        });
    }

    // The first row runs as any statement (preparing it, connecting again if the connection was
    // lost while idle); the rest go in libpq's pipeline mode, a batch at a time, each batch
    // ended by a sync whose answers are read before the next batch is sent, so neither side's
    // buffers fill up. Inside a transaction, as the import runs it, a failure ends it whole.
    void execEach(const QString& sql, const std::vector<QVariantList>& rows) override {
        if (rows.empty())
            return;
        const PgResult firstRow(run(sql, rows.front()));
        if (rows.size() == 1)
            return;
        const Bound first = bind(sql, rows.front());
        const QByteArray name = m_prepared.value(first.key);
        if (PQenterPipelineMode(m_conn) != 1)
            fail(libpqText(m_conn));
        QString failure;
        std::size_t next = 1;
        while (next < rows.size() && failure.isEmpty()) {
            const std::size_t end = std::min(rows.size(), next + kPipelineBatch);
            for (; next < end; ++next) {
                // A value refused while binding (a text holding the character 0) ends the batch
                // here, so the sync below still reads what was sent and the pipeline is left.
                Bound b;
                try {
                    b = bind(sql, rows[next]);
                } catch (const Exception& e) {
                    failure = e.message();
                    break;
                }
                if (PQsendQueryPrepared(m_conn, name.constData(), static_cast<int>(b.params.size()),
                                        b.texts.data(), b.lengths.data(), b.formats.data(),
                                        0) != 1) {
                    failure = libpqText(m_conn);
                    break;
                }
            }
            if (PQpipelineSync(m_conn) != 1) {
                failure = libpqText(m_conn);
                break;
            }
            const QString answer = readPipelineAnswers();
            if (failure.isEmpty())
                failure = answer;
        }
        // Every answer is read, so the pipeline can end: the rollback of a failed import, like
        // any later statement, then runs as usual. A connection that cannot leave it is dropped.
        if (PQstatus(m_conn) == CONNECTION_OK && PQexitPipelineMode(m_conn) != 1) {
            if (failure.isEmpty())
                failure = libpqText(m_conn);
            PQfinish(m_conn);
            m_conn = nullptr;
        }
        if (!failure.isEmpty())
            fail(failure);
    }

    // Reads the answers of the statements sent since the last sync, up to the sync's own; gives
    // the first statement's error (the rest of the batch is then skipped by the server).
    QString readPipelineAnswers() {
        QString failure;
        for (;;) {
            if (!awaitAnswer())
                return m_lostReason;
            PGresult* r = PQgetResult(m_conn);
            if (!r) {
                if (PQstatus(m_conn) != CONNECTION_OK)
                    return libpqText(m_conn);
                continue; // the end of one statement's answers
            }
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                return failure;
            }
            if (status == PGRES_FATAL_ERROR && failure.isEmpty())
                failure = errorText(r);
            PQclear(r);
        }
    }

    // Runs a statement; when it finds that the server closed the connection while it was idle,
    // and no transaction was under way, connects again and runs it once more. Every statement
    // the program runs outside a transaction may run twice (reads, the PDF path, notices).
    // Only a statement that failed at once is retried: one that waited out the TCP timeout met a
    // server that does not answer, and connecting again would wait the login timeout a second
    // time (the watcher connects again in the background instead).
    template <typename Send> PGresult* attempt(Send&& send) {
        ready();
        QElapsedTimer sent;
        sent.start();
        PGresult* r = send();
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK &&
            PQstatus(m_conn) != CONNECTION_OK && !m_inTransaction &&
            !sent.hasExpired(qint64(timeoutSeconds()) * 500)) {
            PQclear(r);
            connect(); // raises "Нет связи с сервером" while the server is away
            r = send();
        }
        try {
            check(r);
        } catch (...) {
            PQclear(r);
            throw;
        }
        return r;
    }

    // Raises the server's message (Russian text first) for a result that is not a success.
    void check(const PGresult* r) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        fail(errorText(r));
    }

    // The server's message of a failed result.
    QString errorText(const PGresult* r) const {
        QString message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
        if (message.isEmpty())
            message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        if (message.isEmpty())
            message = libpqText(m_conn);
        return message;
    }

    // A lost connection says so (and that a transaction's work is gone); otherwise the message.
    [[noreturn]] void fail(const QString& message) {
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const bool wasInTransaction = m_inTransaction;
            m_inTransaction = false;
            m_prepared.clear();
            const QString work = !wasInTransaction ? QString()
                                 : m_committing
                                     ? QStringLiteral(" во время сохранения; сохранены ли "
                                                      "изменения, станет видно после нового "
                                                      "подключения")
                                     : QStringLiteral(", изменения не сохранены");
            throw DatabaseError(QStringLiteral("Связь с сервером PostgreSQL «%1» прервалась%2: ")
                                    .arg(serverText(), work) +
                                (m_conn                   ? libpqText(m_conn)
                                 : m_lostReason.isEmpty() ? message
                                                          : m_lostReason));
        }
        throw DatabaseError(QStringLiteral("Ошибка PostgreSQL: ") + message);
    }

    static int affected(const PGresult* r) {
        const char* n = PQcmdTuples(const_cast<PGresult*>(r));
        return n && *n ? atoi(n) : 0;
    }

    // Between two attempts of reconnectStep.
    static constexpr qint64 kReconnectPauseMs = 1000;
    // Statements sent in a pipeline before their answers are read.
    static constexpr std::size_t kPipelineBatch = 256;

    PostgresParams m_params;
    PGconn* m_conn = nullptr;
    PGconn* m_pending = nullptr; // a reconnection under way
    QString m_lostReason;        // why the connection was dropped here, when it was
    PostgresPollingStatusType m_pendingWaits = PGRES_POLLING_WRITING;
    QElapsedTimer m_lastAttempt;
    quint64 m_session = 0;
    bool m_inTransaction = false;
    bool m_committing = false; // COMMIT sent: a lost answer leaves the outcome unknown
    int m_statementNumber = 0;
    QHash<QByteArray, QByteArray> m_prepared; // text and parameter types -> statement name
    QSet<QString> m_channels;
};

} // namespace

std::unique_ptr<DbDriver> openPostgresDriver(const PostgresParams& params) {
    return std::make_unique<PostgresDriver>(params);
}
