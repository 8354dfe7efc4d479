#include "load/stack_strength.h"

#include "base/number_format.h"
#include "base/text_rules.h"
#include "box/blank_geometry.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {
bool finitePositive(double v) {
    return std::isfinite(v) && v > 0;
}
} // namespace

double mckeeBctN(double ect, double thickness, double length, double width, double constant) {
    const double perimeter = 2 * (length + width);
    return constant * ect * std::sqrt(thickness * perimeter);
}

QString strengthInputError(const StrengthInput& in) {
    if (!finitePositive(in.outerLengthMm) || !finitePositive(in.outerWidthMm) ||
        !finitePositive(in.outerHeightMm))
        return QStringLiteral("размеры ящика должны быть больше нуля");
    if (std::max({in.outerLengthMm, in.outerWidthMm, in.outerHeightMm}) > kMaxBoxSideMm)
        return QStringLiteral("размеры ящика больше 100 000 мм: такой ящик не ставят в штабель");
    if (!std::isfinite(in.massKg) || in.massKg < 0)
        return QStringLiteral("масса ящика не может быть отрицательной");
    if (in.massKg > kMaxBoxMassKg)
        return QStringLiteral("масса ящика — не больше 100 000 кг");
    if (!in.boxesAbove && !finitePositive(in.stackHeightMm))
        return QStringLiteral("высота штабеля должна быть больше нуля");
    // A stack taller than this is no warehouse's, and its box count would not fit an int.
    if (!in.boxesAbove && in.stackHeightMm > kMaxStackHeightMm)
        return QStringLiteral("высота штабеля — не больше 100 000 мм");
    if (!in.boxesAbove && in.stackHeightMm / in.outerHeightMm > kMaxStackBoxes)
        return QStringLiteral("в штабель вошло бы больше 1 000 000 ящиков: проверьте высоту ящика");
    if (in.boxesAbove && *in.boxesAbove < 0)
        return QStringLiteral("число ящиков сверху не может быть отрицательным");
    if (in.storageDays && *in.storageDays < 0)
        return QStringLiteral("срок хранения не может быть отрицательным");
    if (in.humidityPercent && !(*in.humidityPercent >= 0 && *in.humidityPercent <= 100))
        return QStringLiteral("влажность — от 0 до 100 %");
    if (in.printCoveragePercent &&
        !(*in.printCoveragePercent >= 0 && *in.printCoveragePercent <= 100))
        return QStringLiteral("запечатка — от 0 до 100 %");
    if (in.thicknessMm && !finitePositive(*in.thicknessMm))
        return QStringLiteral("толщина картона должна быть больше нуля");
    if (in.ectKnPerM && !(std::isfinite(*in.ectKnPerM) && *in.ectKnPerM >= 0))
        return QStringLiteral("ECT не может быть отрицательным");
    return {};
}

StrengthResult checkStackStrength(const StrengthInput& in, const StrengthFactors& f) {
    StrengthResult r;
    // A stack of whole boxes: 4 659 mm of 310.6 mm boxes is 15 of them, though the quotient
    // comes out a hair below 15 in binary.
    r.boxesAbove = in.boxesAbove
                       ? *in.boxesAbove
                       : qMax(0, int(std::floor(in.stackHeightMm / in.outerHeightMm + 1e-9)) - 1);
    r.loadN = in.massKg * kStandardGravity * r.boxesAbove;

    const QString grade = trimControl(in.grade);
    // A grade the table lacks (written otherwise, "T23" in Latin letters) needs a row there,
    // not a figure in a row the user would look for in vain.
    if (!in.ectKnPerM)
        r.missing.push_back(
            {QStringLiteral("ect"),
             grade.isEmpty() ? QStringLiteral("марка картона ящика")
             : !in.gradeListed
                 ? QStringLiteral("строка марки %1 в таблице «Марки картона»").arg(grade)
                 : QStringLiteral("ECT марки %1").arg(grade)});
    if (!in.thicknessMm)
        r.missing.push_back({QStringLiteral("thickness"), QStringLiteral("толщина картона")});
    if (in.ectKnPerM && in.thicknessMm)
        r.bctN = mckeeBctN(*in.ectKnPerM, *in.thicknessMm, in.outerLengthMm, in.outerWidthMm,
                           f.mckeeConstant);

    if (in.storageDays) {
        if (const FactorBand* band = findBand(f.storage, *in.storageDays); band && band->factor)
            r.safetyFactor = band->factor;
        else
            r.missing.push_back(
                {QStringLiteral("safetyFactor"),
                 QStringLiteral("коэффициент запаса K для хранения %1 сут").arg(*in.storageDays)});
    } else if (f.storageUnstated) {
        r.safetyFactor = f.storageUnstated;
    } else {
        r.missing.push_back({QStringLiteral("safetyFactor"),
                             QStringLiteral("коэффициент запаса K без срока хранения")});
    }

    r.humidityFactor = 1.0;
    if (in.humidityPercent) {
        const FactorBand* band = findBand(f.humidity, *in.humidityPercent);
        r.humidityFactor = band ? band->factor : std::nullopt;
        if (!r.humidityFactor)
            r.missing.push_back({QStringLiteral("humidityFactor"),
                                 QStringLiteral("коэффициент для влажности %1 %"),
                                 in.humidityPercent});
    }
    r.printFactor = 1.0;
    if (in.printCoveragePercent && *in.printCoveragePercent > 0) {
        const FactorBand* band = findBand(f.printCoverage, *in.printCoveragePercent);
        r.printFactor = band ? band->factor : std::nullopt;
        if (!r.printFactor)
            r.missing.push_back({QStringLiteral("printFactor"),
                                 QStringLiteral("коэффициент для запечатки %1 %"),
                                 in.printCoveragePercent});
    }

    if (r.bctN && r.humidityFactor && r.printFactor)
        r.effectiveBctN = *r.bctN * *r.humidityFactor * *r.printFactor;
    if (r.safetyFactor)
        r.requiredN = r.loadN * *r.safetyFactor;
    if (!r.effectiveBctN || !r.requiredN)
        return r;

    r.pass = *r.effectiveBctN >= *r.requiredN;
    if (*r.requiredN > 0)
        r.marginPercent = (*r.effectiveBctN - *r.requiredN) / *r.requiredN * 100;
    // With no mass nothing limits the stack; otherwise the most boxes the bottom one carries.
    const double perBox = in.massKg * kStandardGravity * *r.safetyFactor;
    if (perBox > 0) {
        const double most = std::floor(*r.effectiveBctN / perBox);
        r.maxStackBoxes = most + 1;
        r.maxStackHeightMm = (most + 1) * in.outerHeightMm;
    }
    if (r.boxesAbove > 0)
        r.maxMassKg = *r.effectiveBctN / (kStandardGravity * r.boxesAbove * *r.safetyFactor);
    return r;
}

QString missingText(const std::vector<MissingFigure>& missing, QChar decimalPoint) {
    QStringList parts;
    for (const MissingFigure& m : missing) {
        if (!m.figure) {
            parts << m.text;
            continue;
        }
        std::string number;
        appendShortestNumber(number, *m.figure, char(decimalPoint.toLatin1()));
        parts << m.text.arg(QString::fromStdString(number));
    }
    return parts.join(QStringLiteral("; "));
}
