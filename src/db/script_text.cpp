#include "db/script_text.h"

QString decodeScriptText(const QByteArray& bytes) {
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    return QString::fromUtf8(bom ? bytes.mid(3) : bytes);
}

QStringList splitGoBatches(const QString& scriptText) {
    QStringList batches;
    QString batch;
    const auto flush = [&] {
        if (!trimControl(batch).isEmpty())
            batches.append(batch);
        batch.clear();
    };
    for (const QString& line : splitLines(scriptText)) {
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
