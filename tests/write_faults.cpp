#include "write_faults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
const char kFiller[] = ".filler";

// Once per thread: a mount namespace of its own whose mounts do not reach the parent's.
bool privateMountNamespace(QString& reason) {
    thread_local int state = 0; // 0 not tried, 1 done, -1 failed
    thread_local QString failure;
    if (state == 0) {
        if (geteuid() != 0) {
            failure = QStringLiteral("mounting a tmpfs needs root");
        } else if (unshare(CLONE_NEWNS) != 0) {
            failure = QStringLiteral("unshare(CLONE_NEWNS): ") + qt_error_string(errno);
        } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failure = QStringLiteral("making / private: ") + qt_error_string(errno);
        }
        state = failure.isEmpty() ? 1 : -1;
    }
    reason = failure;
    return state == 1;
}
} // namespace

SmallTmpfs::SmallTmpfs(const QString& mountPoint, int kib) {
    if (!privateMountNamespace(m_reason))
        return;
    if (mountPoint.isEmpty()) {
        QTemporaryDir dir;
        dir.setAutoRemove(false);
        m_path = dir.path();
        m_madeFolder = true;
    } else {
        m_path = QDir(mountPoint).absolutePath();
    }
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0777";
    if (mount("veltara-test", QFile::encodeName(m_path).constData(), "tmpfs", 0,
              options.constData()) != 0) {
        m_reason = QStringLiteral("mount tmpfs: ") + qt_error_string(errno);
        return;
    }
    m_mounted = true;
}

SmallTmpfs::~SmallTmpfs() {
    if (m_mounted)
        umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (m_madeFolder)
        QDir().rmdir(m_path);
}

bool SmallTmpfs::fill() {
    QFile filler(file(QString::fromLatin1(kFiller)));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    // The last block may have gone in part; write byte by byte to the very end.
    while (filler.write("x", 1) == 1) {
    }
    return filler.error() != QFileDevice::NoError;
}

void SmallTmpfs::unfill() {
    QFile::remove(file(QString::fromLatin1(kFiller)));
}

bool SmallTmpfs::makeReadOnly() {
    return m_mounted && mount(nullptr, QFile::encodeName(m_path).constData(), nullptr,
                              MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool SmallTmpfs::bindFile(const QString& name, const QString& source) {
    return m_mounted &&
           mount(QFile::encodeName(source).constData(), QFile::encodeName(file(name)).constData(),
                 nullptr, MS_BIND, nullptr) == 0;
}

FileSizeLimit::FileSizeLimit(long bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_before);
    rlimit limit = m_before;
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_before);
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
