#include "base/number_format.h"

#include "base/text_rules.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
double roundHalfAway(double v) {
    const double r = std::round(v);
    return r == 0 ? 0.0 : r; // no "-0"
}
} // namespace

QChar localeDecimalPoint() {
    const QString dp = QLocale().decimalPoint();
    return dp.isEmpty() ? QChar(u'.') : dp.front();
}

QString withLocaleDecimals(const QString& message) {
    const QChar point = localeDecimalPoint();
    if (point == u'.')
        return message;
    QString text = message;
    for (qsizetype i = 1; i + 1 < text.size(); ++i)
        if (text[i] == u'.' && text[i - 1].isDigit() && text[i + 1].isDigit())
            text[i] = point;
    return text;
}

void appendShortestNumber(std::string& out, double value, char decimalPoint) {
    if (!std::isfinite(value)) {
        out += '0'; // the document must stay valid JSON; sizes are never infinite in practice
        return;
    }
    if (value == 0) {
        out += '0';
        return;
    }
    // 15 significant digits, correctly rounded, as d.dddddddddddddde±x. Next to the largest
    // double that rounding goes past it, and readers refuse the number; those are cut instead.
    constexpr double kLargest15Digits = 1.79769313486231e308;
    if (std::fabs(value) > kLargest15Digits)
        value = std::copysign(kLargest15Digits, value);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[16];
    int n = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[n++] = *p;
    const int exponent = std::atoi(p + 1);
    while (n > 1 && digits[n - 1] == '0')
        --n;
    if (negative)
        out += '-';
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += '0';
            out += decimalPoint;
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out.append(digits, static_cast<size_t>(n));
        } else {
            const int intDigits = exponent + 1;
            for (int i = 0; i < intDigits; ++i)
                out += i < n ? digits[i] : '0';
            if (n > intDigits) {
                out += decimalPoint;
                out.append(digits + intDigits, static_cast<size_t>(n - intDigits));
            }
        }
        return;
    }
    // Outside that range: mantissa and exponent, still a valid JSON number.
    out += digits[0];
    if (n > 1) {
        out += decimalPoint;
        out.append(digits + 1, static_cast<size_t>(n - 1));
    }
    out += 'E';
    out += std::to_string(exponent);
}

double shortestNumberValue(double value) {
    if (!std::isfinite(value))
        return value;
    std::string text;
    appendShortestNumber(text, value);
    double parsed = 0;
    std::from_chars(text.data(), text.data() + text.size(), parsed);
    return parsed;
}

QString formatLocaleNumber(double value) {
    std::string s;
    const QChar dp = localeDecimalPoint();
    appendShortestNumber(s, value, dp.unicode() < 128 ? static_cast<char>(dp.unicode()) : '.');
    QString text = QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    if (dp.unicode() >= 128)
        text.replace(u'.', dp);
    return text;
}

void appendWholeNumber(std::string& out, double value) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", roundHalfAway(value));
    out += buf;
}

QString formatWholeNumber(double value) {
    std::string s;
    appendWholeNumber(s, value);
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString formatLocaleFixed(double value, int decimals) {
    // printf rounds a half to even (6.25 -> "6.2"); the rule here is away from zero, as for the
    // whole numbers, so the window says 6,3 where the document says 6.25.
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    if (std::isfinite(scaled) && std::abs(scaled) < 1e15)
        value = std::round(scaled) / scale;
    // Written without the C library's locale, whose separator may differ from Qt's (or be a
    // character of several bytes), then given the window's separator.
    char buf[400];
    const auto written =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    QString text = QString::fromLatin1(buf, written.ec == std::errc() ? written.ptr - buf : 0);
    text.replace(u'.', localeDecimalPoint());
    return text;
}

QString withDecimalPoint(QString text, QChar point) {
    for (QChar& c : text)
        if ((c == u'.' || c == u',') && c != point)
            c = point;
    return text;
}

bool parseTypedNumber(const QString& text, double& value) {
    return parseLocaleNumber(withDecimalPoint(text, localeDecimalPoint()), value);
}

bool parseLocaleNumber(const QString& text, double& value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(trimControl(text), &ok);
    // QLocale reads "inf" and "nan" too; no figure the program takes is either.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}
