#include "db/sqlite_errors.h"

#include <QDir>
#include <sqlite3.h>

QString sqliteFailureText(int rc, const QString& file, const QString& library) {
    const QString name = QDir::toNativeSeparators(file);
    QString text;
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
        text = QStringLiteral("Файл «%1» не является базой данных SQLite");
        break;
    case SQLITE_CANTOPEN:
        text = QStringLiteral("Не удалось открыть файл справочника «%1»");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("Справочник «%1» занят другой программой");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        text = QStringLiteral("Нет права записи в справочник «%1»");
        break;
    case SQLITE_CORRUPT:
        text = QStringLiteral("Файл справочника «%1» повреждён");
        break;
    case SQLITE_FULL:
        text = QStringLiteral("Недостаточно места на диске для справочника «%1»");
        break;
    case SQLITE_IOERR:
        text = QStringLiteral("Ошибка чтения или записи файла справочника «%1»");
        break;
    default:
        text = QStringLiteral("Ошибка базы данных SQLite «%1»");
    }
    return text.arg(name) + QStringLiteral(": ") + library;
}
