#include "import/header_names.h"

#include <QStringView>

namespace {
bool blankOrControl(QChar c) {
    return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
}

bool keptInHeader(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

struct HeaderName {
    const char16_t* name;
    BoxColumn column;
};
const HeaderName kHeaderNames[] = {
    {u"номер", BoxColumn::Number},      {u"n", BoxColumn::Number},
    {u"номерящика", BoxColumn::Number}, {u"длина", BoxColumn::Length},
    {u"длинамм", BoxColumn::Length},    {u"l", BoxColumn::Length},
    {u"ширина", BoxColumn::Width},      {u"ширинамм", BoxColumn::Width},
    {u"b", BoxColumn::Width},           {u"высота", BoxColumn::Height},
    {u"высотамм", BoxColumn::Height},   {u"h", BoxColumn::Height},
};
} // namespace

QString trimBlanksAndControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blankOrControl(text[begin]))
        ++begin;
    while (end > begin && blankOrControl(text[end - 1]))
        --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

QString normalizeHeader(const QString& text) {
    // Full case mapping first, so a letter whose lower case is several characters is filtered
    // as those characters; then filtering by code point, so letters beyond the BMP survive.
    const QString lower = trimBlanksAndControls(text).toLower();
    QString out;
    out.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        char32_t c = lower[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            units = 2;
        }
        if (keptInHeader(c))
            out += QStringView(lower).mid(i, units);
        i += units - 1;
    }
    return out;
}

BoxColumn boxColumnForHeader(const QString& header) {
    const QString normalized = normalizeHeader(header);
    for (const HeaderName& h : kHeaderNames)
        if (normalized == QStringView(h.name))
            return h.column;
    return BoxColumn::None;
}
