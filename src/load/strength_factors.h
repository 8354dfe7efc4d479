#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// A factor that applies from one value to another (days of storage, % of relative humidity, % of
// print coverage). An empty factor is a figure nobody has given yet.
struct FactorBand {
    double from = 0;
    double to = 0;
    std::optional<double> factor;
    QString source;
};

// The editable figures of the stack strength check. Only figures with a cited source ship; the
// user adds the rest in the window (they are stored in data/strength-factors.json).
struct StrengthFactors {
    double mckeeConstant = 5.87; // simplified McKee formula
    QString mckeeSource;
    // Safety factor K by storage time in days, and K when the storage time is not stated.
    std::vector<FactorBand> storage;
    std::optional<double> storageUnstated;
    QString storageUnstatedSource;
    // Deratings that multiply the box's compression strength.
    std::vector<FactorBand> humidity;      // by relative humidity, %
    std::vector<FactorBand> printCoverage; // by print coverage, %
};

StrengthFactors defaultStrengthFactors();

// Why the factors cannot be used (a band whose end lies before its start, a factor that is not
// positive, a missing constant); empty when they can.
QString strengthFactorsError(const StrengthFactors& factors);

// The band that covers `value`: the last band starting at or below it, when the value lies within
// that band or before the start of the next one. Bands are taken in order of their start.
const FactorBand* findBand(const std::vector<FactorBand>& bands, double value);

QByteArray strengthFactorsToJson(const StrengthFactors& factors);
// Throws JsonTypeError naming what is wrong.
StrengthFactors strengthFactorsFromJson(const QByteArray& json);

// data/strength-factors.json under the folder the program writes to (writablePath); the defaults
// when there is no such file.
QString strengthFactorsPath();
StrengthFactors loadStrengthFactors(const QString& path);
// Written whole through AtomicFile: a failed write leaves the previous file as it was.
void saveStrengthFactors(const QString& path, const StrengthFactors& factors);
// A file that does not read as factors (edited by hand, say) is renamed to <name>.bad, an older
// one replaced, so the next save of factors does not write over what the user may still want.
// Returns the new name; empty when it could not be renamed.
QString setAsideStrengthFactors(const QString& path);
