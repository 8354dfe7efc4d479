#include "ui/text_width.h"

#include <cmath>

namespace {
constexpr char16_t kCachedRange = 0x0530; // Latin, Greek, Cyrillic

bool simple(char16_t c) {
    if (c >= 0x0300 && c < 0x0370) // combining diacritical marks
        return false;
    if (c >= 0x0483 && c < 0x048A) // Cyrillic combining marks
        return false;
    return c >= 0x20 && c < kCachedRange;
}
} // namespace

QFont unshapedFont(QFont font) {
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

TextWidthMeter::TextWidthMeter(const QFont& font)
    : m_metrics(font), m_fractional(font), m_advances(kCachedRange, -1) {}

qreal TextWidthMeter::advance(char16_t c) {
    qreal& a = m_advances[c];
    if (a < 0)
        a = m_fractional.horizontalAdvance(QChar(c));
    return a;
}

int TextWidthMeter::width(const QString& text) {
    qreal sum = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!simple(c))
            return m_metrics.horizontalAdvance(text);
        sum += advance(c);
    }
    return static_cast<int>(std::floor(sum + 0.5));
}
