#include "db/sql_parameters.h"

namespace {
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}
} // namespace

PositionalSql toPositionalSql(const QString& sql) {
    PositionalSql out;
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        auto copyUntil = [&](QStringView close) {
            const qsizetype end = sql.indexOf(close, i + 1);
            const qsizetype stop = end < 0 ? n : end + close.size();
            out.text += QStringView(sql).mid(i, stop - i);
            i = stop;
        };
        if (c == u'\'') {
            copyUntil(u"'");
        } else if (c == u'"') {
            copyUntil(u"\"");
        } else if (c == u'[') {
            copyUntil(u"]");
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            copyUntil(u"\n");
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            copyUntil(u"*/");
        } else if (c == u':' && i + 1 < n && isNameChar(sql[i + 1]) &&
                   (i == 0 || sql[i - 1] != u':')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            out.names.append(sql.mid(i + 1, j - i - 1).toLower());
            out.text += u'?';
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}
