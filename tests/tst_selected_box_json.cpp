#include "box/box_blank.h"
#include "box/selected_box_json.h"

#include <QLocale>
#include <QTest>

namespace {
const QByteArray kWorkedExample =
    R"({"boxNumber":"5","gost":"\u0413\u041E\u0421\u0422 1111-2000","dimensionsMm":{"length":300,"width":200,"height":150},"dimensions":{"length":300,"width":200,"height":150},"box":{"length":300,"width":200,"height":150},"producttype":"\u0413\u043E\u0444\u0440\u043E\u043A\u043E\u0440\u043E\u0431","cardNumber":"\u0413\u041E\u0421\u0422 1111-2000-5","product":"\u0413\u043E\u0444\u0440\u043E\u044F\u0449\u0438\u043A 300 \u00D7 200 \u00D7 150","article":"0201-300-200-150","boxType":"FEFCO 0201","length":300,"width":200,"height":150,"glueFlap":40,"boxGost":"\u0413\u041E\u0421\u0422 1111-2000","boardGost":"\u0413\u041E\u0421\u0422 \u0420 52901-2007","boardGrade":"\u042223","flute":"B","amount":"1","profile":"B","mark":"\u042223","printing":{"prnsqr":"0"},"blank":{"type":"FEFCO 0201","glueFlapMm":40,"blankLengthMm":1040,"blankWidthMm":350,"blankAreaM2":0.364}})";

SelectedBox box(const QString& number, double l, double b, double h) {
    return SelectedBox{number, QStringLiteral("ГОСТ 1111-2000"), l, b, h, {}};
}

QByteArray stringOf(const QString& text) {
    std::string out;
    appendJsonString(out, text);
    return QByteArray::fromStdString(out);
}
} // namespace

class TestSelectedBoxJson : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void workedExample();
    void escapes_data();
    void escapes();
    void fractionalBox();
    void emptyBoxNumber();
    void commaLocaleChangesOnlyTheLabels();
    void boardGradeOfTheBox_data();
    void boardGradeOfTheBox();
};

void TestSelectedBoxJson::workedExample() {
    const QByteArray json = buildSelectedBoxJson(box("5", 300, 200, 150));
    QCOMPARE(json.size(), 858);
    QCOMPARE(json, kWorkedExample);
    QCOMPARE(blankLabelText(box("5", 300, 200, 150)),
             QStringLiteral("Ящик №5: 300 × 200 × 150 мм   •   заготовка 1040 × 350 мм"));
    QCOMPARE(areaLabelText(box("5", 300, 200, 150)),
             QStringLiteral("Площадь FEFCO 0201: 0.3640 м²   |   [2 × (L + B) + 40] × (H + B)"));
}

void TestSelectedBoxJson::escapes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("quote slash backslash") << R"(a"b/c\d)" << QByteArray(R"("a\"b\/c\\d")");
    QTest::newRow("named controls") << "\b\t\n\f\r" << QByteArray(R"("\b\t\n\f\r")");
    QTest::newRow("other controls")
        << QString(QChar(1)) + QChar(0x1F) << QByteArray(R"("\u0001\u001F")");
    QTest::newRow("DEL as is") << QString(QChar(0x7F)) << QByteArray("\"\x7F\"");
    QTest::newRow("cyrillic upper-case hex") << "Ящ" << QByteArray(R"("\u042F\u0449")");
    QTest::newRow("outside the basic plane")
        << QString::fromUcs4(U"\U0001F4E6") << QByteArray(R"("\uD83D\uDCE6")");
    QTest::newRow("slash in box number") << "1/2" << QByteArray(R"("1\/2")");
}

void TestSelectedBoxJson::escapes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, json);
    QCOMPARE(stringOf(text), json);
}

void TestSelectedBoxJson::fractionalBox() {
    const SelectedBox b = box("7", 300.4, 200, 150);
    const QByteArray json = buildSelectedBoxJson(b);
    QCOMPARE(json.count("\"length\":300.4"), 4);
    QVERIFY(json.contains(R"("article":"0201-300-200-150")"));
    QVERIFY(json.contains(
        R"("product":"\u0413\u043E\u0444\u0440\u043E\u044F\u0449\u0438\u043A 300 \u00D7 200 \u00D7 150")"));
    QVERIFY(json.contains(R"("blankLengthMm":1040.8,"blankWidthMm":350,"blankAreaM2":0.36428})"));
    QCOMPARE(blankLabelText(b),
             QStringLiteral("Ящик №7: 300 × 200 × 150 мм   •   заготовка 1041 × 350 мм"));
    QVERIFY(areaLabelText(b).startsWith(QStringLiteral("Площадь FEFCO 0201: 0.3643 м²")));

    const QByteArray negative = buildSelectedBoxJson(box("1", -5.5, 10, 20));
    QVERIFY(negative.contains(R"("length":-5.5)"));
    QVERIFY(negative.contains(R"("article":"0201--6-10-20")"));
}

void TestSelectedBoxJson::emptyBoxNumber() {
    const QByteArray json = buildSelectedBoxJson(box(QString(), 300, 200, 150));
    QVERIFY(json.startsWith(R"({"gost":)"));
    QVERIFY(!json.contains("boxNumber"));
    QVERIFY(json.contains(R"("cardNumber":"\u0413\u041E\u0421\u0422 1111-2000-")"));
    QVERIFY(
        blankLabelText(box(QString(), 300, 200, 150)).startsWith(QStringLiteral("Ящик №: 300")));
}

void TestSelectedBoxJson::commaLocaleChangesOnlyTheLabels() {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(buildSelectedBoxJson(box("5", 300, 200, 150)), kWorkedExample);
    QVERIFY(areaLabelText(box("5", 300, 200, 150))
                .startsWith(QStringLiteral("Площадь FEFCO 0201: 0,3640 м²")));
}

void TestSelectedBoxJson::boardGradeOfTheBox_data() {
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("no grade: the old one") << QString() << QByteArray(R"("\u042223")");
    QTest::newRow("the box's own grade") << "Т22" << QByteArray(R"("\u042222")");
    QTest::newRow("Latin letters as they are") << "P32" << QByteArray(R"("P32")");
    QTest::newRow("escaped like every text") << "Т2\"/3" << QByteArray(R"("\u04222\"\/3")");
}

void TestSelectedBoxJson::boardGradeOfTheBox() {
    QFETCH(QString, grade);
    QFETCH(QByteArray, written);
    SelectedBox b = box("5", 300, 200, 150);
    b.boardGrade = grade;
    const QByteArray json = buildSelectedBoxJson(b);
    // Only boardGrade and mark change; every other member, the order and the form stay.
    QByteArray expected = kWorkedExample;
    expected.replace(R"("boardGrade":"\u042223")", "\"boardGrade\":" + written);
    expected.replace(R"("mark":"\u042223")", "\"mark\":" + written);
    QCOMPARE(json, expected);
    if (grade.isEmpty())
        QCOMPARE(json.size(), 858);
}

QTEST_GUILESS_MAIN(TestSelectedBoxJson)
#include "tst_selected_box_json.moc"
