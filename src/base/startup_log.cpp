#include "base/startup_log.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/program_folder.h"
#include "base/regular_file.h"

#include <QFile>

namespace StartupLog {

QString path() {
    return writablePath(QStringLiteral("startup.log"));
}

namespace {
bool s_muted = false;

void write(QIODevice::OpenMode mode, const QByteArray& prefix, const QString& line) {
    if (s_muted)
        return;
    // An installed program's first start finds no data folder of the user's yet.
    makeFolderOf(path());
    // A named pipe nobody reads would hold the start in the open.
    if (isSpecialFile(path()))
        throw FileError(QStringLiteral("Не удалось открыть %1: это не обычный файл").arg(path()));
    QFile file(path());
    // Unbuffered: a buffered write only fills Qt's buffer, and a full disk would show only in the
    // close that the destructor does unchecked.
    if (!file.open(mode | QIODevice::Unbuffered))
        throw FileError(
            QStringLiteral("Не удалось открыть %1: %2").arg(path(), file.errorString()));
    const QByteArray bytes = prefix + line.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size())
        throw FileError(
            QStringLiteral("Не удалось записать %1: %2").arg(path(), file.errorString()));
}
} // namespace

void begin(const QString& line) {
    write(QIODevice::WriteOnly | QIODevice::Truncate, QByteArray("\xEF\xBB\xBF"), line);
}

void append(const QString& line) {
    write(QIODevice::WriteOnly | QIODevice::Append, {}, line);
}

void mute() {
    s_muted = true;
}

} // namespace StartupLog
