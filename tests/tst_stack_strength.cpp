#include "base/errors.h"
#include "load/load_snapshot.h"
#include "load/stack_strength.h"
#include "test_support.h"

#include <QFile>
#include <QTest>

namespace {
// Factors as a user might enter them; the figures here are the test's, not shipped defaults.
StrengthFactors userFactors() {
    StrengthFactors f = defaultStrengthFactors();
    f.storage = {{0, 30, 1.6, "test"}, {31, 100, 1.65, "test"}};
    f.storageUnstated = 1.85;
    f.humidity = {{0, 45, 1.1, "test"}, {46, 85, 1.0, "test"}, {86, 100, 0.5, "test"}};
    f.printCoverage = {{1, 50, 0.9, "test"}};
    return f;
}

// Т15 (ECT 4.0 kN/m), B board taken as 3 mm, outer 400 × 300 × 250, 10 kg, 2 500 mm stack.
StrengthInput workedExample() {
    StrengthInput in;
    in.grade = QStringLiteral("Т15");
    in.ectKnPerM = 4.0;
    in.thicknessMm = 3.0;
    in.outerLengthMm = 400;
    in.outerWidthMm = 300;
    in.outerHeightMm = 250;
    in.massKg = 10;
    in.stackHeightMm = 2500;
    in.storageDays = 20;
    return in;
}
} // namespace

class TestStackStrength : public QObject {
    Q_OBJECT
private slots:
    void mckeeByHand();
    void workedExampleByHand();
    void deratingsAndStorageBands_data();
    void deratingsAndStorageBands();
    void missingFiguresAreNamed();
    void shippedFactorsLeaveUncitedFiguresEmpty();
    void inputErrors_data();
    void inputErrors();
    void catalogueBoxWithoutASizeIsRefused();
    void factorsFileRoundTripAndBadFiles();
    void bandsFindTheirValue_data();
    void bandsFindTheirValue();
    void gapsAndOverlapsOfBands();
};

void TestStackStrength::mckeeByHand() {
    // Z = 2 × (400 + 300) = 1 400 mm; √(3 × 1 400) = 64.8074; 5.87 × 4 × 64.8074 = 1 521.68 N.
    QVERIFY(qAbs(mckeeBctN(4.0, 3.0, 400, 300) - 1521.678) < 0.01);
    // The constant scales the result.
    QVERIFY(qAbs(mckeeBctN(4.0, 3.0, 400, 300, 5.0) - 5.0 * 4 * std::sqrt(4200.0)) < 1e-9);
}

void TestStackStrength::workedExampleByHand() {
    const StrengthResult r = checkStackStrength(workedExample(), userFactors());
    QVERIFY(r.missing.empty());
    // n = floor(2 500 / 250) − 1 = 9; load = 10 × 9.80665 × 9 = 882.5985 N; K = 1.6.
    QCOMPARE(r.boxesAbove, 9);
    QVERIFY(qAbs(r.loadN - 882.5985) < 1e-6);
    QCOMPARE(*r.safetyFactor, 1.6);
    QVERIFY(qAbs(*r.requiredN - 1412.1576) < 1e-4);
    QVERIFY(qAbs(*r.effectiveBctN - 1521.678) < 0.01);
    // (1 521.678 − 1 412.158) / 1 412.158 = 7.756 %.
    QVERIFY(qAbs(*r.marginPercent - 7.7555) < 0.01);
    QCOMPARE(*r.pass, true);
    // 1 521.678 / (10 × 9.80665 × 1.6) = 9.70: nine boxes above, ten high: 2 500 mm.
    QCOMPARE(*r.maxStackHeightMm, 2500.0);
    QCOMPARE(*r.maxStackBoxes, 10.0);
    // 1 521.678 / (9.80665 × 9 × 1.6) = 10.776 kg.
    QVERIFY(qAbs(*r.maxMassKg - 10.7755) < 0.001);

    // A stack exactly fifteen boxes high counts fifteen, though 4 659 / 310.6 (285 mm inside,
    // BC board) is a hair below 15 in binary.
    StrengthInput exact = workedExample();
    exact.outerHeightMm = 285 + 4 * 6.4;
    exact.stackHeightMm = 4659;
    QCOMPARE(checkStackStrength(exact, userFactors()).boxesAbove, 14);
}

void TestStackStrength::deratingsAndStorageBands_data() {
    QTest::addColumn<int>("days");        // -1: not stated
    QTest::addColumn<double>("humidity"); // -1: none
    QTest::addColumn<double>("print");
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("derating");
    QTest::addColumn<bool>("pass");
    QTest::newRow("dry store, 20 days") << 20 << 30.0 << 0.0 << 1.6 << 1.1 << true;
    QTest::newRow("60 days") << 60 << -1.0 << 0.0 << 1.65 << 1.0 << true;
    QTest::newRow("not stated") << -1 << -1.0 << 0.0 << 1.85 << 1.0 << false;
    QTest::newRow("wet store") << 20 << 90.0 << 0.0 << 1.6 << 0.5 << false;
    QTest::newRow("printed") << 20 << 50.0 << 30.0 << 1.6 << 0.9 << false;
}

void TestStackStrength::deratingsAndStorageBands() {
    QFETCH(int, days);
    QFETCH(double, humidity);
    QFETCH(double, print);
    QFETCH(double, k);
    QFETCH(double, derating);
    QFETCH(bool, pass);
    StrengthInput in = workedExample();
    in.storageDays = days < 0 ? std::nullopt : std::optional<int>(days);
    in.humidityPercent = humidity < 0 ? std::nullopt : std::optional<double>(humidity);
    in.printCoveragePercent = print;
    const StrengthResult r = checkStackStrength(in, userFactors());
    QVERIFY2(r.missing.empty(), qPrintable(missingText(r.missing)));
    QCOMPARE(*r.safetyFactor, k);
    QVERIFY(qAbs(*r.effectiveBctN - 1521.678 * derating) < 0.01);
    QCOMPARE(*r.requiredN, r.loadN * k);
    QCOMPARE(*r.pass, pass);
    QCOMPARE(*r.marginPercent >= 0, pass);
}

void TestStackStrength::missingFiguresAreNamed() {
    StrengthInput in = workedExample();
    in.grade = QStringLiteral("Т23");
    in.ectKnPerM.reset();
    in.humidityPercent = 50;
    StrengthFactors f = userFactors();
    f.humidity.clear();
    const StrengthResult r = checkStackStrength(in, f);
    QVERIFY(!r.pass);
    QVERIFY(!r.bctN);
    QCOMPARE(r.missing.size(), std::size_t(2));
    QCOMPARE(r.missing[0].key, QStringLiteral("ect"));
    QCOMPARE(r.missing[0].text, QStringLiteral("ECT марки Т23"));
    QCOMPARE(r.missing[1].key, QStringLiteral("humidityFactor"));
    // Programs get the point whatever the desktop's language; the window its own separator.
    in.humidityPercent = 85.5;
    const StrengthResult humid = checkStackStrength(in, f);
    QCOMPARE(missingText(humid.missing),
             QStringLiteral("ECT марки Т23; коэффициент для влажности 85.5 %"));
    QCOMPARE(missingText(humid.missing, u','),
             QStringLiteral("ECT марки Т23; коэффициент для влажности 85,5 %"));
    // What does not need the missing figures is still computed.
    QVERIFY(qAbs(*r.requiredN - 1412.1576) < 1e-4);
    // A box without a grade says that, not an empty grade name.
    in.grade.clear();
    QCOMPARE(checkStackStrength(in, userFactors()).missing[0].text,
             QStringLiteral("марка картона ящика"));
    // A grade the table has no row for (written in Latin letters) says where to add it.
    in.grade = QStringLiteral("T23");
    in.gradeListed = false;
    QCOMPARE(checkStackStrength(in, userFactors()).missing[0].text,
             QStringLiteral("строка марки T23 в таблице «Марки картона»"));
    // No thickness (no board profile chosen) is named too.
    in = workedExample();
    in.thicknessMm.reset();
    QCOMPARE(checkStackStrength(in, userFactors()).missing[0].key, QStringLiteral("thickness"));
}

void TestStackStrength::shippedFactorsLeaveUncitedFiguresEmpty() {
    // Only the McKee constant ships; safety factors and deratings are the user's to enter.
    const StrengthFactors f = defaultStrengthFactors();
    QCOMPARE(f.mckeeConstant, 5.87);
    QVERIFY(!f.mckeeSource.isEmpty());
    QVERIFY(f.storage.empty() && !f.storageUnstated && f.humidity.empty() &&
            f.printCoverage.empty());
    const StrengthResult r = checkStackStrength(workedExample(), f);
    QVERIFY(!r.pass);
    QVERIFY(r.bctN);
    QCOMPARE(r.missing.size(), std::size_t(1));
    QCOMPARE(r.missing[0].key, QStringLiteral("safetyFactor"));
    QCOMPARE(r.missing[0].text, QStringLiteral("коэффициент запаса K для хранения 20 сут"));
}

void TestStackStrength::inputErrors_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("error");
    QTest::newRow("height") << "outerHeightMm"
                            << "размеры ящика";
    QTest::newRow("mass") << "massKg"
                          << "масса";
    QTest::newRow("stack") << "stackHeightMm"
                           << "высота штабеля";
    QTest::newRow("stack beyond any warehouse") << "stackHeightMm=1e12"
                                                << "высота штабеля";
    QTest::newRow("box count beyond an int") << "outerHeightMm=1e-6"
                                             << "больше 1 000 000 ящиков";
    // Sizes and masses no stack holds: their figures would overflow to infinity.
    QTest::newRow("box beyond any stack") << "outerLengthMm=1e308"
                                          << "больше 100 000 мм";
    QTest::newRow("mass beyond any box") << "massKg=2e304"
                                         << "не больше 100 000 кг";
    QTest::newRow("humidity") << "humidityPercent"
                              << "влажность";
    QTest::newRow("days") << "storageDays"
                          << "срок хранения";
}

void TestStackStrength::inputErrors() {
    QFETCH(QString, field);
    QFETCH(QString, error);
    StrengthInput in = workedExample();
    QCOMPARE(strengthInputError(in), QString());
    if (field == "outerHeightMm")
        in.outerHeightMm = 0;
    else if (field == "outerHeightMm=1e-6")
        in.outerHeightMm = 1e-6;
    else if (field == "outerLengthMm=1e308")
        in.outerLengthMm = 1e308;
    else if (field == "massKg")
        in.massKg = -1;
    else if (field == "massKg=2e304")
        in.massKg = 2e304;
    else if (field == "stackHeightMm")
        in.stackHeightMm = std::nan("");
    else if (field == "stackHeightMm=1e12")
        in.stackHeightMm = 1e12;
    else if (field == "humidityPercent")
        in.humidityPercent = 120;
    else
        in.storageDays = -3;
    QVERIFY2(strengthInputError(in).contains(error), qPrintable(strengthInputError(in)));
}

// A size the catalogue leaves empty reads as 0: the board around it must not turn it into a box of
// a few millimetres that the strength check and the pallet then count.
void TestStackStrength::catalogueBoxWithoutASizeIsRefused() {
    const BoardProfile b = *findBoardProfile(defaultBoardProfiles(), QStringLiteral("B"));
    for (int empty = 0; empty < 3; ++empty) {
        CatalogBox box;
        box.length = empty == 0 ? 0 : 380;
        box.width = empty == 1 ? 0 : 285;
        box.height = empty == 2 ? 0 : 190;
        StrengthInput in = strengthInputFor(box, b, {});
        in.massKg = 10;
        QVERIFY2(strengthInputError(in).contains(QStringLiteral("размеры ящика")),
                 qPrintable(strengthInputError(in)));
        const auto fault = palletRequestFault(palletRequestFor(box, b));
        QVERIFY(fault && fault->figure == PalletFigure::BoxSize);
    }
}

void TestStackStrength::factorsFileRoundTripAndBadFiles() {
    TempProgramFolder folder;
    // No file: the defaults.
    QCOMPARE(loadStrengthFactors(strengthFactorsPath()).mckeeConstant, 5.87);
    const StrengthFactors f = userFactors();
    saveStrengthFactors(strengthFactorsPath(), f);
    const StrengthFactors back = loadStrengthFactors(strengthFactorsPath());
    QCOMPARE(back.storage.size(), std::size_t(2));
    QCOMPARE(*back.storage[1].factor, 1.65);
    QCOMPARE(*back.storageUnstated, 1.85);
    QCOMPARE(back.humidity[2].to, 100.0);
    // An empty factor stays empty (null), not 0.
    StrengthFactors partly = f;
    partly.humidity[0].factor.reset();
    saveStrengthFactors(strengthFactorsPath(), partly);
    QVERIFY(!loadStrengthFactors(strengthFactorsPath()).humidity[0].factor);
    // Invalid factors are refused and the file keeps its content.
    const QByteArray before = readAll(strengthFactorsPath());
    StrengthFactors bad = f;
    bad.storage[0].factor = -1;
    QVERIFY_THROWS_EXCEPTION(Exception, saveStrengthFactors(strengthFactorsPath(), bad));
    QCOMPARE(readAll(strengthFactorsPath()), before);
    // A damaged file says so.
    folder.write(QStringLiteral("data/strength-factors.json"), "{\"storageDays\": 5}");
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, loadStrengthFactors(strengthFactorsPath()));
    folder.write(QStringLiteral("data/strength-factors.json"), "not json");
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, loadStrengthFactors(strengthFactorsPath()));
}

void TestStackStrength::bandsFindTheirValue_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("factor"); // 0: no band
    QTest::newRow("first band start") << 0.0 << 1.1;
    QTest::newRow("first band end") << 45.0 << 1.1;
    QTest::newRow("between bands") << 45.5 << 1.1;
    QTest::newRow("second band") << 46.0 << 1.0;
    QTest::newRow("last band end") << 100.0 << 0.5;
    QTest::newRow("beyond") << 100.5 << 0.0;
}

void TestStackStrength::bandsFindTheirValue() {
    QFETCH(double, value);
    QFETCH(double, factor);
    // Given out of order on purpose.
    const std::vector<FactorBand> bands{{86, 100, 0.5, ""}, {0, 45, 1.1, ""}, {46, 85, 1.0, ""}};
    const FactorBand* band = findBand(bands, value);
    if (factor == 0)
        QVERIFY(!band);
    else
        QCOMPARE(*band->factor, factor);
}

// Only the two ends of a scale entered: a value far between them has no factor (the check names
// it missing) rather than the lower band's. Bands that overlap are refused; a shared end is not.
void TestStackStrength::gapsAndOverlapsOfBands() {
    const std::vector<FactorBand> ends{{0, 45, 1.1, ""}, {86, 100, 0.5, ""}};
    QCOMPARE(*findBand(ends, 45)->factor, 1.1);
    QVERIFY(!findBand(ends, 45.5));
    QVERIFY(!findBand(ends, 70));
    QCOMPARE(*findBand(ends, 86)->factor, 0.5);

    StrengthFactors f = defaultStrengthFactors();
    f.humidity = {{0, 45, 1.1, ""}, {45, 60, 1.0, ""}};
    QCOMPARE(strengthFactorsError(f), QString());
    f.humidity = {{30, 100, 0.9, ""}, {0, 50, 1.1, ""}};
    QVERIFY2(strengthFactorsError(f).contains(QStringLiteral("влажность: диапазоны 0–50 и 30–100 "
                                                             "пересекаются")),
             qPrintable(strengthFactorsError(f)));
    // A band among several that is wrong in itself is named by its ends.
    f.humidity = {{0, 45, 1.1, ""}, {60, 50, 1.0, ""}};
    QVERIFY2(strengthFactorsError(f).contains(QStringLiteral("конец диапазона 60–50 раньше")),
             qPrintable(strengthFactorsError(f)));
    f.humidity = {{0, 45, 1.1, ""}, {46, 85, 0, ""}};
    QVERIFY2(strengthFactorsError(f).contains(QStringLiteral("коэффициент диапазона 46–85")),
             qPrintable(strengthFactorsError(f)));
}

QTEST_APPLESS_MAIN(TestStackStrength)
#include "tst_stack_strength.moc"
