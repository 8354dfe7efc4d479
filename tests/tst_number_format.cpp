#include "base/number_format.h"

#include <QLocale>
#include <QTest>
#include <limits>

class TestNumberFormat : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void shortest_data();
    void shortest();
    void wholeNumbersRoundHalfAwayFromZero_data();
    void wholeNumbersRoundHalfAwayFromZero();
    void localeForms();
};

void TestNumberFormat::shortest_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 300.0 << "300";
    QTest::newRow("half") << 300.5 << "300.5";
    QTest::newRow("fraction") << 0.364 << "0.364";
    QTest::newRow("binary noise dropped") << 1040.8 << "1040.8";
    QTest::newRow("computed area") << (1040.8 * 350 / 1000000.0) << "0.36428";
    QTest::newRow("sum noise") << (0.1 + 0.2) << "0.3";
    QTest::newRow("15 significant digits") << 123456789.123456789 << "123456789.123457";
    QTest::newRow("negative") << -12.25 << "-12.25";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("smallest without exponent") << 0.00001 << "0.00001";
    QTest::newRow("15 integer digits") << 999999999999999.0 << "999999999999999";
    QTest::newRow("trailing zeros of a whole number") << 1000000.0 << "1000000";
    QTest::newRow("below the range uses an exponent") << 0.000001 << "1E-6";
    QTest::newRow("above the range uses an exponent") << 1e20 << "1E20";
    // Rounded to 15 digits the largest doubles would overflow; they are cut to stay readable.
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << "1.79769313486231E308";
    QTest::newRow("largest negative double")
        << -std::numeric_limits<double>::max() << "-1.79769313486231E308";
}

void TestNumberFormat::shortest() {
    QFETCH(double, value);
    QFETCH(QString, text);
    std::string out;
    appendShortestNumber(out, value);
    QCOMPARE(QString::fromStdString(out), text);
}

void TestNumberFormat::wholeNumbersRoundHalfAwayFromZero_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("2.5") << 2.5 << "3";
    QTest::newRow("3.5") << 3.5 << "4";
    QTest::newRow("-2.5") << -2.5 << "-3";
    QTest::newRow("300.4") << 300.4 << "300";
    QTest::newRow("1040.8") << 1040.8 << "1041";
    QTest::newRow("-0.4") << -0.4 << "0";
}

void TestNumberFormat::wholeNumbersRoundHalfAwayFromZero() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatWholeNumber(value), text);
}

void TestNumberFormat::localeForms() {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(formatLocaleNumber(300.5), QStringLiteral("300,5"));
    QCOMPARE(formatLocaleNumber(12345.5), QStringLiteral("12345,5")); // no group separator
    QCOMPARE(formatLocaleFixed(0.364, 4), QStringLiteral("0,3640"));
    double v = 0;
    QVERIFY(parseLocaleNumber(QStringLiteral("300,5"), v));
    QCOMPARE(v, 300.5);
    QVERIFY(!parseLocaleNumber(QStringLiteral("300.5x"), v));
    QVERIFY(!parseLocaleNumber(QString(), v));
    QVERIFY(!parseLocaleNumber(QStringLiteral("inf"), v));
    QVERIFY(!parseLocaleNumber(QStringLiteral("nan"), v));

    // Halves round away from zero here too, as the document's figures would.
    QCOMPARE(formatLocaleFixed(0.03125, 4), QStringLiteral("0,0313"));
    QCOMPARE(formatLocaleFixed(6.25, 1), QStringLiteral("6,3"));
    QCOMPARE(formatLocaleFixed(-926.5, 0), QStringLiteral("-927"));
    // Typed into a table: either separator; a group separator or a second point is no number.
    for (const char* typed : {"2,5", "2.5", " 2,5 "}) {
        QVERIFY2(parseTypedNumber(QString::fromUtf8(typed), v), typed);
        QCOMPARE(v, 2.5);
    }
    for (const char* typed : {"2.5.1", "1 234,5", "abc"})
        QVERIFY2(!parseTypedNumber(QString::fromUtf8(typed), v), typed);
    // Messages of the core, as the window shows them.
    QCOMPARE(withLocaleDecimals(QStringLiteral("Клапаны (151.75 мм), табл. 2, ГОСТ 7376-89.")),
             QStringLiteral("Клапаны (151,75 мм), табл. 2, ГОСТ 7376-89."));

    // A locale whose separator is neither (Persian "٫") takes both typed ones.
    QLocale::setDefault(QLocale(QStringLiteral("fa_IR")));
    for (const char* typed : {"2,5", "2.5"}) {
        QVERIFY2(parseTypedNumber(QString::fromUtf8(typed), v), typed);
        QCOMPARE(v, 2.5);
    }
    QCOMPARE(formatLocaleFixed(0.364, 4), QStringLiteral("0٫3640"));

    QLocale::setDefault(QLocale::c());
    QCOMPARE(formatLocaleFixed(0.36428, 4), QStringLiteral("0.3643"));
    QVERIFY(parseTypedNumber(QStringLiteral("2,5"), v));
    QCOMPARE(v, 2.5);
    QVERIFY(!parseLocaleNumber(QStringLiteral("300,5"), v));
    QVERIFY(parseLocaleNumber(QStringLiteral(" 300.5 "), v));
}

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_number_format.moc"
