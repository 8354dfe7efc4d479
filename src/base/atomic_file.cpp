#include "base/atomic_file.h"

#include "base/errors.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// ".vt" and eight random letters or digits: well inside any file system's limit on a name.
QString temporaryName() {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QStringLiteral(".vt");
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(36)]);
    return name;
}

std::filesystem::path nativePath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// The caller's descriptor a path names: /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N; -1 for any other path.
int callersDescriptor(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return -1;
#else
    if (path == QLatin1String("/dev/stdout"))
        return STDOUT_FILENO;
    if (path == QLatin1String("/dev/stderr"))
        return STDERR_FILENO;
    for (const QLatin1String folder : {QLatin1String("/dev/fd/"), QLatin1String("/proc/self/fd/")})
        if (path.startsWith(folder)) {
            bool ok = false;
            const int n = path.mid(folder.size()).toInt(&ok);
            return ok && n >= 0 ? n : -1;
        }
    return -1;
#endif
}

// SIGPIPE held back from this thread while a pipe is written: the write fails with EPIPE
// instead, and a signal it raised is taken before the thread goes on.
class PipeSignalHeld {
public:
    explicit PipeSignalHeld(bool active) {
#ifndef Q_OS_WIN
        if (!active)
            return;
        const sigset_t pipe = pipeSignal();
        m_active = pthread_sigmask(SIG_BLOCK, &pipe, &m_before) == 0;
#else
        Q_UNUSED(active);
#endif
    }
    ~PipeSignalHeld() {
#ifndef Q_OS_WIN
        if (!m_active)
            return;
        const sigset_t pipe = pipeSignal();
        const timespec now{0, 0};
        while (sigtimedwait(&pipe, nullptr, &now) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
#endif
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
#ifndef Q_OS_WIN
    static sigset_t pipeSignal() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        return set;
    }
    bool m_active = false;
    sigset_t m_before{};
#endif
};

bool isRegularFile(int handle) {
#ifdef Q_OS_WIN
    Q_UNUSED(handle);
    return false; // written in place there are only devices
#else
    struct stat target {};
    return ::fstat(handle, &target) == 0 && S_ISREG(target.st_mode);
#endif
}

// Whether this user may write the file at `path` but not make a new file in its folder.
bool writableButNotReplaceable(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat target {};
    return ::stat(file.constData(), &target) == 0 && S_ISREG(target.st_mode) &&
           ::access(file.constData(), W_OK) == 0 && ::access(folder.constData(), W_OK) != 0;
#endif
}

bool syncToDisk(int handle) {
#ifdef Q_OS_WIN
    return _commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

#ifndef Q_OS_WIN
// Writes `bytes` over the regular file at `path`, in place. The room is reserved before anything
// is written, so a full disk, a quota or the file-size limit refuses while the earlier file is
// still whole; only an I/O error on the way could leave it mixed. Empty on success, else the
// system's reason.
QString overwriteInPlace(const QString& path, const QByteArray& bytes) {
    const int handle = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (handle < 0)
        return qt_error_string(errno);
    int error = 0;
#ifdef __linux__
    // Where the file system cannot reserve (NFS v3, FUSE), the bytes go without a reservation;
    // posix_fallocate's stand-in there reads the file, which this write-only descriptor cannot.
    if (!bytes.isEmpty() && ::fallocate(handle, 0, 0, off_t(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        error = errno;
#endif
    for (qint64 done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n =
            ::pwrite(handle, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            done += n;
    }
    if (error == 0 && ::ftruncate(handle, off_t(bytes.size())) != 0)
        error = errno;
    if (error == 0 && !syncToDisk(handle))
        error = errno;
    if (::close(handle) != 0 && error == 0)
        error = errno;
    return error ? qt_error_string(error) : QString();
}
#endif
} // namespace

AtomicFile::AtomicFile(const QString& path) {
    // Links are followed to their end, and the file there is replaced; a link that names the
    // caller's descriptor (/dev/stdout is one) ends the way.
    m_final = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        m_descriptor = callersDescriptor(m_final);
        const QFileInfo info(m_final);
        if (m_descriptor >= 0 || !info.isSymLink())
            break;
        m_final = info.symLinkTarget();
    }
}

AtomicFile::~AtomicFile() {
    if (!m_committed)
        abandon();
}

void AtomicFile::fail(const QString& reason) {
    abandon();
    throw FileError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_final), reason));
}

void AtomicFile::abandon() {
#ifndef Q_OS_WIN
    // A file written at its end through the caller's descriptor loses what this write added, so
    // a retry does not follow a half document.
    if (m_direct && m_directStart >= 0 && m_temp.isOpen() &&
        ::ftruncate(m_temp.handle(), m_directStart) != 0) {
        // The failure already reported is the one that matters.
    }
#endif
    if (m_temp.fileName().isEmpty() && !m_temp.isOpen())
        return;
    m_temp.close();
    if (!m_direct)
        m_temp.remove();
    m_temp.setFileName(QString());
}

void AtomicFile::openDirectly() {
    m_direct = true;
    m_temp.setFileName(QString());
#ifdef Q_OS_WIN
    m_temp.setFileName(m_final);
    if (!m_temp.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_temp.errorString());
#else
    // The caller's own descriptor is written through a copy of it: its offset, and the append
    // mode of a `>>`, stay the caller's. A pipe is opened without waiting: with nobody reading
    // it the window would hang in open() until somebody did.
    // A descriptor the caller handed down has no close-on-exec flag; one of this program's own
    // (the catalogue, the display's socket) has, and is never written as the caller's.
    if (m_descriptor >= 0 && (::fcntl(m_descriptor, F_GETFD) & FD_CLOEXEC))
        fail(QStringLiteral("дескриптор %1 не передан программе вызывающей стороной")
                 .arg(m_descriptor));
    const int handle = m_descriptor >= 0 ? ::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0)
                                         : ::open(QFile::encodeName(m_final).constData(),
                                                  O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        const int error = errno;
        struct stat target {};
        const bool fifo = ::stat(QFile::encodeName(m_final).constData(), &target) == 0 &&
                          S_ISFIFO(target.st_mode);
        fail(error == ENXIO && fifo ? QStringLiteral("канал не читает ни одна программа")
                                    : qt_error_string(error));
    }
    // Blocking again for the writes; a copy of the caller's descriptor shares its flags with
    // the caller, so those are left as they are.
    if (const int flags = ::fcntl(handle, F_GETFL); m_descriptor < 0 && flags >= 0)
        ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
    if (!m_temp.open(handle, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        fail(m_temp.errorString());
    }
    // Written at the end of a regular file (`>` or `>>`): where a failed write is cut back to.
    struct stat opened {};
    const off_t at = ::lseek(handle, 0, SEEK_CUR);
    if (::fstat(handle, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ((::fcntl(handle, F_GETFL) & O_APPEND) || at == opened.st_size))
        m_directStart = opened.st_size;
#endif
}

void AtomicFile::open() {
    // A read-only file stays as it is, as writing it in place would: renaming over it would
    // replace it although its folder is the only thing writable. A file with no write permission
    // for anyone counts as read-only for root too.
    if (m_descriptor >= 0) {
        openDirectly();
        return;
    }
    const QFileInfo earlier(m_final);
    const auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (earlier.exists() && !earlier.isDir() &&
        (!earlier.isWritable() || !(earlier.permissions() & anyWrite)))
        throw FileError(QStringLiteral("%1: файл только для чтения (%2)")
                            .arg(QDir::toNativeSeparators(m_final), qt_error_string(EACCES)));
    // A pipe or a device (a caller reading /dev/stdout or a named pipe) cannot be replaced: it
    // is written as it is, the way its reader waits for the bytes.
    if (earlier.exists() && !earlier.isFile() && !earlier.isDir()) {
        openDirectly();
        return;
    }
    const QDir folder = earlier.absoluteDir();
    // Unbuffered: every write reaches the system at once, so its failure is seen at once.
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered;
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_temp.setFileName(folder.filePath(temporaryName()));
        if (m_temp.open(mode))
            return;
        if (m_temp.error() != QFileDevice::OpenError || !m_temp.exists())
            break;
    }
    const QString reason = m_temp.errorString();
    m_temp.setFileName(QString());
    // A full disk is no reason to write over the earlier file: only a folder closed to new files.
    if (writableButNotReplaceable(m_final)) {
        m_inPlace = true;
        return;
    }
    fail(reason);
}

void AtomicFile::write(const QByteArray& bytes) {
    if (m_inPlace) {
        m_pending += bytes;
        return;
    }
    // A reader that went away is a failed write to report, not a signal that ends the program.
    const PipeSignalHeld held(m_direct);
    // A write that stops short (the disk filled up on its way) says why only when the rest is
    // tried again.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = m_temp.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            fail(m_temp.errorString());
        done += n;
    }
}

void AtomicFile::commit() {
#ifndef Q_OS_WIN
    if (m_inPlace) {
        if (const QString reason = overwriteInPlace(m_final, m_pending); !reason.isEmpty())
            fail(reason);
        m_committed = true;
        return;
    }
#endif
    if (!m_temp.flush())
        fail(m_temp.errorString());
    if (m_direct) {
        // A pipe or a terminal has no disk to reach.
        if (isRegularFile(m_temp.handle()) && !syncToDisk(m_temp.handle()))
            fail(qt_error_string(errno));
        m_temp.close();
        if (m_temp.error() != QFileDevice::NoError)
            fail(m_temp.errorString());
        m_committed = true;
        return;
    }
    if (!syncToDisk(m_temp.handle()))
        fail(qt_error_string(errno));
    // The earlier file's mode goes over; the "user" flags only say what this process may do.
    const QFileInfo earlier(m_final);
    const auto mode = earlier.permissions() &
                      ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    if (earlier.exists() && !m_temp.setPermissions(mode))
        fail(m_temp.errorString());
    m_temp.close();
    if (m_temp.error() != QFileDevice::NoError)
        fail(m_temp.errorString());
    std::error_code ec;
    // Replaces the earlier file in one step (rename(2); MoveFileEx with REPLACE_EXISTING).
    std::filesystem::rename(nativePath(m_temp.fileName()), nativePath(m_final), ec);
#ifndef Q_OS_WIN
    if (ec &&
        (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
         ec == std::errc::device_or_resource_busy) &&
        QFileInfo(m_final).isFile() && QFileInfo(m_final).isWritable()) {
        // Another user's file in a sticky folder such as /tmp, or a file mounted over: the
        // folder took the temporary file, but only the file itself can take the bytes. The
        // temporary file goes once they are in, or with a failure.
        QFile written(m_temp.fileName());
        if (!written.open(QIODevice::ReadOnly))
            fail(written.errorString());
        const QByteArray bytes = written.readAll();
        written.close();
        if (written.error() != QFileDevice::NoError)
            fail(written.errorString());
        if (const QString reason = overwriteInPlace(m_final, bytes); !reason.isEmpty())
            fail(reason);
        m_temp.remove();
        m_temp.setFileName(QString());
        m_committed = true;
        return;
    }
#endif
    if (ec)
        fail(QString::fromLocal8Bit(ec.message()));
    m_committed = true;
}

void removeStaleTemporaryFiles(const QString& folder) {
    static const QRegularExpression temporary(QStringLiteral("^\\.vt[a-z0-9]{8}$"));
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& f : files)
        if (temporary.match(f.fileName()).hasMatch() && f.lastModified().toUTC() < dayAgo)
            QFile::remove(f.absoluteFilePath());
}

void makeFolderOf(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileError(
            QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder)));
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    AtomicFile file(path);
    file.open();
    file.write(bytes);
    file.commit();
}

void saveFileAtomically(const QString& path, const QByteArray& bytes) {
    try {
        writeFileAtomically(path, bytes);
    } catch (const FileError& e) {
        throw FileError(QStringLiteral("Не удалось записать ") + e.message());
    }
}
