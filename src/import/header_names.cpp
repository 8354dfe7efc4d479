#include "import/header_names.h"

#include "base/text_rules.h"

#include <QStringView>

namespace {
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
    {u"номер", BoxColumn::Number},
    {u"n", BoxColumn::Number},
    {u"номерящика", BoxColumn::Number},
    {u"длина", BoxColumn::Length},
    {u"длинамм", BoxColumn::Length},
    {u"l", BoxColumn::Length},
    {u"ширина", BoxColumn::Width},
    {u"ширинамм", BoxColumn::Width},
    {u"b", BoxColumn::Width},
    {u"высота", BoxColumn::Height},
    {u"высотамм", BoxColumn::Height},
    {u"h", BoxColumn::Height},
    // The letters with their unit, as the README lists them: "L, мм", "B, мм", "H, мм".
    {u"lмм", BoxColumn::Length},
    {u"bмм", BoxColumn::Width},
    {u"hмм", BoxColumn::Height},
    // B and H typed on the Russian keyboard look the same and are the Cyrillic В and Н.
    {u"в", BoxColumn::Width},
    {u"вмм", BoxColumn::Width},
    {u"н", BoxColumn::Height},
    {u"нмм", BoxColumn::Height},
};
} // namespace

QString normalizeHeader(const QString& text) {
    // Full case mapping first, so a letter whose lower case is several characters is filtered
    // as those characters; then filtering by code point, so letters beyond the BMP survive.
    const QString lower = trimControl(text).toLower();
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
