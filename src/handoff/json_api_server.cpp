#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

#include "handoff/json_api_server.h"

#include "base/errors.h"
#include "box/selected_box_json.h"
#include "handoff/connection_cap.h"

#include <algorithm>
#include <array>
#ifndef _WIN32
#include <fcntl.h>
#endif
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

using Executor = net::io_context::executor_type;
using Clock = std::chrono::steady_clock;
using Socket = net::basic_stream_socket<tcp, Executor>;
using Timer = net::basic_waitable_timer<Clock, net::wait_traits<Clock>, Executor>;

// Answers are written from these pieces; only the Date, the length and the connection line
// change from one answer to the next.
constexpr std::string_view kOkJson = "HTTP/1.1 200 OK\r\n"
                                     "Content-Type: application/json; charset=utf-8\r\n"
                                     "Access-Control-Allow-Origin: *\r\n";
constexpr std::string_view kNotFoundJson = "HTTP/1.1 404 Not Found\r\n"
                                           "Content-Type: application/json; charset=utf-8\r\n"
                                           "Access-Control-Allow-Origin: *\r\n";
constexpr std::string_view kOkEmpty = "HTTP/1.1 200 OK\r\n";
constexpr std::string_view kBadRequest = "HTTP/1.1 400 Bad Request\r\n";
constexpr std::string_view kBodyTooLarge = "HTTP/1.1 413 Payload Too Large\r\n";
constexpr std::string_view kHeaderTooLarge = "HTTP/1.1 431 Request Header Fields Too Large\r\n";
constexpr std::string_view kServerError = "HTTP/1.1 500 Internal Server Error\r\n";
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr std::string_view kNotFoundBody = R"({"error":"not found"})";

constexpr std::string_view kHealthPath = "/api/health";
constexpr std::string_view kSelectedBoxPath = "/api/selected-box";

// Reads take at most this much; a request line and its header fields usually come in one read.
constexpr std::size_t kReadSize = 4096;
// How long the bytes a client still sends after a final answer are drained before closing.
constexpr auto kLingerTime = std::chrono::seconds(2);
// Pause before accepting again after the system refused a connection (e.g. out of descriptors).
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(100);

// Longest path of a route added by addRoute.
constexpr std::size_t kMaxRoutePath = 200;

enum class Answer : std::uint8_t { Health, SelectedBox, Route, NotFound, EmptyOk };

// A route added by addRoute; its path held in lower case.
struct Route {
    std::string path;
    ApiRouteHandler handler;
};

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = asciiLower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The route of a request target: the path without its query, percent-decoded, compared with the
// routes ignoring the case of A-Z only. Decoding stops as soon as the path is longer than the
// longest route, so no target costs more than a few bytes of stack. `route` receives the index
// of an added route.
Answer routeOf(std::string_view target, const std::vector<Route>& routes, std::size_t& route) {
    if (target.empty() || target.front() != '/') {
        // absolute form "http://host/path"
        const auto scheme = target.find("://");
        if (scheme == std::string_view::npos)
            return Answer::NotFound;
        const auto path = target.find('/', scheme + 3);
        target = path == std::string_view::npos ? std::string_view("/") : target.substr(path);
    }
    std::array<char, kMaxRoutePath> path;
    std::size_t size = 0;
    for (std::size_t i = 0; i < target.size(); ++i) {
        char c = target[i];
        if (c == '?' || c == '#')
            break;
        if (c == '%' && i + 2 < target.size()) {
            const int high = hexValue(target[i + 1]);
            const int low = hexValue(target[i + 2]);
            if (high >= 0 && low >= 0) {
                c = char(high * 16 + low);
                i += 2;
            }
        }
        if (size == path.size())
            return Answer::NotFound;
        path[size++] = asciiLower(c);
    }
    const std::string_view decoded(path.data(), size);
    if (decoded == kHealthPath)
        return Answer::Health;
    if (decoded == kSelectedBoxPath)
        return Answer::SelectedBox;
    for (route = 0; route < routes.size(); ++route)
        if (decoded == routes[route].path)
            return Answer::Route;
    return Answer::NotFound;
}

// The query text of a request target ("" when it has none), without a fragment.
std::string_view queryOf(std::string_view target) {
    const auto mark = target.find('?');
    if (mark == std::string_view::npos)
        return {};
    const auto query = target.substr(mark + 1);
    return query.substr(0, query.find('#'));
}

QString decodeQueryPart(std::string_view part) {
    QByteArray bytes;
    bytes.reserve(qsizetype(part.size()));
    for (std::size_t i = 0; i < part.size(); ++i) {
        char c = part[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && i + 2 < part.size()) {
            const int high = hexValue(part[i + 1]);
            const int low = hexValue(part[i + 2]);
            if (high >= 0 && low >= 0) {
                c = char(high * 16 + low);
                i += 2;
            }
        }
        bytes.append(c);
    }
    return QString::fromUtf8(bytes);
}

std::string_view reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 503:
        return "Service Unavailable";
    default:
        return status >= 500 ? "Internal Server Error" : status >= 400 ? "Bad Request" : "OK";
    }
}

// The "Date: ...\r\n" line, formatted at most once a second per thread and without the C
// locale (the program may set a Russian one).
std::string_view dateLine() {
    struct Cache {
        std::int64_t second = -1;
        std::array<char, 48> text{};
        std::size_t size = 0;
    };
    thread_local Cache cache;
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const std::int64_t second = now.time_since_epoch().count();
    if (second != cache.second) {
        static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const auto day = floor<days>(now);
        const year_month_day date(day);
        const hh_mm_ss time(now - day);
        const int size = std::snprintf(
            cache.text.data(), cache.text.size(), "Date: %s, %02u %s %04d %02d:%02d:%02d GMT\r\n",
            kDays[weekday(day).c_encoding()], unsigned(date.day()),
            kMonths[unsigned(date.month()) - 1], int(date.year()), int(time.hours().count()),
            int(time.minutes().count()), int(time.seconds().count()));
        cache.size = size > 0 ? std::min<std::size_t>(std::size_t(size), cache.text.size() - 1) : 0;
        cache.second = second;
    }
    return {cache.text.data(), cache.size};
}

// Reads one request without storing it: the route and the method are decided as the request
// line arrives, header fields other than those the parser itself needs are skipped, and a body
// is counted against the limit and dropped. Nothing is allocated per request.
class RequestParser final : public http::basic_parser<true> {
public:
    explicit RequestParser(const std::vector<Route>& routes) : m_routes(routes) {}

    Answer answer = Answer::NotFound;
    std::size_t route = 0;
    std::string query; // of a request to an added route only
    bool head = false;
    bool http10 = false;
    bool expectContinue = false;

private:
    void on_request_impl(http::verb method, beast::string_view, beast::string_view target,
                         int version, beast::error_code&) override {
        head = method == http::verb::head;
        http10 = version < 11;
        const std::string_view text(target.data(), target.size());
        if (method == http::verb::get || method == http::verb::post || head)
            answer = routeOf(text, m_routes, route);
        else
            answer = Answer::EmptyOk;
        if (answer == Answer::Route)
            query = queryOf(text);
    }
    void on_response_impl(int, beast::string_view, int, beast::error_code&) override {}
    void on_field_impl(http::field name, beast::string_view, beast::string_view value,
                       beast::error_code&) override {
        if (name == http::field::expect && beast::iequals(value, "100-continue"))
            expectContinue = true;
    }
    void on_header_impl(beast::error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, beast::error_code&) override {}
    std::size_t on_body_impl(beast::string_view body, beast::error_code&) override {
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body,
                                   beast::error_code&) override {
        return body.size();
    }
    void on_finish_impl(beast::error_code&) override {}

    const std::vector<Route>& m_routes;
};

// What every connection of one running server reads; outlives all connections.
struct Shared {
    SelectedDocumentProvider provider;
    QByteArray health;
    JsonApiLimits limits;
    std::vector<Route> routes;
    std::unique_ptr<ConnectionCap> cap; // made by start()
};

// One client connection: reads requests one after another (kept alive), answers each with a
// header composed in a buffer of its own and a body that is not copied.
//
// Time limits use one timer per connection, armed for the deadline and re-armed only when it
// fires while requests have moved the deadline on: a request costs a clock read, not a timer
// operation for each read and write. Reading feeds Beast's parser directly from the
// connection's buffer, so a request needs one read, one write and no allocation.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Socket socket, const Shared& shared)
        : m_socket(std::move(socket)), m_timer(m_socket.get_executor()),
          m_buffer(shared.limits.headerBytes + kReadSize), m_shared(shared) {}

    ConnectionCap::Slot& slot() { return m_slot; }

    void start() {
        // The cap hands the closing to this connection's thread; an answer under way is finished
        // first.
        m_slot.setClose([weak = weak_from_this()] {
            if (auto self = weak.lock())
                net::post(self->m_socket.get_executor(), [self] {
                    self->m_evicted = true;
                    if (self->m_slot.phase() != ConnectionCap::Phase::Busy)
                        self->close();
                });
        });
        beast::error_code ignored;
        m_socket.set_option(tcp::no_delay(true), ignored);
        m_deadline = Clock::now() + m_shared.limits.requestTimeout;
        watchDeadline();
        nextRequest();
    }

private:
    void watchDeadline() {
        m_timer.expires_at(m_deadline);
        m_timer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || !self->m_socket.is_open())
                return;
            if (Clock::now() < self->m_deadline)
                return self->watchDeadline();
            self->close(); // the pending read or write ends with operation_aborted
        });
    }

    void close() {
        m_slot.setPhase(ConnectionCap::Phase::Closing);
        beast::error_code ignored;
        m_timer.cancel();
        m_socket.close(ignored);
    }

    void nextRequest() {
        m_slot.setPhase(ConnectionCap::Phase::Idle);
        m_deadline = Clock::now() + m_shared.limits.requestTimeout;
        m_parser.emplace(m_shared.routes);
        m_parser->header_limit(m_shared.limits.headerBytes);
        m_parser->body_limit(m_shared.limits.bodyBytes);
        m_continueSent = false;
        parse(); // a pipelined request may already be in the buffer
    }

    void parse() {
        while (m_buffer.size() != 0 && !m_parser->is_done()) {
            beast::error_code ec;
            const std::size_t used = m_parser->put(m_buffer.data(), ec);
            m_buffer.consume(used);
            if (ec == http::error::need_more)
                break;
            if (ec)
                return fail(ec);
            if (used == 0)
                break;
        }
        if (m_parser->is_done())
            return answer();
        if (m_parser->is_header_done() && m_parser->expectContinue && !m_continueSent) {
            m_continueSent = true;
            return net::async_write(m_socket, net::buffer(kContinue.data(), kContinue.size()),
                                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                        if (ec)
                                            return self->close();
                                        self->readMore();
                                    });
        }
        readMore();
    }

    void readMore() {
        const std::size_t room = m_buffer.max_size() - m_buffer.size();
        if (room == 0) // an endless chunk header line; header fields stop at their own limit
            return refuse(kBadRequest);
        m_socket.async_read_some(m_buffer.prepare(std::min(room, kReadSize)),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                     // gone, reset, timed out or stopping: nothing to answer
                                     if (ec)
                                         return self->close();
                                     self->m_buffer.commit(n);
                                     if (self->m_slot.phase() == ConnectionCap::Phase::Idle)
                                         self->m_slot.setPhase(ConnectionCap::Phase::Reading);
                                     self->parse();
                                 });
    }

    void answer() {
        m_slot.setPhase(ConnectionCap::Phase::Busy);
        bool keepAlive = m_parser->keep_alive();
        std::string_view status = kOkJson;
        std::string_view body;
        switch (m_parser->answer) {
        case Answer::Health:
            body = std::string_view(m_shared.health.constData(), m_shared.health.size());
            break;
        case Answer::SelectedBox:
            try {
                m_document = m_shared.provider();
                body = std::string_view(m_document.constData(), m_document.size());
            } catch (...) {
                status = kServerError;
                keepAlive = false;
            }
            break;
        case Answer::Route:
            status = answerRoute(keepAlive);
            body = std::string_view(m_document.constData(), m_document.size());
            break;
        case Answer::NotFound:
            status = kNotFoundJson;
            body = kNotFoundBody;
            break;
        case Answer::EmptyOk:
            status = kOkEmpty;
            break;
        }
        compose(status, body.size(), keepAlive);
        if (m_parser->head)
            body = {};
        const std::array<net::const_buffer, 2> buffers{net::const_buffer(m_head.data(), m_headSize),
                                                       net::const_buffer(body.data(), body.size())};
        net::async_write(m_socket, buffers,
                         [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                             self->m_document.clear();
                             if (ec)
                                 return self->close();
                             if (keepAlive && !self->m_evicted)
                                 self->nextRequest();
                             else
                                 self->closeGracefully();
                         });
    }

    // Runs an added route's handler; its body goes to m_document, its status and header lines to
    // m_routeHead, which is returned.
    std::string_view answerRoute(bool& keepAlive) {
        ApiReply reply;
        try {
            reply = m_shared.routes[m_parser->route].handler(ApiQuery::parse(m_parser->query));
        } catch (...) {
            m_document.clear();
            keepAlive = false;
            return kServerError;
        }
        // The type is the handler's own text; anything that could break the header goes.
        QByteArray type = reply.contentType.left(80);
        type.replace('\r', ' ').replace('\n', ' ');
        const int code = reply.status >= 100 && reply.status <= 599 ? reply.status : 500;
        m_routeHead = "HTTP/1.1 " + std::to_string(code) + ' ' + std::string(reasonOf(code)) +
                      "\r\nContent-Type: " + type.toStdString() +
                      "\r\nAccess-Control-Allow-Origin: *\r\n";
        m_document = std::move(reply.body);
        return m_routeHead;
    }

    // Malformed or oversized requests get a short error answer and the connection ends.
    void fail(beast::error_code ec) {
        if (ec == http::error::header_limit)
            return refuse(kHeaderTooLarge);
        if (ec == http::error::body_limit)
            return refuse(kBodyTooLarge);
        refuse(kBadRequest);
    }

    void refuse(std::string_view status) {
        m_slot.setPhase(ConnectionCap::Phase::Busy);
        compose(status, 0, false);
        net::async_write(m_socket, net::buffer(m_head.data(), m_headSize),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec)
                                 return self->close();
                             self->closeGracefully();
                         });
    }

    // After an answer that ends the connection, what the client still sends is read and
    // dropped for a short while: closing with unread bytes would reset the connection and
    // could destroy the answer before the client has read it.
    void closeGracefully() {
        m_slot.setPhase(ConnectionCap::Phase::Closing);
        beast::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        m_deadline =
            Clock::now() + std::min<Clock::duration>(kLingerTime, m_shared.limits.requestTimeout);
        watchDeadline(); // the deadline moved closer
        drain();
    }

    void drain() {
        m_buffer.clear();
        m_socket.async_read_some(m_buffer.prepare(std::min(kReadSize, m_buffer.max_size())),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                     if (ec)
                                         return self->close();
                                     self->drain();
                                 });
    }

    void compose(std::string_view status, std::size_t contentLength, bool keepAlive) {
        char* out = m_head.data();
        auto put = [&out](std::string_view text) {
            std::memcpy(out, text.data(), text.size());
            out += text.size();
        };
        put(status);
        put(dateLine());
        put("Content-Length: ");
        out = std::to_chars(out, m_head.data() + m_head.size(), contentLength).ptr;
        put("\r\n");
        if (!keepAlive)
            put("Connection: close\r\n");
        else if (m_parser->http10)
            put("Connection: keep-alive\r\n");
        put("\r\n");
        m_headSize = std::size_t(out - m_head.data());
    }

    Socket m_socket;
    Timer m_timer;
    Clock::time_point m_deadline;
    beast::flat_buffer m_buffer;
    std::optional<RequestParser> m_parser;
    bool m_continueSent = false;
    QByteArray m_document; // keeps the answered document alive until it is written
    std::string m_routeHead;
    std::array<char, 384> m_head{}; // holds the longest status and type lines with room
    std::size_t m_headSize = 0;
    const Shared& m_shared;
    ConnectionCap::Slot m_slot;
    bool m_evicted = false; // the cap closes it once its answer is written
};

// One listening socket and the timer that paces retries after a failed accept.
struct Listener {
    explicit Listener(net::io_context& context) : acceptor(context), retry(context) {}
    net::basic_socket_acceptor<tcp, Executor> acceptor;
    Timer retry;
};

// Asio opens and accepts sockets without close-on-exec: a tool or a PDF viewer the window starts
// would inherit them, keep the port taken after the program ends and hold clients' connections
// open. Set at once, so a program started from another thread can catch at most one socket.
void keepFromChildren([[maybe_unused]] int handle) {
#ifndef _WIN32
    if (const int flags = ::fcntl(handle, F_GETFD); flags >= 0)
        ::fcntl(handle, F_SETFD, flags | FD_CLOEXEC);
#endif
}

std::unique_ptr<Listener> listenOn(net::io_context& context, const tcp::endpoint& endpoint,
                                   beast::error_code& ec) {
    auto listener = std::make_unique<Listener>(context);
    auto& acceptor = listener->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        keepFromChildren(acceptor.native_handle());
#ifndef _WIN32
    // Lets a restarted program take its port back while old connections linger in TIME_WAIT;
    // on Linux it does not allow two listeners on one port.
    if (!ec)
        acceptor.set_option(net::socket_base::reuse_address(true), ec);
#endif
    if (!ec && endpoint.address().is_v6())
        acceptor.set_option(net::ip::v6_only(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        return nullptr;
    return listener;
}

bool ipv6Missing(const beast::error_code& ec) {
    namespace errc = boost::system::errc;
    return ec == errc::address_family_not_supported || ec == errc::address_not_available ||
           ec == errc::protocol_not_supported;
}

HttpServerError bindError(const char* address, quint16 port, const beast::error_code& ec) {
    namespace errc = boost::system::errc;
    const QString what = QStringLiteral("JSON API не может принимать запросы на порту %1 (%2)")
                             .arg(port)
                             .arg(QString::fromLatin1(address));
    // The usual cause is a second copy of the program: say so in the user's language.
    if (ec == errc::address_in_use)
        return HttpServerError(what + QStringLiteral(": порт занят другой программой, например "
                                                     "уже запущенной копией Veltara"));
    if (ec == errc::permission_denied)
        return HttpServerError(what + QStringLiteral(": нет прав на этот порт"));
    return HttpServerError(what + QStringLiteral(": ") + QString::fromLocal8Bit(ec.message()));
}

unsigned threadCount() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

} // namespace

struct JsonApiServer::Impl {
    Shared shared;
    // Each context is run by one thread; connections are spread over them, so a connection's
    // handlers never run concurrently and need no strand.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::vector<net::executor_work_guard<Executor>> keepRunning;
    std::vector<std::unique_ptr<Listener>> listeners; // on contexts[0]
    std::vector<std::thread> threads;
    std::size_t nextContext = 0; // touched only by contexts[0]'s thread
    quint16 port = 0;
    bool ipv6 = false;

    void accept(Listener& listener) {
        net::io_context& target = *contexts[nextContext++ % contexts.size()];
        listener.acceptor.async_accept(
            target.get_executor(), [this, &listener](beast::error_code ec, auto socket) {
                if (ec == net::error::operation_aborted)
                    return;
                if (!ec) {
                    keepFromChildren(socket.native_handle());
                    try {
                        auto connection = std::make_shared<Connection>(std::move(socket), shared);
                        connection->start();
                        shared.cap->admit(connection->slot());
                    } catch (...) {
                        // out of memory: this client is dropped, the next one is accepted
                    }
                    return accept(listener);
                }
                // Out of descriptors: one connection that costs least to lose makes room.
                if (ec == net::error::no_descriptors ||
                    ec == boost::system::errc::too_many_files_open_in_system)
                    shared.cap->evictOne();
                listener.retry.expires_after(kAcceptRetryDelay);
                listener.retry.async_wait([this, &listener](beast::error_code ec) {
                    if (!ec)
                        accept(listener);
                });
            });
    }

    void release() {
        for (auto& context : contexts)
            context->stop();
        for (auto& thread : threads)
            thread.join();
        threads.clear();
        keepRunning.clear();
        // The listeners' context goes first: a connection it has accepted but not yet handed
        // over belongs to another context, which must still exist when it is dropped. Destroying
        // a context destroys its pending handlers and with them the connections they hold.
        listeners.clear();
        contexts.clear();
        port = 0;
        ipv6 = false;
    }
};

JsonApiServer::JsonApiServer(SelectedDocumentProvider provider, QByteArray healthBody,
                             JsonApiLimits limits)
    : d(std::make_unique<Impl>()) {
    d->shared = Shared{std::move(provider), std::move(healthBody), limits, {}, nullptr};
}

JsonApiServer::~JsonApiServer() {
    stop();
}

void JsonApiServer::addRoute(const QString& path, ApiRouteHandler handler) {
    std::string lower = path.toStdString();
    if (lower.empty() || lower.size() > kMaxRoutePath || lower.front() != '/')
        throw HttpServerError(QStringLiteral("Неверный путь JSON API: %1").arg(path));
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    d->shared.routes.push_back(Route{std::move(lower), std::move(handler)});
}

void JsonApiServer::start(quint16 port) {
    stop();
    d->shared.cap =
        std::make_unique<ConnectionCap>(connectionCapFor(d->shared.limits.maxConnections));
    try {
        const unsigned count = threadCount();
        for (unsigned i = 0; i < count; ++i) {
            d->contexts.push_back(std::make_unique<net::io_context>(1));
            d->keepRunning.push_back(net::make_work_guard(d->contexts.back()->get_executor()));
        }
        net::io_context& context = *d->contexts.front();
        // A free port chosen for 127.0.0.1 may be taken on ::1; then another one is tried.
        for (int attempt = 0;; ++attempt) {
            beast::error_code ec;
            auto v4 = listenOn(context, {net::ip::address_v4::loopback(), port}, ec);
            if (!v4)
                throw bindError("127.0.0.1", port, ec);
            const quint16 bound = v4->acceptor.local_endpoint().port();
            auto v6 = listenOn(context, {net::ip::address_v6::loopback(), bound}, ec);
            if (!v6 && port == 0 && ec == boost::system::errc::address_in_use && attempt < 16)
                continue;
            if (!v6 && !ipv6Missing(ec))
                throw bindError("::1", bound, ec);
            d->port = bound;
            d->ipv6 = v6 != nullptr;
            d->listeners.push_back(std::move(v4));
            if (v6)
                d->listeners.push_back(std::move(v6));
            break;
        }
        for (auto& listener : d->listeners)
            d->accept(*listener);
        for (auto& owned : d->contexts) {
            net::io_context* running = owned.get();
            d->threads.emplace_back([running] {
                // A failure inside a handler ends that handler's connection, never the thread.
                for (;;) {
                    try {
                        running->run();
                        return;
                    } catch (...) {
                    }
                }
            });
        }
    } catch (...) {
        d->release();
        throw;
    }
}

void JsonApiServer::stop() {
    d->release();
}

quint16 JsonApiServer::port() const {
    return d->port;
}

bool JsonApiServer::listensOnIpv6() const {
    return d->ipv6;
}

QByteArray healthBody(const QString& database) {
    std::string out = R"({"status":"ok","database":)";
    appendJsonString(out, database);
    out += '}';
    return QByteArray::fromStdString(out);
}

ApiQuery ApiQuery::parse(std::string_view query) {
    ApiQuery result;
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view item = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        if (item.empty())
            continue;
        const auto equals = item.find('=');
        result.m_items.emplace_back(decodeQueryPart(item.substr(0, equals)),
                                    equals == std::string_view::npos
                                        ? QString()
                                        : decodeQueryPart(item.substr(equals + 1)));
    }
    return result;
}

bool ApiQuery::contains(const QString& name) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [&name](const auto& item) { return item.first == name; });
}

QString ApiQuery::value(const QString& name, const QString& fallback) const {
    for (const auto& item : m_items)
        if (item.first == name)
            return item.second;
    return fallback;
}

ApiReply ApiReply::json(QByteArray body, int status) {
    ApiReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

ApiReply ApiReply::error(int status, const QString& message) {
    std::string out = R"({"error":)";
    appendJsonString(out, message);
    out += '}';
    return json(QByteArray::fromStdString(out), status);
}
