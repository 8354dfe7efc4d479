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

QStringList splitWindowsCommandLine(const QString& text) {
    QStringList args;
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (;;) {
        for (;;) {
            while (i < n && isBlank(text[i]))
                ++i;
            if (i + 1 < n && text[i] == u'"' && text[i + 1] == u'"')
                i += 2;
            else
                break;
        }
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
