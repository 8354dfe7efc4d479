// The JSON API under many open connections: past the cap the oldest idle ones are closed first,
// and a client that connects is answered however many idle connections others hold.
#include "handoff/connection_cap.h"
#include "handoff/json_api_server.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
const QByteArray kHealth = R"({"status":"ok","database":"SQLite"})";
// Guards against a server that never answers; not a speed target.
constexpr int kWaitMs = 10000;

// A plain loopback TCP connection of the test's own, closed with the object.
class Peer {
public:
    explicit Peer(quint16 port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address))
            qFatal("connect: %s", strerror(errno));
    }
    ~Peer() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Peer(Peer&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool send(const QByteArray& bytes) const {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    // Whether the server has closed this connection (end of stream or reset) within `ms`.
    bool closedByServer(int ms) const {
        QElapsedTimer timer;
        timer.start();
        do {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, ms > 0 ? 50 : 0) > 0) {
                char c;
                const ssize_t n = ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                    return true;
                return false; // bytes to read: open
            }
        } while (timer.elapsed() < ms);
        return false;
    }

    // The body of the answer to a GET of /api/health on this connection, or "" on failure.
    QByteArray health() const {
        if (!send("GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"))
            return {};
        return readAnswerBody();
    }

    QByteArray readAnswerBody() const {
        QByteArray in;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kWaitMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return {};
            in.append(buffer, int(n));
            const int end = in.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            const int at = in.indexOf("Content-Length: ");
            const int length = in.mid(at + 16, in.indexOf("\r\n", at) - at - 16).toInt();
            if (in.size() >= end + 4 + length)
                return in.mid(end + 4, length);
        }
        return {};
    }

private:
    int m_fd;
};

std::unique_ptr<JsonApiServer> startServer(std::size_t cap) {
    JsonApiLimits limits;
    limits.requestTimeout = std::chrono::minutes(2); // idle connections stay unless the cap acts
    if (cap)
        limits.maxConnections = cap;
    auto server = std::make_unique<JsonApiServer>([] { return QByteArray("{}"); }, kHealth, limits);
    server->start(0);
    return server;
}

// How many of peers [from, to) the server has closed, waiting up to `ms` for each.
int countClosed(const std::vector<Peer>& peers, std::size_t from, std::size_t to, int ms = 0) {
    int closed = 0;
    for (std::size_t i = from; i < to; ++i)
        closed += peers[i].closedByServer(ms) ? 1 : 0;
    return closed;
}
} // namespace

class TestJsonApiConnections : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oldestIdleGoFirst();
    void slowRequestOutlivesIdleConnections();
    void manyIdleConnectionsAgainstTheDefaultCap();
    void programsStartedMeanwhileHoldNoSocket();
};

// Room for a few thousand descriptors: the test holds both ends of every connection.
void TestJsonApiConnections::initTestCase() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 8192 && limit.rlim_max > limit.rlim_cur) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Eight connections that have been answered are younger idlers than those that never asked:
// past the cap, the idle connections that have waited longest are the ones closed.
void TestJsonApiConnections::oldestIdleGoFirst() {
    const std::size_t cap = 64;
    auto server = startServer(cap);
    std::vector<Peer> peers;
    for (std::size_t i = 0; i < cap; ++i)
        peers.emplace_back(server->port());
    QTest::qWait(200); // every connection accepted and waiting
    for (std::size_t i = 0; i < 8; ++i)
        QCOMPARE(peers[i].health(), kHealth);
    for (std::size_t i = 0; i < 8; ++i)
        peers.emplace_back(server->port());
    // Connections 8..15 have waited longest without a request.
    QCOMPARE(countClosed(peers, 8, 16, kWaitMs), 8);
    QCOMPARE(countClosed(peers, 0, 8), 0);
    QCOMPARE(countClosed(peers, 16, peers.size()), 0);
    // The ones left are served.
    QCOMPARE(peers[0].health(), kHealth);
    QCOMPARE(peers.back().health(), kHealth);
}

// A request that is slow to arrive is only closed once no idle connection is left to close.
void TestJsonApiConnections::slowRequestOutlivesIdleConnections() {
    const std::size_t cap = 32;
    auto server = startServer(cap);
    std::vector<Peer> peers;
    peers.emplace_back(server->port());
    QVERIFY(peers[0].send("GET /api/health HTTP/1.1\r\nHo"));
    for (std::size_t i = 1; i < cap + 4; ++i)
        peers.emplace_back(server->port());
    for (std::size_t i = 1; i < 5; ++i)
        QVERIFY(peers[i].closedByServer(kWaitMs));
    QVERIFY(!peers[0].closedByServer(100));
    QVERIFY(peers[0].send("st: 127.0.0.1\r\n\r\n"));
    QCOMPARE(peers[0].readAnswerBody(), kHealth);
}

// Far more idle connections than the default cap allows: the oldest are closed, the number open
// stays at the cap, and a normal client is answered.
void TestJsonApiConnections::manyIdleConnectionsAgainstTheDefaultCap() {
    auto server = startServer(0);
    const std::size_t cap = connectionCapFor(JsonApiLimits().maxConnections);
    QVERIFY2(cap >= 512, qPrintable(QStringLiteral("cap %1").arg(cap)));
    const std::size_t count = cap + cap / 2;
    std::vector<Peer> peers;
    peers.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        peers.emplace_back(server->port());
    Peer client(server->port());
    QCOMPARE(client.health(), kHealth);
    // Every connection past the cap closed one that had waited longer (the client one more).
    QVERIFY(peers.front().closedByServer(kWaitMs));
    QVERIFY(peers[count - cap].closedByServer(kWaitMs));
    QCOMPARE(countClosed(peers, 0, count - cap + 1, kWaitMs), int(count - cap + 1));
    QCOMPARE(countClosed(peers, count - cap + 1, count), 0);
}

// A tool or a PDF viewer started while the API runs must not inherit its sockets: with them it
// would keep the port taken after the program has ended, and its clients' connections open.
void TestJsonApiConnections::programsStartedMeanwhileHoldNoSocket() {
    auto server = startServer(0);
    const quint16 port = server->port();
    Peer client(port);
    QCOMPARE(client.health(), kHealth);
    QProcess tool;
    tool.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(tool.waitForStarted());
    const auto stopTool = qScopeGuard([&] {
        tool.kill();
        tool.waitForFinished();
    });
    server->stop();
    QVERIFY(client.closedByServer(kWaitMs));
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(probe >= 0);
    const auto closeProbe = qScopeGuard([&] { ::close(probe); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), -1);
    QCOMPARE(errno, ECONNREFUSED);
}

QTEST_GUILESS_MAIN(TestJsonApiConnections)
#include "tst_json_api_connections.moc"
