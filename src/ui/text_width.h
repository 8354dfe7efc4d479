#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>
#include <vector>

// The grid's font, drawn without kerning and without text shaping: a data table gains nothing
// from either, and then a text is exactly as wide as the sum of its characters' advances.
QFont unshapedFont(QFont font);

// Pixel widths of texts in an unshaped font, as QFontMetrics::horizontalAdvance gives them, from
// cached character advances. Texts with characters that shaping may still touch (combining marks,
// scripts other than Latin, Greek and Cyrillic, surrogate pairs) are measured the slow way.
class TextWidthMeter {
public:
    explicit TextWidthMeter(const QFont& font);
    int width(const QString& text);

private:
    qreal advance(char16_t c);

    QFontMetrics m_metrics;
    QFontMetricsF m_fractional;
    std::vector<qreal> m_advances; // by code unit, below kCachedRange; negative: not measured yet
};
