#include "load/strength_factors.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/number_format.h"
#include "base/program_folder.h"
#include "base/regular_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {
const QString kMckeeSource =
    QStringLiteral("Упрощённая формула Мак-Ки, k = 5,87 (Westpak, «Box Compression Test (BCT) "
                   "Strength», westpak.com/resources/calculator/box-compression-test)");

QJsonValue optionalValue(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonArray bandsToJson(const std::vector<FactorBand>& bands) {
    QJsonArray array;
    for (const FactorBand& b : bands)
        array.append(QJsonObject{{QStringLiteral("from"), b.from},
                                 {QStringLiteral("to"), b.to},
                                 {QStringLiteral("factor"), optionalValue(b.factor)},
                                 {QStringLiteral("source"), b.source}});
    return array;
}

[[noreturn]] void badJson(const QString& what) {
    throw JsonTypeError(QStringLiteral("Файл коэффициентов прочности: ") + what);
}

double requiredNumber(const QJsonObject& o, const QString& name) {
    const QJsonValue v = o.value(name);
    if (!v.isDouble())
        badJson(QStringLiteral("«%1» должно быть числом").arg(name));
    return v.toDouble();
}

std::optional<double> optionalNumber(const QJsonObject& o, const QString& name) {
    const QJsonValue v = o.value(name);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        badJson(QStringLiteral("«%1» должно быть числом или null").arg(name));
    return v.toDouble();
}

std::vector<FactorBand> bandsFromJson(const QJsonObject& root, const QString& name) {
    const QJsonValue v = root.value(name);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        badJson(QStringLiteral("«%1» должно быть списком").arg(name));
    std::vector<FactorBand> bands;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isObject())
            badJson(QStringLiteral("элементы «%1» должны быть объектами").arg(name));
        const QJsonObject o = item.toObject();
        FactorBand b;
        b.from = requiredNumber(o, QStringLiteral("from"));
        b.to = requiredNumber(o, QStringLiteral("to"));
        b.factor = optionalNumber(o, QStringLiteral("factor"));
        b.source = o.value(QStringLiteral("source")).toString();
        bands.push_back(b);
    }
    return bands;
}

std::vector<const FactorBand*> sortedByStart(const std::vector<FactorBand>& bands) {
    std::vector<const FactorBand*> sorted;
    for (const FactorBand& b : bands)
        sorted.push_back(&b);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FactorBand* a, const FactorBand* b) { return a->from < b->from; });
    return sorted;
}

QString bandsError(const std::vector<FactorBand>& bands, const QString& what) {
    for (const FactorBand& b : bands) {
        // The band is named, so the user finds the row among several.
        const QString band =
            QStringLiteral("%1–%2").arg(formatLocaleNumber(b.from), formatLocaleNumber(b.to));
        if (!std::isfinite(b.from) || !std::isfinite(b.to) || b.to < b.from)
            return QStringLiteral("%1: конец диапазона %2 раньше его начала").arg(what, band);
        if (b.factor && !(*b.factor > 0 && std::isfinite(*b.factor)))
            return QStringLiteral("%1: коэффициент диапазона %2 должен быть больше нуля")
                .arg(what, band);
    }
    // Two bands for one value would leave it to their order which factor applies; a shared end
    // (0–45, 45–60) is no overlap.
    const std::vector<const FactorBand*> sorted = sortedByStart(bands);
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i]->from < sorted[i - 1]->to)
            return QStringLiteral("%1: диапазоны %2–%3 и %4–%5 пересекаются")
                .arg(what, formatLocaleNumber(sorted[i - 1]->from),
                     formatLocaleNumber(sorted[i - 1]->to), formatLocaleNumber(sorted[i]->from),
                     formatLocaleNumber(sorted[i]->to));
    return {};
}
} // namespace

StrengthFactors defaultStrengthFactors() {
    StrengthFactors f;
    f.mckeeConstant = 5.87;
    f.mckeeSource = kMckeeSource;
    return f;
}

QString strengthFactorsError(const StrengthFactors& f) {
    if (!(f.mckeeConstant > 0 && std::isfinite(f.mckeeConstant)))
        return QStringLiteral("постоянная формулы Мак-Ки должна быть больше нуля");
    if (f.storageUnstated && !(*f.storageUnstated > 0 && std::isfinite(*f.storageUnstated)))
        return QStringLiteral("коэффициент запаса без срока хранения должен быть больше нуля");
    for (const auto& [bands, what] : {std::pair{&f.storage, QStringLiteral("срок хранения")},
                                      std::pair{&f.humidity, QStringLiteral("влажность")},
                                      std::pair{&f.printCoverage, QStringLiteral("запечатка")}}) {
        const QString error = bandsError(*bands, what);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

const FactorBand* findBand(const std::vector<FactorBand>& bands, double value) {
    const std::vector<const FactorBand*> sorted = sortedByStart(bands);
    for (std::size_t i = sorted.size(); i-- > 0;) {
        if (sorted[i]->from > value)
            continue;
        const bool inside = value <= sorted[i]->to;
        // Bands written in whole units (0–30, 31–100 days; 0–45, 46–60 %) leave the values
        // between them (30.5, 45.5) to the earlier band. A wider gap is a figure nobody gave:
        // the check names it as missing rather than take a neighbour's.
        const bool joined = i + 1 < sorted.size() && value < sorted[i + 1]->from &&
                            sorted[i + 1]->from - sorted[i]->to <= 1;
        return inside || joined ? sorted[i] : nullptr;
    }
    return nullptr;
}

QByteArray strengthFactorsToJson(const StrengthFactors& f) {
    const QJsonObject root{
        {QStringLiteral("mckeeConstant"), f.mckeeConstant},
        {QStringLiteral("mckeeSource"), f.mckeeSource},
        {QStringLiteral("storageDays"), bandsToJson(f.storage)},
        {QStringLiteral("storageUnstated"), optionalValue(f.storageUnstated)},
        {QStringLiteral("storageUnstatedSource"), f.storageUnstatedSource},
        {QStringLiteral("humidityPercent"), bandsToJson(f.humidity)},
        {QStringLiteral("printCoveragePercent"), bandsToJson(f.printCoverage)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

StrengthFactors strengthFactorsFromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        badJson(QStringLiteral("это не объект JSON"));
    const QJsonObject root = doc.object();
    StrengthFactors f = defaultStrengthFactors();
    if (root.contains(QStringLiteral("mckeeConstant")))
        f.mckeeConstant = requiredNumber(root, QStringLiteral("mckeeConstant"));
    if (root.contains(QStringLiteral("mckeeSource")))
        f.mckeeSource = root.value(QStringLiteral("mckeeSource")).toString();
    f.storage = bandsFromJson(root, QStringLiteral("storageDays"));
    f.storageUnstated = optionalNumber(root, QStringLiteral("storageUnstated"));
    f.storageUnstatedSource = root.value(QStringLiteral("storageUnstatedSource")).toString();
    f.humidity = bandsFromJson(root, QStringLiteral("humidityPercent"));
    f.printCoverage = bandsFromJson(root, QStringLiteral("printCoveragePercent"));
    const QString invalid = strengthFactorsError(f);
    if (!invalid.isEmpty())
        badJson(invalid);
    return f;
}

QString strengthFactorsPath() {
    return writablePath(QStringLiteral("data/strength-factors.json"));
}

StrengthFactors loadStrengthFactors(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return defaultStrengthFactors();
    requireRegularFile(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::unreadable(path, file.errorString());
    return strengthFactorsFromJson(file.readAll());
}

QString setAsideStrengthFactors(const QString& path) {
    const QString aside = path + QStringLiteral(".bad");
    QFile::remove(aside);
    return QFile::rename(path, aside) ? aside : QString();
}

void saveStrengthFactors(const QString& path, const StrengthFactors& f) {
    const QString invalid = strengthFactorsError(f);
    if (!invalid.isEmpty())
        throw Exception(QStringLiteral("Коэффициенты не сохранены: ") + invalid);
    makeFolderOf(path);
    saveFileAtomically(path, strengthFactorsToJson(f));
}
