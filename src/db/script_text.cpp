#include "script_text.h"

QString decodeScriptText(const QByteArray& bytes) {
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    return QString::fromUtf8(bom ? bytes.mid(3) : bytes);
}

QStringList splitScriptLines(const QString& text) {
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

QString trimControl(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

QStringList splitGoBatches(const QString& scriptText) {
    QStringList batches;
    QString batch;
    const auto flush = [&] {
        if (!trimControl(batch).isEmpty())
            batches.append(batch);
        batch.clear();
    };
    for (const QString& line : splitScriptLines(scriptText)) {
        if (trimControl(line).compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            flush();
            continue;
        }
        batch += line;
        batch += QLatin1String("\r\n");
    }
    flush();
    return batches;
}
