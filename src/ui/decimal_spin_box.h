#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

// A number box that takes the decimal comma as well as the point, whatever the system's
// language: a Russian user types "2,5", and the C locale would otherwise read the comma as a
// thousands separator and take 25. Thousands separators are never shown, so none is typed.
class DecimalSpinBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString& text, int& position) const override;
    double valueFromText(const QString& text) const override;

private:
    QString withLocalePoint(QString text) const;
};

// A box of whole numbers (days, counts) that takes no separator: the C locale would read "1,5" as
// 15. A typed comma or point leaves the text unfinished, so leaving the box keeps the whole
// number typed before it.
class WholeSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

    QValidator::State validate(QString& text, int& position) const override;
    // Qt's own repair drops the locale's thousands separator ("1,5" → 15 in English): here the
    // text stays unfinished, and leaving the box keeps the whole number before it.
    void fixup(QString& text) const override;
};
