#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// Called on server threads; must return a copy of the current selected-box document
// (the window copies its QByteArray under its QMutex FSelectedJsonLock).
using SelectedDocumentProvider = std::function<QByteArray()>;

// Bounds on what one client may cost the server. The defaults suit the window; tests shorten
// the timeout.
struct JsonApiLimits {
    std::uint32_t headerBytes = 8 * 1024;
    std::uint64_t bodyBytes = 64 * 1024;
    // Time for one request, from waiting for it to its answer being written; so also how long a
    // kept-alive connection may stay idle.
    std::chrono::milliseconds requestTimeout{15000};
};

// The local HTTP server that hands the selected box to other programs on this machine:
// GET/HEAD/POST "/api/health" and "/api/selected-box" (path compared ignoring the case of A-Z,
// after percent-decoding, query ignored), 404 {"error":"not found"} for any other path, and 200
// with an empty body for any other method. Listens on 127.0.0.1 and ::1 only, on threads of its
// own, so it answers while the GUI thread is busy.
class JsonApiServer {
public:
    JsonApiServer(SelectedDocumentProvider provider, QByteArray healthBody,
                  JsonApiLimits limits = {});
    ~JsonApiServer(); // stop()
    JsonApiServer(const JsonApiServer&) = delete;
    JsonApiServer& operator=(const JsonApiServer&) = delete;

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
