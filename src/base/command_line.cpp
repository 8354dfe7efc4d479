#include "base/command_line.h"

#include <QDir>

namespace {
const QString kSwitch = QStringLiteral("--select-box-json");
const QString kJoined = QStringLiteral("--select-box-json=");

bool isJoinedSwitch(const QString& arg) {
    return arg.size() >= kJoined.size() &&
           QStringView(arg).left(kJoined.size()).compare(kJoined, Qt::CaseInsensitive) == 0;
}

bool isSeparateSwitch(const QString& arg) {
    if (arg.size() != kSwitch.size())
        return false;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        char16_t c = arg[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = c - u'A' + u'a';
        if (c != kSwitch[i].unicode())
            return false;
    }
    return true;
}

// A switch "name" alone, or "name=value": ASCII letters compare without case.
bool switchNamed(const QString& arg, QLatin1StringView name, QString* value = nullptr) {
    if (arg.size() < name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = arg[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = c - u'A' + u'a';
        if (c != char16_t(name[i].unicode()))
            return false;
    }
    if (arg.size() == name.size())
        return true;
    if (arg[name.size()] != u'=')
        return false;
    if (value)
        *value = arg.mid(name.size() + 1);
    return true;
}

const QLatin1StringView kImportSwitch("--import-boxes");
const QLatin1StringView kStandardSwitch("--standard");

bool isBlank(QChar c) {
    return c.unicode() <= 32;
}
} // namespace

bool isPickerCommandLine(const QStringList& arguments) {
    for (const QString& arg : arguments)
        if (isSeparateSwitch(arg) || isJoinedSwitch(arg))
            return true;
    return false;
}

PickerCommandLine parseCommandLine(const QStringList& arguments, const QString& workingDirectory) {
    PickerCommandLine result;
    QString path;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (isJoinedSwitch(arguments[i])) {
            path = arguments[i].mid(kJoined.size());
            break;
        }
        if (isSeparateSwitch(arguments[i]) && i + 1 < arguments.size()) {
            path = arguments[i + 1];
            break;
        }
    }
    if (!path.isEmpty()) {
        result.pickerMode = true;
        result.outputPath = QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(path));
    }
    return result;
}

bool isImportCommandLine(const QStringList& arguments) {
    for (const QString& arg : arguments)
        if (switchNamed(arg, kImportSwitch))
            return true;
    return false;
}

bool runsImportCommand(const QStringList& arguments) {
    return isImportCommandLine(arguments) && !isPickerCommandLine(arguments);
}

ImportCommandLine parseImportCommandLine(const QStringList& arguments,
                                         const QString& workingDirectory) {
    ImportCommandLine result;
    bool haveStandard = false;
    for (const QString& arg : arguments) {
        QString value;
        if (!result.present && switchNamed(arg, kImportSwitch, &value)) {
            result.present = true;
            if (!value.isEmpty())
                result.file = QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(value));
        } else if (!haveStandard && switchNamed(arg, kStandardSwitch, &value)) {
            haveStandard = true;
            result.standardCode = value;
        } else if (result.unexpected.isEmpty()) {
            result.unexpected = arg;
        }
    }
    return result;
}

QStringList splitWindowsCommandLine(const QString& text) {
    QStringList args;
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (;;) {
        while (i < n && isBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        QString arg;
        bool quoted = false;
        while (i < n && (quoted || !isBlank(text[i]))) {
            const QChar c = text[i];
            if (c == u'\\') {
                qsizetype run = 0;
                while (i < n && text[i] == u'\\') {
                    ++run;
                    ++i;
                }
                if (i < n && text[i] == u'"') {
                    arg.append(QString(run / 2, u'\\'));
                    if (run % 2 == 1) {
                        arg.append(u'"');
                        ++i;
                    }
                } else {
                    arg.append(QString(run, u'\\'));
                }
            } else if (c == u'"') {
                if (quoted && i + 1 < n && text[i + 1] == u'"') {
                    arg.append(u'"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.append(c);
                ++i;
            }
        }
        args.append(arg);
    }
    return args;
}
