#include "db/shared_pdfs.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "db/db_connection.h"
#include "db/sql_dialect.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QByteArray sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray readWhole(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError::unreadable(QDir::toNativeSeparators(file), in.errorString());
    // A read cut short (a share that drops) would be stored, with its own hash, for every desktop.
    QByteArray bytes = in.readAll();
    if (bytes.size() != in.size())
        throw FileError::unreadable(QDir::toNativeSeparators(file),
                                    QStringLiteral("файл прочитан не весь"));
    return bytes;
}
} // namespace

void SharedPdfs::store(DbConnection& connection, const SqlDialect& dialect, int standardId,
                       const QString& localFile) {
    if (!dialect.keepsPdfContent())
        return;
    const QByteArray bytes = readWhole(localFile);
    const QByteArray hash = sha256Hex(bytes);
    connection.execSql(dialect.storePdfContent(), {standardId, bytes, QString::fromLatin1(hash)});
    const QFileInfo info(localFile);
    m_known.insert(info.absoluteFilePath(), {info.size(), info.lastModified(), hash});
}

bool SharedPdfs::fetch(DbConnection& connection, const SqlDialect& dialect, int standardId,
                       const QString& localFile) {
    if (!dialect.keepsPdfContent())
        return false;
    const QByteArray shared =
        connection.execSqlScalar(dialect.pdfContentHash(), {standardId}).toString().toLatin1();
    if (shared.isEmpty() || localHash(localFile) == shared)
        return false; // none in the catalogue (attached before it kept them), or the same
    // The bytes and their hash in one row: another desktop may attach a new PDF in between.
    const DbRows row = connection.select(dialect.pdfContent(), {standardId});
    if (row.rows == 0)
        return false; // detached meanwhile
    const QByteArray bytes = row.value(0, 0).toByteArray();
    const QByteArray hash = row.value(0, 1).toString().toLatin1();
    // A copy that does not match its hash is not written over a sound one.
    if (sha256Hex(bytes) != hash)
        throw DatabaseError(
            QStringLiteral("PDF ГОСТа в базе данных повреждён: контрольная сумма не совпадает"));
    makeFolderOf(localFile);
    saveFileAtomically(localFile, bytes);
    const QFileInfo info(localFile);
    m_known.insert(info.absoluteFilePath(), {info.size(), info.lastModified(), hash});
    return true;
}

QByteArray SharedPdfs::localHash(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile())
        return {};
    const QString key = info.absoluteFilePath();
    const auto known = m_known.constFind(key);
    if (known != m_known.constEnd() && known->size == info.size() &&
        known->modified == info.lastModified())
        return known->sha256;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {}; // unreadable: renewed from the catalogue like a missing copy
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&in);
    const QByteArray hex = hash.result().toHex();
    m_known.insert(key, {info.size(), info.lastModified(), hex});
    return hex;
}
