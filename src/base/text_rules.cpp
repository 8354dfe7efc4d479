#include "base/text_rules.h"

namespace {
bool blankOrControl(QChar c) {
    return c.unicode() <= 32 || c.isSpace() || c.category() == QChar::Other_Control;
}
} // namespace

QString trimControl(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && blankOrControl(text[b]))
        ++b;
    while (e > b && blankOrControl(text[e - 1]))
        --e;
    return b == 0 && e == text.size() ? text : text.mid(b, e - b);
}

QString safeFileName(const QString& name) {
    QString safe = name;
    for (QChar& c : safe) {
        if (c.unicode() < 0x20)
            c = u' ';
        else if (QStringLiteral("<>:\"/\\|?*").contains(c))
            c = u'_';
    }
    return safe;
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString tabSeparatedLine(const QStringList& cells) {
    QStringList clean;
    clean.reserve(cells.size());
    for (QString cell : cells) {
        for (QChar& c : cell)
            if (c == u'\t' || c == u'\n' || c == u'\r')
                c = u' ';
        clean << cell;
    }
    return clean.join(u'\t');
}
