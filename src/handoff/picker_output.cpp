#include "handoff/picker_output.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/program_folder.h"

void writeSelectedJsonFile(const QString& path, const QByteArray& json) {
    if (path.isEmpty())
        throw FileError(QStringLiteral("Не задан путь файла"));
    makeFolderOf(path);
    writeFileAtomically(path, json);
}

QString dataFilePath(const QString& name) {
    const QString path = writablePath(QStringLiteral("data/") + name);
    makeFolderOf(path);
    return path;
}
