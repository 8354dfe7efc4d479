#include "base/regular_file.h"

#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <filesystem>

bool isSpecialFile(const QString& path) {
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(QFile::encodeName(path).toStdString(), error);
    if (error)
        return false; // missing, or not reachable: the open that follows names it
    switch (status.type()) {
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::directory:
    case std::filesystem::file_type::not_found:
        return false;
    default:
        return true;
    }
}

void requireRegularFile(const QString& path) {
    if (isSpecialFile(path))
        throw FileError::unreadable(QDir::toNativeSeparators(path),
                                    QStringLiteral("это не обычный файл"));
}
