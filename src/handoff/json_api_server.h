#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// Called on server threads; must return a copy of the current selected-box document
// (the window copies its QByteArray under its QMutex FSelectedJsonLock).
using SelectedDocumentProvider = std::function<QByteArray()>;

// The query of a request to a further route: names and values percent-decoded ("+" is a blank)
// and read as UTF-8, in the order given.
class ApiQuery {
public:
    static ApiQuery parse(std::string_view query); // the text after "?", without any "#..."
    bool contains(const QString& name) const;
    QString value(const QString& name, const QString& fallback = {}) const; // the first one
    const std::vector<std::pair<QString, QString>>& items() const { return m_items; }

private:
    std::vector<std::pair<QString, QString>> m_items;
};

// The answer of a further route.
struct ApiReply {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;

    static ApiReply json(QByteArray body, int status = 200);
    // {"error":"<message>"} with the given status.
    static ApiReply error(int status, const QString& message);
};

// A further route's handler. It runs on a server thread, so it reads only what is safe to read
// from there (snapshots the window hands over under a lock); a failure it throws answers 500.
using ApiRouteHandler = std::function<ApiReply(const ApiQuery&)>;

// Bounds on what one client may cost the server. The defaults suit the window; tests shorten
// the timeout.
struct JsonApiLimits {
    std::uint32_t headerBytes = 8 * 1024;
    std::uint64_t bodyBytes = 64 * 1024;
    // Time for one request, from waiting for it to its answer being written; so also how long a
    // kept-alive connection may stay idle.
    std::chrono::milliseconds requestTimeout{15000};
    // Open connections at most (lowered to what the descriptor limit leaves); past it the
    // oldest idle ones are closed first, so a new client is always answered.
    std::size_t maxConnections = 1024;
};

// The local HTTP server that hands the selected box to other programs on this machine:
// GET/HEAD/POST "/api/health", "/api/selected-box" and the routes added by addRoute (path compared
// ignoring the case of A-Z, after percent-decoding, query ignored), 404 {"error":"not found"} for
// any other path, and 200 with an empty body for any other method. Listens on 127.0.0.1 and ::1
// only, on threads of its own, so it answers while the GUI thread is busy.
class JsonApiServer {
public:
    JsonApiServer(SelectedDocumentProvider provider, QByteArray healthBody,
                  JsonApiLimits limits = {});
    ~JsonApiServer(); // stop()
    JsonApiServer(const JsonApiServer&) = delete;
    JsonApiServer& operator=(const JsonApiServer&) = delete;

    // Adds a route answered by `handler`, its path compared like the fixed ones (ignoring the
    // case of A-Z, after percent-decoding). Only before start(); paths of at most 200 bytes.
    void addRoute(const QString& path, ApiRouteHandler handler);

    // Listens on the port (0: any free port, the same on both addresses). Throws HttpServerError
    // with the system's reason when the port cannot be opened on 127.0.0.1, or on ::1 for any
    // reason but a machine without IPv6, which is served on IPv4 only. A running server is
    // stopped first.
    void start(quint16 port = 8092);
    // Stops listening, ends open connections and joins the threads: when it returns no handler
    // runs and the provider is no longer called. Idempotent. Not to be called from the provider.
    void stop();
    // The bound port; 0 when not running.
    quint16 port() const;
    bool listensOnIpv6() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// {"status":"ok","database":"SQLite"} for "SQLite" (the text of backendTexts().healthDatabase).
QByteArray healthBody(const QString& database);
