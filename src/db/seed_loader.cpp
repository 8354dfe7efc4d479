#include "db/seed_loader.h"

#include "base/errors.h"
#include "base/number_format.h"
#include "base/program_folder.h"
#include "base/regular_file.h"
#include "base/startup_log.h"
#include "db/db_query.h"
#include "db/script_text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kSeedJsonName = QStringLiteral("data\\seed.json");

QByteArray readFile(const QString& path, const QString& shownName) {
    requireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::unreadable(shownName, file.errorString());
    // The size is checked on the open file, before anything of it is read.
    if (file.size() > kSeedFileMaxBytes)
        throw FileError(QStringLiteral("Файл %1 слишком велик: %2 МиБ при пределе %3 МиБ")
                            .arg(QDir::toNativeSeparators(path),
                                 QString::number((file.size() + 1024 * 1024 - 1) / (1024 * 1024)),
                                 QString::number(kSeedFileMaxBytes / (1024 * 1024))));
    return file.readAll();
}

// Runs inside the seed's transaction; the caller commits.
int insertSeedSql(DbConnection& connection, const QString& path) {
    const QStringList statements =
        seedSqlStatements(decodeScriptText(readFile(path, QStringLiteral("data\\seed.sql"))));
    for (const QString& statement : statements)
        connection.execSql(statement);
    return static_cast<int>(statements.size());
}

// Parses the whole text as one JSON value. A valid value that is not an object or array
// (which QJsonDocument refuses at the top) is told apart from text that is no JSON at all.
QJsonObject parseSeedRoot(const QByteArray& utf8) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error == QJsonParseError::NoError) {
        if (!doc.isObject())
            throw JsonTypeError(kSeedJsonName + QStringLiteral(": корневое значение не объект"));
        return doc.object();
    }
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + utf8 + "]", &error);
    if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        throw JsonTypeError(kSeedJsonName + QStringLiteral(": корневое значение не объект"));
    throw Exception(QStringLiteral("Не удалось разобрать data\\seed.json"));
}

QJsonArray requireArray(const QJsonValue& v, const QString& what) {
    if (!v.isArray())
        throw JsonTypeError(kSeedJsonName + QStringLiteral(": %1 не массив").arg(what));
    return v.toArray();
}

QJsonObject requireObject(const QJsonValue& v, const QString& what) {
    if (!v.isObject())
        throw JsonTypeError(kSeedJsonName + QStringLiteral(": %1 не объект").arg(what));
    return v.toObject();
}

void insertSeedJson(DbConnection& connection, const SqlDialect& dialect, const QByteArray& bytes);

void insertSeedJsonFile(DbConnection& connection, const SqlDialect& dialect, const QString& path) {
    if (!QFile::exists(path))
        throw Exception(QStringLiteral("Не найден data\\seed.json"));
    insertSeedJson(connection, dialect, readFile(path, kSeedJsonName));
}

// Every standard and box of a seed.json text, inside the caller's transaction.
void insertSeedJson(DbConnection& connection, const SqlDialect& dialect, const QByteArray& bytes) {
    const QString text = decodeScriptText(bytes);
    StartupLog::append(QStringLiteral("JSON прочитан: %1 символов").arg(text.size()));
    const QJsonObject root = parseSeedRoot(text.toUtf8());
    StartupLog::append(QStringLiteral("JSON разобран"));
    const QJsonValue standardsValue = root.value(QLatin1String("standards"));
    if (standardsValue.isUndefined())
        throw Exception(QStringLiteral("В data\\seed.json отсутствует массив standards"));
    const QJsonArray standards = requireArray(standardsValue, QStringLiteral("standards"));
    StartupLog::append(QStringLiteral("Стандартов в JSON: %1").arg(standards.size()));

    DbQuery query(&connection);
    for (qsizetype i = 0; i < standards.size(); ++i) {
        const QJsonObject s = requireObject(standards[i], QStringLiteral("standards[%1]").arg(i));
        query.setSql(dialect.insertStandard());
        query.setParam(QStringLiteral("c"), jsonString(s, QStringLiteral("code")));
        query.setParam(QStringLiteral("t"), jsonString(s, QStringLiteral("title")));
        query.setParam(QStringLiteral("cat"), jsonString(s, QStringLiteral("category")));
        query.setParam(QStringLiteral("d"), jsonBoolean(s, QStringLiteral("is_dimensional")));
        query.setParam(QStringLiteral("st"), jsonString(s, QStringLiteral("status")));
        query.setParam(QStringLiteral("sk"), jsonString(s, QStringLiteral("source_kind")));
        query.setParam(QStringLiteral("url"), jsonString(s, QStringLiteral("source_url")));
        query.setParam(QStringLiteral("pdf"), jsonString(s, QStringLiteral("pdf_path")));
        query.setParam(QStringLiteral("n"), jsonString(s, QStringLiteral("notes")));
        query.execSql();
        const int id =
            connection
                .execSqlScalar(dialect.standardIdByCode(), {jsonString(s, QStringLiteral("code"))})
                .toInt();

        const QJsonValue boxesValue = s.value(QLatin1String("boxes"));
        if (boxesValue.isUndefined())
            continue;
        const QJsonArray boxes =
            requireArray(boxesValue, QStringLiteral("boxes of standards[%1]").arg(i));
        for (qsizetype j = 0; j < boxes.size(); ++j) {
            const QJsonObject b =
                requireObject(boxes[j], QStringLiteral("standards[%1].boxes[%2]").arg(i).arg(j));
            query.setSql(dialect.insertBox());
            query.setParam(QStringLiteral("sid"), id);
            query.setParam(QStringLiteral("num"), jsonString(b, QStringLiteral("number")));
            query.setParam(QStringLiteral("l"), jsonFloat(b, QStringLiteral("length")));
            query.setParam(QStringLiteral("b"), jsonFloat(b, QStringLiteral("width")));
            query.setParam(QStringLiteral("h"), jsonFloat(b, QStringLiteral("height")));
            query.setParam(QStringLiteral("v"), jsonFloat(b, QStringLiteral("volume")));
            query.setParam(QStringLiteral("a"), jsonFloat(b, QStringLiteral("standard_area")));
            query.setParam(QStringLiteral("m"), jsonFloat(b, QStringLiteral("max_weight")));
            query.setParam(QStringLiteral("g"), jsonString(b, QStringLiteral("board_grade")));
            query.setParam(QStringLiteral("n"), jsonString(b, QStringLiteral("notes")));
            query.execSql();
        }
    }
}

} // namespace

QStringList seedSqlStatements(const QString& text) {
    QStringList statements;
    for (const QString& line : splitLines(text)) {
        const QString trimmed = trimControl(line);
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1String("--")))
            statements << line;
    }
    return statements;
}

void loadSeedJsonBytes(DbConnection& connection, const SqlDialect& dialect,
                       const QByteArray& bytes) {
    DbTransaction transaction(connection);
    insertSeedJson(connection, dialect, bytes);
    transaction.commit();
}

QString jsonString(const QJsonObject& object, const QString& name, const QString& fallback) {
    const QJsonValue v = object.value(name);
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return formatLocaleNumber(v.toDouble());
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
    case QJsonValue::Array:
        return {};
    default:
        return fallback;
    }
}

double jsonFloat(const QJsonObject& object, const QString& name, double fallback) {
    QString text = jsonString(object, name);
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0)
        text[dot] = localeDecimalPoint();
    double value = 0;
    return parseLocaleNumber(text, value) ? value : fallback;
}

bool jsonBoolean(const QJsonObject& object, const QString& name) {
    return jsonString(object, name).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void ensureSeedData(DbConnection& connection, const SqlDialect& dialect) {
    StartupLog::append(QStringLiteral("Проверка начальных данных"));
    if (connection.execSqlScalar(dialect.countStandards()).toInt() > 0)
        return;
    // Two programs may start on the empty catalogue at the same moment: the check is made again
    // inside the transaction that seeds, which no other program can enter meanwhile.
    DbTransaction transaction(connection);
    dialect.lockForSeed(connection);
    if (connection.execSqlScalar(dialect.countStandards()).toInt() > 0)
        return;
    const QString seedSql = resourcePath(QStringLiteral("data/seed.sql"));
    if (QFile::exists(seedSql)) {
        const int count = insertSeedSql(connection, seedSql);
        transaction.commit();
        StartupLog::append(QStringLiteral("SQL-загрузка выполнена: %1 команд").arg(count));
        return;
    }
    insertSeedJsonFile(connection, dialect, resourcePath(QStringLiteral("data/seed.json")));
    transaction.commit();
}
