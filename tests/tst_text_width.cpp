#include "ui/text_width.h"

#include <QApplication>
#include <QTest>

class TestTextWidth : public QObject {
    Q_OBJECT
private slots:
    void matchesTheFontMetrics_data();
    void matchesTheFontMetrics();
};

void TestTextWidth::matchesTheFontMetrics_data() {
    QTest::addColumn<QString>("text");
    for (const char* s :
         {"1", "12345", "99999", "1а", "12б/3", "AV", "To", "Wa", "LT", "Y.", "ffi", "Ящик №1",
          "Т23 П32", "Номер", "Очень длинный номер ящика", "x\u0301y", "ḁ", "中文", "😀1"})
        QTest::newRow(s) << QString::fromUtf8(s);
    QTest::newRow("empty") << QString();
}

void TestTextWidth::matchesTheFontMetrics() {
    QFETCH(QString, text);
    for (int points : {9, 10, 12}) {
        QFont base = QApplication::font();
        base.setPointSize(points);
        const QFont font = unshapedFont(base);
        TextWidthMeter meter(font);
        meter.width(QStringLiteral("warm the cache"));
        QCOMPARE(meter.width(text), QFontMetrics(font).horizontalAdvance(text));
    }
}

QTEST_MAIN(TestTextWidth)
#include "tst_text_width.moc"
