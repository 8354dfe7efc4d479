#pragma once

#include <QChar>
#include <QString>
#include <string>

// Number texts. All of them use one rule for values halfway between two whole numbers: away
// from zero (2.5 -> 3, -2.5 -> -3).

// At most 15 significant digits, trailing zeros dropped, no decimal point for whole numbers,
// no exponent for magnitudes from 0.00001 up to 15 integer digits. Appends to `out`.
void appendShortestNumber(std::string& out, double value, char decimalPoint = '.');
// The value that text stands for: the double a reader of appendShortestNumber's text gets.
double shortestNumberValue(double value);

// The same form with the decimal separator of the user's locale (tool command lines, grid cells).
QString formatLocaleNumber(double value);

// Nearest whole number, no separators ("%.0f").
QString formatWholeNumber(double value);
void appendWholeNumber(std::string& out, double value);

// Exactly `decimals` decimals with the locale's decimal separator ("%.4f").
QString formatLocaleFixed(double value, int decimals);

// Parses a number written in the user's locale (decimal separator of the locale, no group
// separators). Returns false when the text is not a finite number.
bool parseLocaleNumber(const QString& text, double& value);
// A number the user typed into a table: the point or the comma as the decimal separator, in any
// locale ("2.5" and "2,5" alike); otherwise as parseLocaleNumber.
bool parseTypedNumber(const QString& text, double& value);
// The text with every point and comma made the given decimal separator (a typed "2.5" or "2,5"
// read in any locale, "٫" ones too).
QString withDecimalPoint(QString text, QChar point);

QChar localeDecimalPoint();

// A message of the core (its numbers written with ".") as the window shows it: every decimal
// point between two digits becomes the locale's separator ("151.75 мм" -> "151,75 мм").
QString withLocaleDecimals(const QString& message);
