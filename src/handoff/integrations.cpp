#include "handoff/integrations.h"

#include "base/errors.h"
#include "base/ini_file.h"
#include "base/number_format.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace {
QString environment(const char* name) {
    return qEnvironmentVariable(name);
}

void rejectInvalidPath(const QString& part) {
    if (part.contains(QChar(u'\0')))
        throw FileError(QStringLiteral("Недопустимые символы в пути: %1").arg(part));
}
} // namespace

const QStringList& integrationKeys() {
    static const QStringList keys{QStringLiteral("Tiverno"), QStringLiteral("Brunsel"),
                                  QStringLiteral("Quellow"), QStringLiteral("Dremmit"),
                                  QStringLiteral("Haskelin")};
    return keys;
}

QString defaultToolArguments() {
    return QStringLiteral(R"(--box-json="{json}" --length={length} --width={width} )"
                          R"(--height={height} --gost="{gost}" --number="{number}")");
}

QString expandPathVariables(const QString& text) {
    QString result = text;
    result.replace(QStringLiteral("%LOCALAPPDATA%"), environment("LOCALAPPDATA"),
                   Qt::CaseInsensitive);
    result.replace(QStringLiteral("%USERPROFILE%"), environment("USERPROFILE"),
                   Qt::CaseInsensitive);
    return result;
}

QString joinPathParts(const QString& first, const QString& second) {
    rejectInvalidPath(first);
    rejectInvalidPath(second);
    if (first.isEmpty() || QDir::isAbsolutePath(second))
        return second;
    if (first.endsWith(u'/') || first.endsWith(QDir::separator()))
        return first + second;
    return first + u'/' + second;
}

QVector<TIntegration> loadIntegrationSettings(const QString& iniPath, QString* error) {
    return loadIntegrationSettings(IniFile::load(iniPath, error));
}

QVector<TIntegration> loadIntegrationSettings(const IniFile& ini) {
    QVector<TIntegration> result;
    for (const QString& key : integrationKeys()) {
        TIntegration t;
        t.Key = key;
        t.Caption = ini.readString(key, QStringLiteral("Caption"), key);
        if (key.compare(QLatin1String("Brunsel"), Qt::CaseInsensitive) == 0)
            t.Caption = QStringLiteral("Предельная нагрузка");
        t.Executable = expandPathVariables(ini.readString(key, QStringLiteral("Path"), QString()));
        if (key.compare(QLatin1String("Quellow"), Qt::CaseInsensitive) == 0) {
            const QString local = environment("LOCALAPPDATA");
            if (!local.isEmpty()) {
                const QString installed =
                    joinPathParts(local, QStringLiteral("Programs/QuellowPro/Quellow-pro.exe"));
                if (toolExecutableExists(installed))
                    t.Executable = installed;
            }
        }
        t.Arguments = ini.readString(key, QStringLiteral("Arguments"), defaultToolArguments());
        result.push_back(t);
    }
    return result;
}

QString escapeQuotedArgument(const QString& value) {
    QString out;
    out.reserve(value.size() + 8);
    qsizetype backslashes = 0;
    for (const QChar c : value) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            out += QString(backslashes * 2 + 1, u'\\');
            out += c;
        } else {
            out += QString(backslashes, u'\\');
            out += c;
        }
        backslashes = 0;
    }
    out += QString(backslashes * 2, u'\\');
    return out;
}

QString buildToolParameters(const QString& argumentsTemplate, const ToolValues& v) {
    QString text = argumentsTemplate;
    text.replace(QLatin1String("{json}"), escapeQuotedArgument(v.jsonPath));
    text.replace(QLatin1String("{length}"), formatLocaleNumber(v.length));
    text.replace(QLatin1String("{width}"), formatLocaleNumber(v.width));
    text.replace(QLatin1String("{height}"), formatLocaleNumber(v.height));
    text.replace(QLatin1String("{gost}"), escapeQuotedArgument(v.gost));
    text.replace(QLatin1String("{number}"), escapeQuotedArgument(v.number));
    return text;
}

bool toolExecutableExists(const QString& executable) {
    return !executable.isEmpty() && QFileInfo(executable).isFile();
}
