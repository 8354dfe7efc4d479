#include "base/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

#ifndef VELTARA_SHARE_FROM_BIN
#define VELTARA_SHARE_FROM_BIN "../share/veltara"
#endif

namespace {
QString& overrideFolder() {
    static QString folder;
    return folder;
}

// The per-user folders are named in lower case, as other programs' are on Linux; on Windows both
// lie under %LOCALAPPDATA%.
const QString kUserFolderName = QStringLiteral("veltara");
} // namespace

QString programFolder() {
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolderOverride(const QString& folder) {
    overrideFolder() = folder;
}

QString shareFolder() {
    return QDir::cleanPath(QDir(programFolder()).filePath(QStringLiteral(VELTARA_SHARE_FROM_BIN)));
}

// Decided at every call rather than once: it is cheap, and a test may change the folder.
FolderLayout folderLayout() {
    if (QFileInfo::exists(QDir(shareFolder()).filePath(QStringLiteral("installed"))))
        return FolderLayout::Installed;
    return QFileInfo(programFolder()).isWritable() ? FolderLayout::Portable
                                                   : FolderLayout::Installed;
}

QString resourcePath(const QString& relative) {
    if (folderLayout() == FolderLayout::Installed) {
        const QString shared = QDir(shareFolder()).filePath(relative);
        if (QFileInfo::exists(shared))
            return shared;
    }
    return QDir(programFolder()).filePath(relative);
}

QString writableFolder() {
    if (folderLayout() == FolderLayout::Portable)
        return programFolder();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(kUserFolderName);
}

QString writablePath(const QString& relative) {
    return QDir(writableFolder()).filePath(relative);
}

QString userConfigFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(kUserFolderName);
}

QString configPath(const QString& name) {
    if (folderLayout() == FolderLayout::Installed)
        for (const QString& folder :
             QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
            const QString candidate = QDir(QDir(folder).filePath(kUserFolderName)).filePath(name);
            if (!nothingAt(candidate))
                return candidate;
        }
    return QDir(programFolder()).filePath(name);
}

bool nothingAt(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
#else
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
#endif
}
