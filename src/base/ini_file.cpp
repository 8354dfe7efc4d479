#include "base/ini_file.h"

#include "base/errors.h"
#include "base/program_folder.h"
#include "base/regular_file.h"
#include "base/text_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
// A line that is no UTF-8 is read in the Russian Windows code page: files written by Windows
// tools in the "ANSI" code page, as the Windows profile functions read them there. Lines are
// taken one by one, so a comment of another code page leaves the UTF-8 values as they are.
QString decodeLine(const QByteArray& line) {
    auto utf8 = QStringDecoder(QStringDecoder::Utf8);
    QString text = utf8.decode(line);
    if (!utf8.hasError())
        return text;
    auto ansi = QStringDecoder("windows-1251");
    return ansi.isValid() ? QString(ansi.decode(line)) : QString::fromLatin1(line);
}

QString decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto decoder =
            QStringDecoder(QStringDecoder::Utf16, QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    // Lines end at CR LF, LF or CR; an empty line between a CR and its LF is of no account.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= body.size(); ++i)
        if (i == body.size() || body[i] == '\n' || body[i] == '\r') {
            lines << decodeLine(body.mid(start, i - start));
            start = i + 1;
        }
    return lines.join(u'\n');
}

} // namespace

IniFile IniFile::load(const QString& path, QString* error) {
    QFile file(path);
    if (nothingAt(path))
        return {};
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = FileError::unreadable(QDir::toNativeSeparators(path), reason).message();
        return IniFile{};
    };
    if (QFileInfo(path).isDir())
        return fail(QStringLiteral("это папка, а не файл"));
    if (isSpecialFile(path))
        return fail(QStringLiteral("это не обычный файл"));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return fail(QStringLiteral("файл прочитан не весь"));
    return parse(bytes);
}

IniFile IniFile::parse(const QByteArray& bytes) {
    IniFile ini;
    const QString text = decode(bytes);
    Section* current = nullptr;
    for (const QString& raw : splitLines(text)) {
        const QString line = trimControl(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QString name = trimControl(line.mid(1, close < 0 ? -1 : close - 1));
            ini.m_sections.push_back({name, {}});
            current = &ini.m_sections.back();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq < 0)
            continue;
        QString value = trimControl(line.mid(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        current->entries.push_back({trimControl(line.left(eq)), value.left(MaxValueLength)});
    }
    return ini;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& fallback) const {
    // The first section and the first key of a name win, as with the Windows functions.
    for (const Section& s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const Entry& e : s.entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
        return fallback;
    }
    return fallback;
}
