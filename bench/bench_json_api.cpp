// Serves the worked example box (No. 5, ГОСТ 1111-2000, 300 × 200 × 150, 858 bytes) for
// bench/parts/json_api.sh: writes the document to the file named by the first argument (the
// script serves that file through nginx for comparison), prints "port <n>" once it listens on
// a free loopback port, and serves until SIGINT or SIGTERM.
#include "box/selected_box_json.h"
#include "handoff/json_api_server.h"

#include <QFile>
#include <QMutex>

#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <document file>\n", argv[0]);
        return 2;
    }
    // Blocked before the server's threads exist, so they inherit the mask and only sigwait
    // below sees the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const QByteArray document = buildSelectedBoxJson(
        SelectedBox{QStringLiteral("5"), QStringLiteral("ГОСТ 1111-2000"), 300, 200, 150, {}});
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    file.close();

    // The same provider the window gives: a copy taken under the document's lock.
    QMutex lock;
    JsonApiServer server(
        [&] {
            QMutexLocker locker(&lock);
            return document;
        },
        healthBody(QStringLiteral("SQLite")));
    try {
        server.start(0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("port %u\n", unsigned(server.port()));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
