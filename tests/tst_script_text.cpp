#include "db/script_text.h"

#include <QTest>

class TestScriptText : public QObject {
    Q_OBJECT
private slots:
    void goBatches_data();
    void goBatches();
    void lines_data();
    void lines();
    void byteOrderMarkIsOptional();
};

void TestScriptText::goBatches_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("batches");

    QTest::newRow("no GO: one batch") << "A\nB" << QStringList{"A\r\nB\r\n"};
    QTest::newRow("last batch without GO") << "A\nGO\nB\n" << QStringList{"A\r\n", "B\r\n"};
    QTest::newRow("empty file") << "" << QStringList{};
    QTest::newRow("only blank lines") << "\n  \n\t\nGO\n\nGO\n" << QStringList{};
    QTest::newRow("case and blanks around GO") << "A\n go \n B\n\tGo\t\nC\r\ngO\r\n"
                                               << QStringList{"A\r\n", " B\r\n", "C\r\n"};
    QTest::newRow("GO with more on the line is no separator")
        << "A\nGO 2\nB\nGO;\nC\nGO -- x\n"
        << QStringList{"A\r\nGO 2\r\nB\r\nGO;\r\nC\r\nGO -- x\r\n"};
    QTest::newRow("lines kept untrimmed, blank lines inside a batch sent")
        << "  A  \n\n  B\nGO" << QStringList{"  A  \r\n\r\n  B\r\n"};
    QTest::newRow("CR line ends") << "A\rGO\rB" << QStringList{"A\r\n", "B\r\n"};
    QTest::newRow("word containing go") << "GOTO\nGOOD\n" << QStringList{"GOTO\r\nGOOD\r\n"};
}

void TestScriptText::goBatches() {
    QFETCH(QString, script);
    QFETCH(QStringList, batches);
    QCOMPARE(splitGoBatches(script), batches);
}

void TestScriptText::lines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("mixed breaks") << "a\r\nb\nc\rd" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("break at the end makes no empty line") << "a\r\n" << QStringList{"a"};
    QTest::newRow("blank lines kept") << "a\n\nb\n" << QStringList{"a", "", "b"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestScriptText::lines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(splitLines(text), lines);
}

void TestScriptText::byteOrderMarkIsOptional() {
    QCOMPARE(decodeScriptText("\xEF\xBB\xBFЯ"), QStringLiteral("Я"));
    QCOMPARE(decodeScriptText("{}"), QStringLiteral("{}"));
}

QTEST_GUILESS_MAIN(TestScriptText)
#include "tst_script_text.moc"
