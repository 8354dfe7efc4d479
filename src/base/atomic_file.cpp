#include "base/atomic_file.h"

#include "base/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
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

bool syncToDisk(int handle) {
#ifdef Q_OS_WIN
    return _commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}
} // namespace

AtomicFile::AtomicFile(const QString& path) {
    const QFileInfo info(path);
    // The real file behind links, /dev/stdout and /proc/self/fd/N included, so the new file is
    // made beside it; a pipe has no such path and keeps the link's.
    const QString real = info.canonicalFilePath();
    m_final = !real.isEmpty()    ? real
              : info.isSymLink() ? info.symLinkTarget()
                                 : info.absoluteFilePath();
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
    if (m_temp.fileName().isEmpty())
        return;
    m_temp.close();
    if (!m_direct)
        m_temp.remove();
    m_temp.setFileName(QString());
}

bool AtomicFile::openDirectly() {
    m_direct = true;
    m_temp.setFileName(m_final);
    return m_temp.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

void AtomicFile::open() {
    // A read-only file stays as it is, as writing it in place would: renaming over it would
    // replace it although its folder is the only thing writable. A file with no write permission
    // for anyone counts as read-only for root too.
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
        if (!openDirectly())
            fail(m_temp.errorString());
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
    // A writable file in a folder that takes no new file is still the user's to write: it is
    // emptied and written in place, without the guard of a whole replacement.
    if (earlier.isFile() && !QFileInfo(folder.absolutePath()).isWritable() && openDirectly())
        return;
    m_temp.setFileName(QString());
    fail(reason);
}

void AtomicFile::write(const QByteArray& bytes) {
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
    if (!m_temp.flush())
        fail(m_temp.errorString());
    if (m_direct) {
        // A pipe or a terminal has no disk to reach.
        if (QFileInfo(m_final).isFile() && !syncToDisk(m_temp.handle()))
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
    if (ec)
        fail(QString::fromLocal8Bit(ec.message()));
    m_committed = true;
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
