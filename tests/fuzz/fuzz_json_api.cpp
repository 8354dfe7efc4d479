// The JSON API server fed raw bytes over loopback. After each input the server must still
// answer the health route, and a connection whose client has stopped sending must end within
// the server's request time.
#include "fuzz_support.h"
#include "handoff/json_api_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {
constexpr auto kRequestTimeout = std::chrono::milliseconds(1500);

quint16 serverPort() {
    static JsonApiServer* server = [] {
        JsonApiLimits limits;
        limits.requestTimeout = kRequestTimeout;
        auto* s = new JsonApiServer([] { return QByteArray(R"({"boxNumber":"1"})"); },
                                    healthBody(QStringLiteral("SQLite")), limits);
        s->start(0);
        return s;
    }();
    return server->port();
}

int connectToServer() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    FUZZ_CHECK(fd >= 0);
    // Longer than the server's request time: a connection still open after it is a hang.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(serverPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (rc != 0 && errno == EINTR) {
        // Interrupted by libFuzzer's timer, the connection goes on being made: wait for it.
        pollfd ready{fd, POLLOUT, 0};
        while ((rc = ::poll(&ready, 1, 5000)) < 0 && errno == EINTR) {
        }
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        errno = rc == 0 ? ETIMEDOUT : error;
        rc = rc > 0 && error == 0 ? 0 : -1;
    }
    if (rc != 0) {
        std::fprintf(stderr, "connect: %s\n", std::strerror(errno));
        FUZZ_CHECK(!"the server accepts connections");
    }
    return fd;
}

// Sends the bytes, closes the sending side and reads until the server closes.
std::string exchange(const char* data, size_t size) {
    const int fd = connectToServer();
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) // libFuzzer's timer signal; the send did not happen
            continue;
        if (n <= 0)
            break; // the server may close early on a request it refuses
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string response;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (errno != ECONNRESET) // a timeout here means the server hung on to it
                std::fprintf(stderr, "recv: %s after %zu bytes of answer to %zu bytes sent\n",
                             std::strerror(errno), response.size(), size);
            FUZZ_CHECK(errno == ECONNRESET);
            break;
        }
        response.append(buffer, static_cast<size_t>(n));
    }
    // Closed with a reset: the answer is read, and thousands of connections a second left in
    // TIME_WAIT would use up the loopback's ephemeral ports.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    return response;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string response = exchange(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(response.empty() || response.rfind("HTTP/1.", 0) == 0);

    static const char health[] = "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Connection: close\r\n\r\n";
    const std::string answer = exchange(health, sizeof health - 1);
    FUZZ_CHECK(answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0);
    FUZZ_CHECK(answer.find(R"({"status":"ok","database":"SQLite"})") != std::string::npos);
    return 0;
}
