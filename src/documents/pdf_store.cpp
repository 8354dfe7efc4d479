#include "documents/pdf_store.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/program_folder.h"
#include "base/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
FileError readFailure(const QString& path, const QFile& file) {
    return FileError::unreadable(QDir::toNativeSeparators(path), file.errorString());
}
} // namespace

QString storedPdfPath(int standardId) {
    return QStringLiteral("data/pdfs/standard-%1.pdf").arg(standardId);
}

QString resolveStoredPdfPath(const QString& stored) {
    QString path = stored;
    path.replace(u'\\', u'/');
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return QDir::cleanPath(writablePath(path));
}

void copyPdfIntoStore(const QString& source, int standardId) {
    const QString target = resolveStoredPdfPath(storedPdfPath(standardId));
    makeFolderOf(target);
    requireRegularFile(source);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw readFailure(source, in);
    AtomicFile out(target);
    // The store's own failures say what was being done, before the system's reason.
    const auto writing = [](const auto& step) {
        try {
            step();
        } catch (const FileError& e) {
            throw FileError(QStringLiteral("Не удалось записать ") + e.message());
        }
    };
    writing([&] { out.open(); });
    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw readFailure(source, in);
        writing([&] { out.write(chunk); });
    }
    writing([&] { out.commit(); });
}

bool hasPdfSignature(const QString& file) {
    requireRegularFile(file);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw readFailure(file, in);
    const QByteArray head = in.read(1024);
    if (head.isEmpty() && in.error() != QFileDevice::NoError)
        throw readFailure(file, in);
    return head.contains("%PDF-");
}
