#include "base/program_folder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overrideFolder() {
    static QString folder;
    return folder;
}
} // namespace

QString programFolder() {
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolderOverride(const QString& folder) {
    overrideFolder() = folder;
}

QString programPath(const QString& relative) {
    return QDir(programFolder()).filePath(relative);
}
