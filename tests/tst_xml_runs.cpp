// Splitting a large XML part into runs of whole elements: every element reaches the reader once,
// in order, whatever markup lies around the split points, and a damaged text is reported.
#include "import/xml_runs.h"

#include <QTest>

class TestXmlRuns : public QObject {
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
};

void TestXmlRuns::runs_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("visited"); // the text of every <row>, "|" between; or the failure

    const QByteArray head =
        R"(<?xml version="1.0"?><!-- <sheetData> --><worksheet><dimension ref="A1"/>)";
    QTest::newRow("one row per run")
        << head + "<sheetData><row>1</row><row>2</row><row>3</row></sheetData></worksheet>"
        << "1|2|3";
    QTest::newRow("markup that looks like a split point")
        << head +
               R"(<sheetData><row><c t="x>"><![CDATA[</row></sheetData>]]></c></row>)"
               R"(<!-- </row> --><row a="&lt;/row>"/><?pi </row>?><row>2</row></sheetData></worksheet>)"
        << "</row></sheetData>||2";
    QTest::newRow("prefixed names")
        << QByteArray("<x:worksheet><x:sheetData><x:row>1</x:row><x:row>2</x:row>"
                      "</x:sheetData></x:worksheet>")
        << "1|2";
    QTest::newRow("no rows") << head + "<sheetData/></worksheet>"
                             << "";
    QTest::newRow("no sheet data") << head + "</worksheet>"
                                   << "";
    QTest::newRow("text after the last row")
        << head + "<sheetData><row>1</row>\n  </sheetData><mergeCells/></worksheet>"
        << "1";
    QTest::newRow("another root") << QByteArray("<chartsheet><sheetData/></chartsheet>")
                                  << "wrong root at 0";
    QTest::newRow("cut in a row") << head + "<sheetData><row>1</row><row><c>"
                                  << "malformed at 104";
    QTest::newRow("unclosed comment")
        << head + "<sheetData><row>1</row><!-- </sheetData></worksheet>"
        << "malformed at 96";
    QTest::newRow("damaged element inside a run")
        << head + "<sheetData><row>1</row><row><c></row></sheetData></worksheet>"
        << "malformed at 106"; // pugixml's position, counted from the start of the text
}

void TestXmlRuns::runs() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, visited);
    // A run ends at the first row end past 1 byte: one row per run, the most split points.
    QStringList rows;
    const XmlRunsResult result = forEachXmlRun(
        xml.data(), static_cast<size_t>(xml.size()), "worksheet", "sheetData", "row",
        pugi::parse_default | pugi::parse_ws_pcdata_single,
        [&](const pugi::xml_node& run) {
            for (pugi::xml_node row = run.first_child(); row; row = row.next_sibling())
                if (row.type() == pugi::node_element)
                    rows << QString::fromUtf8(row.child_value()) +
                                QString::fromUtf8(row.first_child().child_value());
        },
        1);
    switch (result.status) {
    case XmlRunsResult::Ok:
        QCOMPARE(rows.join(u'|'), visited);
        break;
    case XmlRunsResult::WrongRoot:
        QCOMPARE(QStringLiteral("wrong root at %1").arg(result.offset), visited);
        break;
    case XmlRunsResult::Malformed:
        QCOMPARE(QStringLiteral("malformed at %1").arg(result.offset), visited);
        break;
    }
}

QTEST_GUILESS_MAIN(TestXmlRuns)
#include "tst_xml_runs.moc"
