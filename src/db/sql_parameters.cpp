#include "db/sql_parameters.h"

namespace {
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Copies `sql` to `out`, leaving text inside quotes, comments and (when `brackets`) [brackets]
// alone; at every other character `plain(i)` appends what stands for it and returns the index
// after it.
template <typename Plain>
void scanSql(const QString& sql, bool brackets, QString& out, Plain plain) {
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        auto copyUntil = [&](QStringView close) {
            const qsizetype end = sql.indexOf(close, i + 1);
            const qsizetype stop = end < 0 ? n : end + close.size();
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        };
        if (c == u'\'')
            copyUntil(u"'");
        else if (c == u'"')
            copyUntil(u"\"");
        else if (brackets && c == u'[')
            copyUntil(u"]");
        else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-')
            copyUntil(u"\n");
        else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*')
            copyUntil(u"*/");
        else
            i = plain(i);
    }
}
} // namespace

PositionalSql toPositionalSql(const QString& sql) {
    PositionalSql out;
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    scanSql(sql, true, out.text, [&](qsizetype i) {
        if (sql[i] == u':' && i + 1 < n && isNameChar(sql[i + 1]) &&
            (i == 0 || sql[i - 1] != u':')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            out.names.append(sql.mid(i + 1, j - i - 1).toLower());
            out.text += u'?';
            return j;
        }
        out.text += sql[i];
        return i + 1;
    });
    return out;
}

QString numberedMarkers(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    scanSql(sql, false, out, [&](qsizetype i) {
        if (sql[i] == u'?')
            out += u'$' + QString::number(++number);
        else
            out += sql[i];
        return i + 1;
    });
    return out;
}
