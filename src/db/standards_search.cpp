#include "db/standards_search.h"

#include "base/text_rules.h"

#include <QRegularExpression>

namespace {
const QString kCyrillicEr = QStringLiteral("Рр");

// The word ГОСТ or GOST at the start, as a word: followed by nothing or by something not a letter.
qsizetype designationWordLength(const QString& text) {
    for (const QString& word : {QStringLiteral("ГОСТ"), QStringLiteral("GOST")}) {
        if (text.startsWith(word, Qt::CaseInsensitive) &&
            (text.size() == word.size() || !text[word.size()].isLetter()))
            return word.size();
    }
    return 0;
}

// A Latin P or p outside a [set] becomes [PpРр]; inside one, the Cyrillic letters join the set
// just before it closes (written after the P they would break a range such as P-T). Everything
// else keeps its LIKE meaning.
QString widenLatinP(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    bool inSet = false;
    bool setHasP = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'P' || c == u'p') {
            if (inSet)
                setHasP = true;
            out += inSet ? QString(c) : QStringLiteral("[Pp") + kCyrillicEr + u']';
            continue;
        }
        if (!inSet && c == u'[') {
            inSet = true;
            setHasP = false;
            out += c;
            // "]" right after "[" or "[^" is a member, not the end of the set.
            if (i + 1 < text.size() && text[i + 1] == u'^')
                out += text[++i];
            if (i + 1 < text.size() && text[i + 1] == u']')
                out += text[++i];
            continue;
        }
        if (inSet && c == u']') {
            inSet = false;
            // Before a closing hyphen, which is a member: after it, "-Р" would read as a range.
            if (setHasP)
                out.insert(out.endsWith(u'-') ? out.size() - 1 : out.size(), kCyrillicEr);
        }
        out += c;
    }
    return out;
}
} // namespace

StandardsSearch standardsSearch(const QString& typed) {
    StandardsSearch search;
    search.text = trimControl(typed);
    if (const qsizetype word = designationWordLength(search.text))
        search.text = trimControl(search.text.mid(word));
    // "Р52901", as the designation is often written, is the catalogue's "Р 52901" (a wildcard
    // between them would let "Р1" find every Р code with a 1 anywhere in its number or year).
    static const QRegularExpression erThenDigit(QStringLiteral("^[PpРр]\\d"));
    if (erThenDigit.match(search.text).hasMatch())
        search.text.insert(1, u' ');
    search.likePattern = u'%' + widenLatinP(search.text) + u'%';
    return search;
}
