#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "base/errors.h"
#include "box/selected_box_json.h"
#include "db/db_backend.h"
#include "handoff/json_api_server.h"

#include <QMutex>
#include <QTest>
#include <QThread>

#include <atomic>
#include <optional>
#include <thread>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {
// Guards a test against a server that never answers; not a speed target.
constexpr auto kClientTimeout = std::chrono::seconds(10);
constexpr auto kServerTimeout = std::chrono::milliseconds(1500);

const QByteArray kHealth = R"({"status":"ok","database":"SQLite"})";
const QByteArray kNotFound = R"({"error":"not found"})";
const QByteArray kJsonType = "application/json; charset=utf-8";

QByteArray boxDocument(const QString& number, double l, double b, double h) {
    return buildSelectedBoxJson(SelectedBox{number, QStringLiteral("ГОСТ 1111-2000"), l, b, h, {}});
}

QByteArray toBytes(beast::string_view text) {
    return QByteArray(text.data(), int(text.size()));
}

struct Reply {
    unsigned status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray allowOrigin;
    QByteArray contentLength;
    bool keepAlive = false;
};

// An HTTP/1.1 client on one kept-alive connection; every operation gives up after
// kClientTimeout and throws beast::system_error on any failure.
class Client {
public:
    explicit Client(quint16 port, const net::ip::address& address = net::ip::address_v4::loopback())
        : m_stream(m_io) {
        m_stream.expires_after(kClientTimeout);
        m_stream.async_connect(tcp::endpoint(address, port),
                               [this](beast::error_code ec) { m_ec = ec; });
        run();
    }

    Reply send(const QByteArray& method, const QByteArray& target, const QByteArray& body = {}) {
        http::request<http::string_body> request;
        request.method_string(beast::string_view(method.constData(), method.size()));
        request.target(beast::string_view(target.constData(), target.size()));
        request.version(11);
        request.set(http::field::host, "127.0.0.1");
        if (!body.isEmpty()) {
            request.body() = body.toStdString();
            request.prepare_payload();
        }
        m_stream.expires_after(kClientTimeout);
        http::async_write(m_stream, request,
                          [this](beast::error_code ec, std::size_t) { m_ec = ec; });
        run();
        http::response_parser<http::string_body> parser;
        parser.skip(method == "HEAD");
        http::async_read(m_stream, m_buffer, parser,
                         [this](beast::error_code ec, std::size_t) { m_ec = ec; });
        run();
        const auto& response = parser.get();
        return Reply{response.result_int(),
                     QByteArray::fromStdString(response.body()),
                     toBytes(response[http::field::content_type]),
                     toBytes(response[http::field::access_control_allow_origin]),
                     toBytes(response[http::field::content_length]),
                     response.keep_alive()};
    }

private:
    void run() {
        m_io.restart();
        m_io.run();
        if (m_ec)
            throw beast::system_error(m_ec);
    }

    net::io_context m_io;
    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    beast::error_code m_ec;
};

// A connection that sends bytes exactly as given, for requests no HTTP client would make.
class RawConnection {
public:
    explicit RawConnection(quint16 port) : m_stream(m_io) {
        m_stream.connect(tcp::endpoint(net::ip::address_v4::loopback(), port));
    }

    void write(const QByteArray& bytes) {
        net::write(m_stream.socket(), net::buffer(bytes.constData(), bytes.size()));
    }

    // Tells the server no more requests follow, so it need not wait before it closes.
    void finish() { m_stream.socket().shutdown(tcp::socket::shutdown_send); }

    // The next `count` bytes the server sends, or as many as arrived within kClientTimeout.
    QByteArray read(std::size_t count) {
        std::string received;
        m_stream.expires_after(kClientTimeout);
        net::async_read(m_stream, net::dynamic_buffer(received), net::transfer_exactly(count),
                        [](beast::error_code, std::size_t) {});
        m_io.restart();
        m_io.run();
        return QByteArray::fromStdString(received);
    }

    // Everything the server sends until it closes the connection, or std::nullopt when it is
    // still open after kClientTimeout.
    std::optional<QByteArray> readUntilClosed() {
        std::string received;
        bool closed = false;
        m_stream.expires_after(kClientTimeout);
        net::async_read(m_stream, net::dynamic_buffer(received),
                        [&closed](beast::error_code ec, std::size_t) {
                            closed = ec == net::error::eof || ec == net::error::connection_reset;
                        });
        m_io.restart();
        m_io.run();
        if (!closed)
            return std::nullopt;
        return QByteArray::fromStdString(received);
    }

private:
    net::io_context m_io;
    beast::tcp_stream m_stream;
};

bool accepts(const net::ip::address& address, quint16 port) {
    net::io_context io;
    tcp::socket socket(io);
    beast::error_code ec;
    socket.connect(tcp::endpoint(address, port), ec);
    return !ec;
}

// Addresses of this machine other than loopback: the source address the system would use to
// reach a documentation-range address, where a route exists.
std::vector<net::ip::address> otherAddresses() {
    std::vector<net::ip::address> found{net::ip::make_address("127.0.0.2")};
    net::io_context io;
    for (const char* remote : {"203.0.113.1", "2001:db8::1"}) {
        net::ip::udp::socket probe(io);
        beast::error_code ec;
        const net::ip::udp::endpoint to(net::ip::make_address(remote), 9);
        probe.open(to.protocol(), ec);
        if (!ec)
            probe.connect(to, ec);
        if (ec)
            continue;
        const auto local = probe.local_endpoint(ec).address();
        if (!ec && !local.is_loopback() && !local.is_unspecified())
            found.push_back(local);
    }
    return found;
}

bool machineHasIpv6Loopback() {
    net::io_context io;
    tcp::acceptor probe(io);
    beast::error_code ec;
    probe.open(tcp::v6(), ec);
    if (!ec)
        probe.bind(tcp::endpoint(net::ip::address_v6::loopback(), 0), ec);
    return !ec;
}
} // namespace

class TestJsonApi : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void healthNamesTheBackend();
    void listensOnLoopbackOnly();
    void takenPortFails();
    void malformedRequests_data();
    void malformedRequests();
    void expectContinueIsAnswered();
    void stalledClientsDoNotBlockOthers();
    void providerFailureEndsOnlyItsRequest();
    void stopEndsConnectionsAndHandlers();
    void concurrentReadersGetWholeDocuments();
    void addedRoutes_data();
    void addedRoutes();
    void addedRouteFailureEndsOnlyItsRequest();

private:
    void setDocument(const QByteArray& document) {
        QMutexLocker locker(&m_lock);
        m_document = document;
    }
    quint16 port() const { return m_server->port(); }

    QMutex m_lock; // as the window's FSelectedJsonLock
    QByteArray m_document;
    std::atomic<int> m_providerCalls{0};
    std::atomic<bool> m_providerThrows{false};
    std::unique_ptr<JsonApiServer> m_server;
};

void TestJsonApi::init() {
    m_document = boxDocument("5", 300, 200, 150);
    m_providerCalls = 0;
    m_providerThrows = false;
    JsonApiLimits limits;
    limits.requestTimeout = kServerTimeout;
    m_server = std::make_unique<JsonApiServer>(
        [this] {
            ++m_providerCalls;
            if (m_providerThrows)
                throw std::runtime_error("provider failed");
            QMutexLocker locker(&m_lock);
            return m_document;
        },
        healthBody(QStringLiteral("SQLite")), limits);
    // Echoes its query as "name=value" lines, to show how the query was decoded.
    m_server->addRoute(QStringLiteral("/api/test/echo"), [](const ApiQuery& query) {
        QString lines;
        for (const auto& [name, value] : query.items())
            lines += name + u'=' + value + u'\n';
        ApiReply reply = ApiReply::json(lines.toUtf8());
        reply.contentType = "text/plain; charset=utf-8";
        return reply;
    });
    m_server->addRoute(QStringLiteral("/api/test/Refuse"), [](const ApiQuery& query) {
        return ApiReply::error(400, QStringLiteral("неверный параметр: ") + query.value("p"));
    });
    m_server->addRoute(QStringLiteral("/api/test/throws"), [](const ApiQuery&) -> ApiReply {
        throw std::runtime_error("handler failed");
    });
    m_server->start(0);
    QVERIFY(port() != 0);
}

void TestJsonApi::cleanup() {
    m_server.reset();
}

void TestJsonApi::answers_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("requestBody");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // for HEAD: the body a GET would get
    QTest::addColumn<bool>("json");       // the two headers of the handler's answers

    const QByteArray box = boxDocument("5", 300, 200, 150);
    const QByteArray none;
    auto row = [](const char* name, const QByteArray& method, const QByteArray& target,
                  const QByteArray& requestBody, const QByteArray& document, int status,
                  const QByteArray& body, bool json) {
        QTest::newRow(name) << method << target << requestBody << document << status << body
                            << json;
    };
    row("health", "GET", "/api/health", none, box, 200, kHealth, true);
    row("selected box", "GET", "/api/selected-box", none, box, 200, box, true);
    row("no box", "GET", "/api/selected-box", none, kEmptySelectedJson, 200, kEmptySelectedJson,
        true);
    row("case of A-Z ignored", "GET", "/API/Selected-Box", none, box, 200, box, true);
    row("query ignored", "GET", "/api/selected-box?pretty=1", none, box, 200, box, true);
    row("percent-decoded", "GET", "/api/%73elected%2Dbox", none, box, 200, box, true);
    row("decoded letter case ignored", "GET", "/api/%48EALTH", none, box, 200, kHealth, true);
    row("absolute form", "GET", "http://127.0.0.1:8092/api/health?x", none, box, 200, kHealth,
        true);
    row("trailing slash", "GET", "/api/health/", none, box, 404, kNotFound, true);
    row("root", "GET", "/", none, box, 404, kNotFound, true);
    row("longer than a route", "GET", "/api/selected-boxes", none, box, 404, kNotFound, true);
    row("non-ASCII letter", "GET", "/api/h%D0%B5alth", none, box, 404, kNotFound, true);
    row("POST with a body", "POST", "/api/selected-box", QByteArray(5000, 'x'), box, 200, box,
        true);
    row("POST elsewhere", "POST", "/api", "a=1", box, 404, kNotFound, true);
    row("HEAD", "HEAD", "/api/selected-box", none, box, 200, box, true);
    row("HEAD not found", "HEAD", "/x", none, box, 404, kNotFound, true);
    row("PUT", "PUT", "/api/selected-box", "{}", box, 200, none, false);
    row("DELETE", "DELETE", "/api/health", none, box, 200, none, false);
    row("OPTIONS", "OPTIONS", "/api/selected-box", none, box, 200, none, false);
    row("unknown method", "FROB", "/nowhere", none, box, 200, none, false);
}

// Each answer is followed by a GET on the same connection: a body sent after HEAD or a request
// body left unread would spoil that second answer.
void TestJsonApi::answers() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, requestBody);
    QFETCH(QByteArray, document);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, json);
    setDocument(document);

    Client client(port());
    const Reply reply = client.send(method, target, requestBody);
    QCOMPARE(int(reply.status), status);
    QCOMPARE(reply.body, method == "HEAD" ? QByteArray() : body);
    QCOMPARE(reply.contentLength, QByteArray::number(body.size()));
    QVERIFY(reply.keepAlive);
    if (json) {
        QCOMPARE(reply.contentType, kJsonType);
        QCOMPARE(reply.allowOrigin, QByteArray("*"));
    }

    const Reply next = client.send("GET", "/api/health");
    QCOMPARE(int(next.status), 200);
    QCOMPARE(next.body, kHealth);
}

void TestJsonApi::healthNamesTheBackend() {
    QCOMPARE(healthBody(QStringLiteral("SQLite")), kHealth);
    QCOMPARE(healthBody(backendTexts(DbBackend::SqlServer).healthDatabase),
             QByteArray(R"({"status":"ok","database":"MSSQL Server"})"));
}

void TestJsonApi::listensOnLoopbackOnly() {
    QCOMPARE(Client(port()).send("GET", "/api/health").body, kHealth);
    QCOMPARE(m_server->listensOnIpv6(), machineHasIpv6Loopback());
    if (m_server->listensOnIpv6())
        QCOMPARE(Client(port(), net::ip::address_v6::loopback()).send("GET", "/api/health").body,
                 kHealth);
    for (const auto& address : otherAddresses())
        QVERIFY2(!accepts(address, port()), address.to_string().c_str());
}

void TestJsonApi::takenPortFails() {
    // by another instance, and by some program holding 127.0.0.1 only
    net::io_context io;
    tcp::acceptor other(io, tcp::endpoint(net::ip::address_v4::loopback(), 0));
    const quint16 otherPort = other.local_endpoint().port();
    for (const quint16 taken : {port(), otherPort}) {
        JsonApiServer second([] { return kEmptySelectedJson; }, kHealth);
        try {
            second.start(taken);
            QFAIL("start() on a taken port succeeded");
        } catch (const HttpServerError& e) {
            QVERIFY2(e.message().contains(QString::number(taken)), qPrintable(e.message()));
        }
        QCOMPARE(second.port(), quint16(0));
    }
    QCOMPARE(Client(port()).send("GET", "/api/health").body, kHealth);
}

void TestJsonApi::malformedRequests_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<int>("answers");
    QTest::addColumn<QByteArray>("body"); // of the last answer

    auto row = [](const char* name, const QByteArray& request, const QByteArray& statusLine,
                  int answers, const QByteArray& body) {
        QTest::newRow(name) << request << statusLine << answers << body;
    };
    const QByteArray health = "GET /api/health HTTP/1.1\r\n";
    const QByteArray post = "POST /api/health HTTP/1.1\r\n";
    row("garbage", QByteArray("\x16\x03\x01\x02\x00 \xff\xfe\r\n\r\n", 12), "HTTP/1.1 400 ", 1, {});
    row("bad Content-Length", post + "Content-Length: x\r\n\r\n", "HTTP/1.1 400 ", 1, {});
    row("oversized header", health + "X-Big: " + QByteArray(9000, 'a') + "\r\n\r\n",
        "HTTP/1.1 431 ", 1, {});
    row("declared body over the limit",
        post + "Content-Length: 70000\r\n\r\n" + QByteArray(70000, 'b'), "HTTP/1.1 413 ", 1, {});
    row("chunked body over the limit",
        post + "Transfer-Encoding: chunked\r\n\r\n8000\r\n" + QByteArray(0x8000, 'c') +
            "\r\n8001\r\n" + QByteArray(0x8001, 'c') + "\r\n0\r\n\r\n",
        "HTTP/1.1 413 ", 1, {});
    row("HTTP/1.0 closes after the answer", "GET /api/health HTTP/1.0\r\n\r\n", "HTTP/1.1 200 ", 1,
        kHealth);
    row("Connection: close", health + "Connection: close\r\n\r\n", "HTTP/1.1 200 ", 1, kHealth);
    row("pipelined",
        health + "\r\n" + post + "Content-Length: 3\r\n\r\nabc" + health +
            "Connection: close\r\n\r\n",
        "HTTP/1.1 200 ", 3, kHealth);
}

// Each ends with the server closing the connection; the server goes on serving others.
void TestJsonApi::malformedRequests() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);
    QFETCH(int, answers);
    QFETCH(QByteArray, body);

    RawConnection raw(port());
    raw.write(request);
    raw.finish();
    const auto received = raw.readUntilClosed();
    QVERIFY2(received, "the server kept the connection open");
    QVERIFY2(received->startsWith(statusLine), received->left(200).constData());
    QCOMPARE(int(received->count(statusLine)), answers);
    QVERIFY(received->endsWith("\r\n\r\n" + body));
    QCOMPARE(Client(port()).send("GET", "/api/health").body, kHealth);
}

void TestJsonApi::expectContinueIsAnswered() {
    RawConnection raw(port());
    raw.write("POST /api/selected-box HTTP/1.1\r\nContent-Length: 4\r\nExpect: 100-continue\r\n"
              "Connection: close\r\n\r\n");
    // the body is sent only once the server has asked for it; the final answer follows it
    const QByteArray carryOn = "HTTP/1.1 100 Continue\r\n\r\n";
    QCOMPARE(raw.read(std::size_t(carryOn.size())), carryOn);
    raw.write("ping");
    raw.finish();
    const auto received = raw.readUntilClosed();
    QVERIFY(received);
    QVERIFY2(received->startsWith("HTTP/1.1 200 OK\r\n"), received->left(200).constData());
    QVERIFY(received->endsWith(m_document));
}

void TestJsonApi::stalledClientsDoNotBlockOthers() {
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (const QByteArray& start :
         {QByteArray(), QByteArray("GET /api/hea"),
          QByteArray("\x01\x02garbage with no end of header"),
          QByteArray("POST /api/health HTTP/1.1\r\nContent-Length: 10\r\n\r\nab")}) {
        stalled.push_back(std::make_unique<RawConnection>(port()));
        if (!start.isEmpty())
            stalled.back()->write(start);
    }
    Client client(port());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(client.send("GET", "/api/selected-box").body, m_document);
    // past the request timeout the server drops them
    for (auto& connection : stalled)
        QVERIFY(connection->readUntilClosed());
}

void TestJsonApi::providerFailureEndsOnlyItsRequest() {
    m_providerThrows = true;
    RawConnection raw(port());
    raw.write("GET /api/selected-box HTTP/1.1\r\n\r\n");
    raw.finish();
    const auto received = raw.readUntilClosed();
    QVERIFY(received);
    QVERIFY2(received->startsWith("HTTP/1.1 500 "), received->left(200).constData());
    m_providerThrows = false;
    QCOMPARE(Client(port()).send("GET", "/api/selected-box").body, m_document);
}

void TestJsonApi::addedRoutes_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");

    const QByteArray text = "text/plain; charset=utf-8";
    QTest::newRow("query decoded")
        << QByteArray("GET") << QByteArray("/api/test/echo?a=1&b=%D0%B1+c&&flag&=x#frag") << 200
        << QByteArray("a=1\nb=\xD0\xB1 c\nflag=\n=x\n") << text;
    QTest::newRow("no query") << QByteArray("GET") << QByteArray("/api/test/echo") << 200
                              << QByteArray() << text;
    QTest::newRow("path case and escapes")
        << QByteArray("GET") << QByteArray("/API/%54est/ECHO?x=%zz") << 200 << QByteArray("x=%zz\n")
        << text;
    QTest::newRow("HEAD") << QByteArray("HEAD") << QByteArray("/api/test/echo?a=1") << 200
                          << QByteArray("a=1\n") << text;
    QTest::newRow("error answer")
        << QByteArray("GET") << QByteArray("/api/test/refuse?p=%D0%B4") << 400
        << QByteArray(R"({"error":"\u043D\u0435\u0432\u0435\u0440\u043D\u044B\u0439 )"
                      R"(\u043F\u0430\u0440\u0430\u043C\u0435\u0442\u0440: \u0434"})")
        << kJsonType;
    QTest::newRow("longer path") << QByteArray("GET") << QByteArray("/api/test/echo/x") << 404
                                 << kNotFound << kJsonType;
    QTest::newRow("fixed routes unchanged")
        << QByteArray("GET") << QByteArray("/api/health?a=1") << 200 << kHealth << kJsonType;
}

// Added routes answer with the handler's status, type and body and the API's usual headers, and
// the connection stays usable.
void TestJsonApi::addedRoutes() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);

    Client client(port());
    const Reply reply = client.send(method, target);
    QCOMPARE(int(reply.status), status);
    QCOMPARE(reply.body, method == "HEAD" ? QByteArray() : body);
    QCOMPARE(reply.contentLength, QByteArray::number(body.size()));
    QCOMPARE(reply.contentType, contentType);
    QCOMPARE(reply.allowOrigin, QByteArray("*"));
    QVERIFY(reply.keepAlive);
    QCOMPARE(client.send("GET", "/api/health").body, kHealth);
}

void TestJsonApi::addedRouteFailureEndsOnlyItsRequest() {
    RawConnection raw(port());
    raw.write("GET /api/test/throws?a=1 HTTP/1.1\r\n\r\n");
    raw.finish();
    const auto received = raw.readUntilClosed();
    QVERIFY(received);
    QVERIFY2(received->startsWith("HTTP/1.1 500 "), received->left(200).constData());
    QCOMPARE(Client(port()).send("GET", "/api/test/echo?k=v").body, QByteArray("k=v\n"));
}

void TestJsonApi::stopEndsConnectionsAndHandlers() {
    const quint16 oldPort = port();
    RawConnection midRequest(oldPort);
    midRequest.write("GET /api/selected-box HTTP/1.1\r\nHost: x\r\n");
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&answered, oldPort] {
            try {
                Client client(oldPort);
                for (;;) {
                    client.send("GET", "/api/selected-box");
                    ++answered;
                }
            } catch (const std::exception&) {
                // the server went away
            }
        });
    QTRY_VERIFY(answered > 100);

    m_server->stop();
    const int callsAtStop = m_providerCalls;
    for (auto& client : clients)
        client.join();
    QVERIFY(midRequest.readUntilClosed());
    QCOMPARE(m_providerCalls.load(), callsAtStop);
    QCOMPARE(m_server->port(), quint16(0));
    QVERIFY(!accepts(net::ip::address_v4::loopback(), oldPort));
    m_server->stop();

    // the port is free again at once
    m_server->start(oldPort);
    QCOMPARE(Client(oldPort).send("GET", "/api/health").body, kHealth);
}

// Readers on kept-alive connections while the document is replaced under the lock, as the
// window does, between two documents of different lengths: a torn read would show as a body
// that is neither, or as a broken framing of the next answer.
void TestJsonApi::concurrentReadersGetWholeDocuments() {
    const QByteArray first = boxDocument("5", 300, 200, 150);
    const QByteArray second = boxDocument("1234", 1200.5, 800.25, 640);
    QVERIFY(first.size() != second.size());

    constexpr int kReaders = 8;
    constexpr int kRequestsEach = 300;
    std::atomic<int> running{kReaders};
    std::atomic<int> seenFirst{0}, seenSecond{0}, wrong{0};
    QMutex failureLock;
    QString failure;
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&, port = port()] {
            try {
                Client client(port);
                for (int i = 0; i < kRequestsEach; ++i) {
                    const QByteArray body = client.send("GET", "/api/selected-box").body;
                    if (body == first)
                        ++seenFirst;
                    else if (body == second)
                        ++seenSecond;
                    else if (wrong++ == 0)
                        throw std::runtime_error("mixed body: " + body.toStdString());
                }
            } catch (const std::exception& e) {
                QMutexLocker locker(&failureLock);
                failure = QString::fromStdString(e.what());
            }
            --running;
        });
    for (bool flip = false; running > 0; flip = !flip) {
        setDocument(flip ? first : second);
        QThread::usleep(300);
    }
    for (auto& reader : readers)
        reader.join();

    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(seenFirst + seenSecond, kReaders * kRequestsEach);
    QVERIFY(seenFirst > 0 && seenSecond > 0);
}

QTEST_GUILESS_MAIN(TestJsonApi)
#include "tst_json_api.moc"
