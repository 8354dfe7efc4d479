#include "box/box_blank.h"

#include "base/number_format.h"

QString blankLabelText(const SelectedBox& box) {
    const BoxBlank b = computeBlank(box.length, box.width, box.height);
    return QStringLiteral("Ящик №%1: %2 × %3 × %4 мм   •   заготовка %5 × %6 мм")
        .arg(box.number, formatWholeNumber(box.length), formatWholeNumber(box.width),
             formatWholeNumber(box.height), formatWholeNumber(b.lengthMm),
             formatWholeNumber(b.widthMm));
}

QString areaLabelText(const SelectedBox& box) {
    const BoxBlank b = computeBlank(box.length, box.width, box.height);
    return QStringLiteral("Площадь FEFCO 0201: %1 м²   |   [2 × (L + B) + 40] × (H + B)")
        .arg(formatLocaleFixed(b.areaM2, 4));
}
