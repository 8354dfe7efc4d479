#include "handoff/picker_output.h"

#include "base/errors.h"
#include "base/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {
void makeFolderOf(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileError(
            QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder)));
}
} // namespace

void writeSelectedJsonFile(const QString& path, const QByteArray& json) {
    if (path.isEmpty())
        throw FileError(QStringLiteral("Не задан путь файла"));
    makeFolderOf(path);
    QSaveFile file(QFileInfo(path).absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        throw FileError(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

QString dataFilePath(const QString& name) {
    const QString path = programPath(QStringLiteral("data/") + name);
    makeFolderOf(path);
    return path;
}
