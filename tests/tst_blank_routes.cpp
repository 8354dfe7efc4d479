// The blank routes of the JSON API: the answers as plain functions, and once through the real
// server with a real HTTP client.
#include "box/board_profile.h"
#include "handoff/blank_routes.h"
#include "handoff/json_api_server.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

namespace {
BlankRouteSnapshot snapshot(double L, double B, double H) {
    BlankRouteSnapshot s;
    s.box = SelectedBox{QStringLiteral("2"), QStringLiteral("ГОСТ 16535-95"), L, B, H, {}};
    s.profiles = defaultBoardProfiles();
    return s;
}

QJsonObject json(const ApiReply& reply) {
    return QJsonDocument::fromJson(reply.body).object();
}

// One request over a plain socket: the whole answer, headers and body.
QByteArray httpGet(quint16 port, const QByteArray& target) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer;
}
} // namespace

class TestBlankRoutes : public QObject {
    Q_OBJECT
private slots:
    void blankObject();
    void profileChosenByQuery();
    void refusals_data();
    void refusals();
    void dielineFiles();
    void fileName();
    void throughTheServer();
};

void TestBlankRoutes::blankObject() {
    const ApiReply reply = blankReply(snapshot(380, 285, 190), ApiQuery::parse(""));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, QByteArray("application/json; charset=utf-8"));
    const QJsonObject o = json(reply);
    QCOMPARE(o["profile"].toString(), QStringLiteral("B"));
    QCOMPARE(o["thicknessMm"].toDouble(), 3.0);
    QCOMPARE(o["inner"].toObject(),
             (QJsonObject{{"length", 380}, {"width", 285}, {"height", 190}}));
    QCOMPARE(o["outer"].toObject(),
             (QJsonObject{{"length", 386}, {"width", 291}, {"height", 202}}));
    QCOMPARE(o["panelsMm"].toArray(), (QJsonArray{383, 288, 383, 288}));
    QCOMPARE(o["glueFlapMm"].toDouble(), 30.0);
    QCOMPARE(o["flapMm"].toDouble(), 144.0);
    QCOMPARE(o["bodyHeightMm"].toDouble(), 196.0);
    QCOMPARE(o["slotMm"].toDouble(), 6.0);
    QCOMPARE(o["blankLengthMm"].toDouble(), 1372.0);
    QCOMPARE(o["blankWidthMm"].toDouble(), 484.0);
    QCOMPARE(o["blankAreaM2"].toDouble(), 0.664048);
    QCOMPARE(o.size(), 12);
}

void TestBlankRoutes::profileChosenByQuery() {
    for (const char* query : {"profile=BC", "profile=bc", "x=1&profile=BC", "profile=BC%20"}) {
        const QJsonObject o = json(blankReply(snapshot(380, 285, 190), ApiQuery::parse(query)));
        QCOMPARE(o["profile"].toString(), QStringLiteral("BC"));
        QCOMPARE(o["thicknessMm"].toDouble(), 6.4);
        QCOMPARE(o["blankLengthMm"].toDouble(), 1395.6);
    }
    // No binary noise in the numbers: 1395.6 × 494.2 mm is 0.68970552 m².
    QVERIFY(blankReply(snapshot(380, 285, 190), ApiQuery::parse("profile=BC"))
                .body.contains(R"("blankAreaM2":0.68970552,)"));
}

void TestBlankRoutes::refusals_data() {
    QTest::addColumn<bool>("withBox");
    QTest::addColumn<double>("width");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("no current box")
        << false << 285. << QByteArray() << 404 << QStringLiteral("no box selected");
    QTest::newRow("unknown profile")
        << true << 285. << QByteArray("profile=Z9") << 400
        << QStringLiteral("parameter profile: no such board profile: Z9");
    QTest::newRow("empty profile") << true << 285. << QByteArray("profile=") << 400
                                   << QStringLiteral("parameter profile: no such board profile: ");
    QTest::newRow("a box no blank fits")
        << true << 400. << QByteArray() << 422
        << QStringLiteral("Клапаны (201.5 мм) длиннее половины панели длины (191.5 мм): ширина "
                          "ящика не должна превышать его длину");
}

void TestBlankRoutes::refusals() {
    QFETCH(bool, withBox);
    QFETCH(double, width);
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QFETCH(QString, error);
    BlankRouteSnapshot s = snapshot(380, width, 190);
    if (!withBox)
        s.box.reset();
    const auto answer = [&](auto route) { return route(s, ApiQuery::parse(query.toStdString())); };
    for (const ApiReply& reply :
         {answer(blankReply), answer(dielineSvgReply), answer(dielineDxfReply)}) {
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.contentType, QByteArray("application/json; charset=utf-8"));
        QCOMPARE(json(reply), (QJsonObject{{"error", error}}));
    }
}

void TestBlankRoutes::dielineFiles() {
    const ApiReply svg = dielineSvgReply(snapshot(380, 285, 190), ApiQuery::parse("profile=BC"));
    QCOMPARE(svg.status, 200);
    QCOMPARE(svg.contentType, QByteArray("image/svg+xml"));
    QVERIFY(svg.body.contains("width=\"1395.6mm\""));
    QVERIFY(svg.body.contains("viewBox=\"0 0 1395.6 494.2\""));
    const ApiReply dxf = dielineDxfReply(snapshot(380, 285, 190), ApiQuery::parse(""));
    QCOMPARE(dxf.status, 200);
    QCOMPARE(dxf.contentType, QByteArray("image/vnd.dxf"));
    QVERIFY(dxf.body.startsWith("0\r\nSECTION\r\n2\r\nHEADER\r\n"));
    // The extents hold the dimensions too: 40 mm and a 4 mm mark beyond the blank.
    QVERIFY(dxf.body.contains("$EXTMIN\r\n10\r\n0\r\n20\r\n-44\r\n"));
    QVERIFY(dxf.body.contains("$EXTMAX\r\n10\r\n1416\r\n20\r\n484\r\n"));
    QVERIFY(dxf.body.endsWith("0\r\nEOF\r\n"));
}

void TestBlankRoutes::fileName() {
    SelectedBox box{QStringLiteral("1/2"), QStringLiteral("ГОСТ 16535-95"), 1, 1, 1, {}};
    QCOMPARE(dielineFileBaseName(box, QStringLiteral("BC")),
             QStringLiteral("ГОСТ 16535-95 №1_2 BC"));
    // Inside the file the box number stands as it is.
    QCOMPARE(dielineTitle(box, QStringLiteral("BC")), QStringLiteral("ГОСТ 16535-95 №1/2 BC"));
    box.number = QStringLiteral("2<3>&\"x\"\t1");
    QCOMPARE(dielineTitle(box, QStringLiteral("B")),
             QStringLiteral("ГОСТ 16535-95 №2<3>&\"x\" 1 B"));
    BlankRouteSnapshot current = snapshot(380, 285, 190);
    current.box->number = box.number;
    const QByteArray svg = dielineSvgReply(current, ApiQuery::parse("profile=B")).body;
    QVERIFY2(svg.contains(QStringLiteral("№2&lt;3&gt;&amp;").toUtf8()), svg.left(600).constData());
    box.number.clear();
    QCOMPARE(dielineFileBaseName(box, QStringLiteral("B")), QStringLiteral("ГОСТ 16535-95 B"));
}

void TestBlankRoutes::throughTheServer() {
    JsonApiServer server([] { return QByteArray("{}"); }, healthBody(QStringLiteral("SQLite")));
    BlankRouteSnapshot current = snapshot(380, 285, 190);
    addBlankRoutes(server, [&current] { return current; });
    server.start(0);
    const QByteArray blank = httpGet(server.port(), "/API/Selected-Box/Blank?profile=BC");
    QVERIFY2(blank.startsWith("HTTP/1.1 200 OK\r\n"), blank.constData());
    QVERIFY(blank.contains("Content-Type: application/json; charset=utf-8\r\n"));
    QVERIFY(blank.contains("Access-Control-Allow-Origin: *\r\n"));
    QVERIFY(blank.contains(R"("profile":"BC")"));
    const QByteArray svg = httpGet(server.port(), "/api/selected-box/dieline.svg");
    QVERIFY(svg.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(svg.contains("Content-Type: image/svg+xml\r\n"));
    QVERIFY(svg.contains("width=\"1372mm\""));
    const QByteArray dxf = httpGet(server.port(), "/api/selected-box/dieline.dxf?profile=E");
    QVERIFY(dxf.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(dxf.contains("\r\n0\r\nEOF\r\n"));
    const QByteArray unknown = httpGet(server.port(), "/api/selected-box/blank?profile=A");
    QVERIFY(unknown.startsWith("HTTP/1.1 400 "));
    QVERIFY(unknown.endsWith(R"({"error":"parameter profile: no such board profile: A"})"));
    server.stop();
}

QTEST_MAIN(TestBlankRoutes)
#include "tst_blank_routes.moc"
