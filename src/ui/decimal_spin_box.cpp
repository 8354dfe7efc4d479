#include "ui/decimal_spin_box.h"

#include "base/number_format.h"

QString DecimalSpinBox::withLocalePoint(QString text) const {
    const QString point = locale().decimalPoint();
    return point.size() == 1 ? withDecimalPoint(std::move(text), point.front()) : text;
}

QValidator::State DecimalSpinBox::validate(QString& text, int& position) const {
    text = withLocalePoint(text);
    return QDoubleSpinBox::validate(text, position);
}

double DecimalSpinBox::valueFromText(const QString& text) const {
    return QDoubleSpinBox::valueFromText(withLocalePoint(text));
}

QValidator::State WholeSpinBox::validate(QString& text, int& position) const {
    const QString group = locale().groupSeparator();
    if (text.contains(u',') || text.contains(u'.') ||
        (!group.isEmpty() && !group.at(0).isSpace() && text.contains(group)))
        return QValidator::Intermediate;
    return QSpinBox::validate(text, position);
}

void WholeSpinBox::fixup(QString& text) const {
    Q_UNUSED(text);
}
