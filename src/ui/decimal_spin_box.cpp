#include "ui/decimal_spin_box.h"

QString DecimalSpinBox::withLocalePoint(QString text) const {
    const QString point = locale().decimalPoint();
    return text.replace(point == QLatin1String(",") ? u'.' : u',', point);
}

QValidator::State DecimalSpinBox::validate(QString& text, int& position) const {
    text = withLocalePoint(text);
    return QDoubleSpinBox::validate(text, position);
}

double DecimalSpinBox::valueFromText(const QString& text) const {
    return QDoubleSpinBox::valueFromText(withLocalePoint(text));
}
