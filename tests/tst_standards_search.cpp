// What the standards search looks for, and that its patterns match on the real SQLite catalogue.
#include "db/sqlite_functions.h"
#include "db/standards_search.h"

#include <QTest>

class TestStandardsSearch : public QObject {
    Q_OBJECT
private slots:
    void searchText_data();
    void searchText();
    void patternMatches_data();
    void patternMatches();
};

void TestStandardsSearch::searchText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("empty") << ""
                           << ""
                           << "%%";
    QTest::newRow("word only") << " ГОСТ "
                               << ""
                               << "%%";
    QTest::newRow("word, any case") << "гОсТ 16535"
                                    << "16535"
                                    << "%16535%";
    QTest::newRow("Latin word") << "GOST 16535-95"
                                << "16535-95"
                                << "%16535-95%";
    QTest::newRow("word and digits without a blank") << "ГОСТ16535"
                                                     << "16535"
                                                     << "%16535%";
    QTest::newRow("word and punctuation") << "ГОСТ-16535"
                                          << "-16535"
                                          << "%-16535%";
    QTest::newRow("a longer word stays") << "ГОСТЫ"
                                         << "ГОСТЫ"
                                         << "%ГОСТЫ%";
    QTest::newRow("word in the middle stays") << "ящики ГОСТ"
                                              << "ящики ГОСТ"
                                              << "%ящики ГОСТ%";
    QTest::newRow("Cyrillic Р as is") << "ГОСТ Р 52901"
                                      << "Р 52901"
                                      << "%Р 52901%";
    QTest::newRow("Р written without a blank") << "ГОСТ Р52901"
                                               << "Р 52901"
                                               << "%Р 52901%";
    QTest::newRow("Latin P widened") << "P 52901"
                                     << "P 52901"
                                     << "%[PpРр] 52901%";
    QTest::newRow("Latin p widened") << "gost p"
                                     << "p"
                                     << "%[PpРр]%";
    QTest::newRow("P inside a set joins it") << "[PQ]1"
                                             << "[PQ]1"
                                             << "%[PQРр]1%";
    QTest::newRow("] first in a set") << "[]P]"
                                      << "[]P]"
                                      << "%[]PРр]%";
    QTest::newRow("P starting a range") << "[P-T]"
                                        << "[P-T]"
                                        << "%[P-TРр]%";
    QTest::newRow("P and a closing hyphen") << "[P-]"
                                            << "[P-]"
                                            << "%[PРр-]%";
    QTest::newRow("wildcards keep their meaning") << "1_%"
                                                  << "1_%"
                                                  << "%1_%%";
}

void TestStandardsSearch::searchText() {
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    const StandardsSearch s = standardsSearch(typed);
    QCOMPARE(s.text, text);
    QCOMPARE(s.likePattern, pattern);
}

void TestStandardsSearch::patternMatches_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("matches");
    QTest::newRow("Р against its number finds the code") << "Р52901"
                                                         << "Р 52901-2007" << true;
    QTest::newRow("a digit found later in the number is no match") << "Р1"
                                                                   << "Р 52901-2007" << false;
    QTest::newRow("Latin P finds Cyrillic Р") << "P 52901"
                                              << "Р 52901-2007" << true;
    QTest::newRow("lower-case Latin p too") << "ГОСТ p 54463"
                                            << "Р 54463-2011" << true;
    QTest::newRow("Latin P finds Latin P") << "P 1"
                                           << "P 1-2000" << true;
    QTest::newRow("P is no wildcard") << "P 52901"
                                      << "Т 52901-2007" << false;
    QTest::newRow("word and code") << "ГОСТ 7376"
                                   << "7376-89" << true;
    // A range from P keeps its other letters, and the Cyrillic Р joins it.
    QTest::newRow("range from P, a letter in it") << "[P-T] 1"
                                                  << "S 1-2000" << true;
    QTest::newRow("range from P, Cyrillic Р") << "[P-T] 1"
                                              << "Р 1-2000" << true;
    QTest::newRow("range to P, Cyrillic Р") << "[A-P] 1"
                                            << "Р 1-2000" << true;
}

void TestStandardsSearch::patternMatches() {
    QFETCH(QString, typed);
    QFETCH(QString, code);
    QFETCH(bool, matches);
    QCOMPARE(sqlLikeMatch(standardsSearch(typed).likePattern.toUtf8().constData(),
                          code.toUtf8().constData()),
             matches);
}

QTEST_GUILESS_MAIN(TestStandardsSearch)
#include "tst_standards_search.moc"
