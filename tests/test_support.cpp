#include "test_support.h"

#include "base/program_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {
void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + u'/' + QDir(from).relativeFilePath(src);
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
    }
}
} // namespace

TempProgramFolder::TempProgramFolder(bool withProgramFiles) {
    if (withProgramFiles) {
        copyTree(sourcePath(QStringLiteral("sql")), file(QStringLiteral("sql")));
        QDir().mkpath(file(QStringLiteral("data")));
        QFile::copy(sourcePath(QStringLiteral("data/seed.json")),
                    file(QStringLiteral("data/seed.json")));
    }
    setProgramFolderOverride(m_dir.path());
}

TempProgramFolder::~TempProgramFolder() {
    setProgramFolderOverride(QString());
}

QString TempProgramFolder::file(const QString& relative) const {
    return m_dir.filePath(relative);
}

void TempProgramFolder::write(const QString& relative, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(file(relative)).absolutePath());
    QFile f(file(relative));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

void TempProgramFolder::remove(const QString& relative) const {
    QFile::remove(file(relative));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString sourcePath(const QString& relative) {
    return QStringLiteral(VELTARA_SOURCE_DIR) + u'/' + relative;
}

QString fixturePath(const QString& relative) {
    return QStringLiteral(VELTARA_FIXTURES_DIR) + u'/' + relative;
}

QStringList startupLogLines(const TempProgramFolder& folder) {
    QByteArray bytes = readAll(folder.file(QStringLiteral("startup.log")));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.mid(3);
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
