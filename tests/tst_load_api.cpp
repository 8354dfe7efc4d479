// The load routes through the real server, asked by a real HTTP client (Qt's network access).
#include "handoff/load_routes.h"

#include "box/selected_box_json.h"
#include "handoff/blank_routes.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

namespace {
struct Answer {
    int status = 0;
    QByteArray contentType;
    QJsonObject json;
};

CatalogBox catalogBox(const char* number, double l, double b, double h, const char* grade) {
    CatalogBox c;
    c.boxId = 1;
    c.standardId = 1;
    c.gost = QStringLiteral("ГОСТ 1111-2000");
    c.number = QString::fromUtf8(number);
    c.length = l;
    c.width = b;
    c.height = h;
    c.boardGrade = QString::fromUtf8(grade);
    return c;
}
} // namespace

class TestLoadApi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fitListsBoxesBestFirst();
    void badParametersAreNamed_data();
    void badParametersAreNamed();
    void strengthNamesTheMissingEct();
    void strengthWithEveryFigure();
    void palletOfTheSelectedBox();
    void noSelectedBox();
    void oneBoxReadsTheSameOnEveryRoute();

private:
    Answer get(const QString& pathAndQuery);
    void select(const CatalogBox& box);

    LoadSnapshotHolder m_holder;
    std::unique_ptr<JsonApiServer> m_server;
    QNetworkAccessManager m_client;
};

void TestLoadApi::initTestCase() {
    auto boxes = std::make_shared<std::vector<CatalogBox>>();
    boxes->push_back(catalogBox("5", 310, 210, 160, "Т23"));
    boxes->push_back(catalogBox("10", 400, 300, 200, "Т15"));
    boxes->push_back(catalogBox("2", 250, 150, 100, "Т24"));
    StrengthFactors factors = defaultStrengthFactors();
    factors.storage = {{0, 30, 1.6, "test"}};
    factors.storageUnstated = 1.85;
    BoardGrade t15;
    t15.grade = QStringLiteral("Т15");
    t15.ectKnPerM = 4.0;
    BoardGrade t23;
    t23.grade = QStringLiteral("Т23");
    m_holder.update([&](LoadSnapshot& s) {
        s.boxes = boxes;
        s.grades = std::make_shared<std::vector<BoardGrade>>(std::vector<BoardGrade>{t15, t23});
        s.factors = std::make_shared<StrengthFactors>(factors);
        s.profiles = std::make_shared<std::vector<BoardProfile>>(defaultBoardProfiles());
    });
    m_server = std::make_unique<JsonApiServer>([] { return QByteArray("{}"); },
                                               healthBody(QStringLiteral("SQLite")));
    addLoadRoutes(*m_server, m_holder);
    addBlankRoutes(*m_server, [this] {
        BlankRouteSnapshot b;
        b.profiles = defaultBoardProfiles();
        const LoadSnapshot s = m_holder.get();
        if (s.selected)
            b.box = SelectedBox{s.selected->number, s.selected->gost,   s.selected->length,
                                s.selected->width,  s.selected->height, s.selected->boardGrade};
        return b;
    });
    m_server->start(0);
}

void TestLoadApi::cleanupTestCase() {
    m_server.reset();
}

void TestLoadApi::select(const CatalogBox& box) {
    m_holder.update([&](LoadSnapshot& s) { s.selected = box; });
}

Answer TestLoadApi::get(const QString& pathAndQuery) {
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->port()).arg(pathAndQuery)));
    QNetworkReply* reply = m_client.get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a guard, not a speed target
    loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.contentType = reply->rawHeader("Content-Type");
    a.json = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return a;
}

void TestLoadApi::fitListsBoxesBestFirst() {
    const Answer a = get(QStringLiteral("/api/fit?length=300&width=200&height=150&clearance=5"));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.contentType, QByteArray("application/json; charset=utf-8"));
    const QJsonArray boxes = a.json.value("boxes").toArray();
    QCOMPARE(boxes.size(), 2);
    const QJsonObject best = boxes[0].toObject();
    QCOMPARE(best.value("gost").toString(), QStringLiteral("ГОСТ 1111-2000"));
    QCOMPARE(best.value("boxNumber").toString(), QStringLiteral("5"));
    QCOMPARE(best.value("length").toDouble(), 310.0);
    QCOMPARE(best.value("fillPercent").toDouble(), 86.406);
    QCOMPARE(boxes[1].toObject().value("boxNumber").toString(), QStringLiteral("10"));
    // With the default clearance (2.5 mm) the same two fit; a limit cuts the list, not the total.
    const Answer limited = get(QStringLiteral("/api/fit?length=300&width=200&height=150&limit=1"));
    QCOMPARE(limited.json.value("boxes").toArray().size(), 1);
    QCOMPARE(limited.json.value("total").toInt(), 2);
}

void TestLoadApi::badParametersAreNamed_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("parameter");
    QTest::newRow("no length") << "/api/fit?width=200&height=150"
                               << "length";
    QTest::newRow("word") << "/api/fit?length=abc&width=200&height=150"
                          << "length";
    QTest::newRow("negative clearance") << "/api/fit?length=300&width=200&height=150&clearance=-1"
                                        << "clearance";
    QTest::newRow("no mass") << "/api/selected-box/strength"
                             << "massKg";
    QTest::newRow("humidity") << "/api/selected-box/strength?massKg=5&humidity=140"
                              << "humidity";
    QTest::newRow("days") << "/api/selected-box/strength?massKg=5&days=1.5"
                          << "days";
    QTest::newRow("profile") << "/api/selected-box/strength?massKg=5&profile=Z"
                             << "profile";
    QTest::newRow("pallet") << "/api/selected-box/pallet?pallet=big"
                            << "pallet";
    QTest::newRow("height") << "/api/selected-box/pallet?maxHeightMm=100"
                            << "maxHeightMm";
    QTest::newRow("pallet height") << "/api/selected-box/pallet?palletHeightMm=-1"
                                   << "palletHeightMm";
    // The load's default height is not what was sent: the pallet's height is named.
    QTest::newRow("pallet above the load") << "/api/selected-box/pallet?palletHeightMm=1800"
                                           << "palletHeightMm";
    QTest::newRow("overhang") << "/api/selected-box/pallet?overhangMm=1001"
                              << "overhangMm";
    QTest::newRow("box mass") << "/api/selected-box/pallet?massKg=-2"
                              << "massKg";
    QTest::newRow("load mass") << "/api/selected-box/pallet?massKg=5&maxLoadKg=0"
                               << "maxLoadKg";
    // Figures so large that the counts behind them would overflow or the search run for hours.
    QTest::newRow("stack beyond any warehouse")
        << "/api/selected-box/strength?massKg=5&stackHeightMm=1e12"
        << "stackHeightMm";
    QTest::newRow("load beyond any pallet") << "/api/selected-box/pallet?maxHeightMm=1e12"
                                            << "maxHeightMm";
    QTest::newRow("pallet of a field") << "/api/selected-box/pallet?pallet=100000x100000"
                                       << "pallet";
    QTest::newRow("box beyond any scale") << "/api/selected-box/strength?massKg=2e304"
                                          << "massKg";
    QTest::newRow("pallet box beyond any scale") << "/api/selected-box/pallet?massKg=150000"
                                                 << "massKg";
    QTest::newRow("load beyond any scale") << "/api/selected-box/pallet?maxLoadKg=1e308"
                                           << "maxLoadKg";
}

void TestLoadApi::badParametersAreNamed() {
    QFETCH(QString, request);
    QFETCH(QString, parameter);
    select(catalogBox("10", 394, 294, 238, "Т15"));
    const Answer a = get(request);
    QCOMPARE(a.status, 400);
    QVERIFY2(a.json.value("error").toString().startsWith("parameter " + parameter + ":"),
             qPrintable(a.json.value("error").toString()));
}

void TestLoadApi::strengthNamesTheMissingEct() {
    select(catalogBox("5", 310, 210, 160, "Т23"));
    const Answer a = get(QStringLiteral("/api/selected-box/strength?massKg=10"));
    QCOMPARE(a.status, 200);
    QVERIFY(a.json.value("pass").isNull());
    QVERIFY(a.json.value("bctN").isNull());
    QCOMPARE(a.json.value("missing").toArray(), QJsonArray{QStringLiteral("ect")});
    QCOMPARE(a.json.value("missingText").toString(), QStringLiteral("ECT марки Т23"));
    // The inputs used: profile B (3 mm), outer sizes L + 2t, B + 2t, H + 4t.
    QCOMPARE(a.json.value("profile").toString(), QStringLiteral("B"));
    QCOMPARE(a.json.value("outer").toObject().value("height").toDouble(), 172.0);
    QCOMPARE(a.json.value("stackHeightMm").toDouble(), 2500.0);
    // Another grade in place of the box's own (one imported without a grade): its ECT serves,
    // for the bottom box of a pallet load too.
    const Answer other = get(QStringLiteral("/api/selected-box/strength?massKg=10&grade=%20Т15"));
    QCOMPARE(other.json.value("grade").toString(), QStringLiteral("Т15"));
    QCOMPARE(other.json.value("ectKnPerM").toDouble(), 4.0);
    QVERIFY(!other.json.value("missing").toArray().contains(QStringLiteral("ect")));
    const Answer pallet = get(QStringLiteral("/api/selected-box/pallet?massKg=10&grade=Т15"));
    QVERIFY(!pallet.json.value("bottomBoxStrength").toObject().value("bctN").isNull());
}

void TestLoadApi::strengthWithEveryFigure() {
    // Outer 400 × 300 × 250 with B board: the worked example of the strength tests.
    select(catalogBox("10", 394, 294, 238, "Т15"));
    const Answer a =
        get(QStringLiteral("/api/selected-box/strength?massKg=10&stackHeightMm=2500&days=20"));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json.value("bctN").toDouble(), 1521.678);
    QCOMPARE(a.json.value("requiredN").toDouble(), 1412.158);
    QCOMPARE(a.json.value("pass").toBool(), true);
    QCOMPARE(a.json.value("marginPercent").toDouble(), 7.756);
    QCOMPARE(a.json.value("maxStackHeightMm").toDouble(), 2500.0);
    QCOMPARE(a.json.value("safetyFactor").toDouble(), 1.6);
    QCOMPARE(a.json.value("days").toInt(), 20);
    QVERIFY(!a.json.contains("missing"));
    // No storage time stated: K for that case (1.85 in these factors) and the check fails.
    const Answer unstated = get(QStringLiteral("/api/selected-box/strength?massKg=10"));
    QCOMPARE(unstated.json.value("safetyFactor").toDouble(), 1.85);
    QCOMPARE(unstated.json.value("pass").toBool(), false);
}

void TestLoadApi::palletOfTheSelectedBox() {
    select(catalogBox("10", 394, 294, 238, "Т15"));
    const Answer a = get(QStringLiteral("/api/selected-box/pallet"));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json.value("pallet").toString(), QStringLiteral("1200x800"));
    QCOMPARE(a.json.value("boxesPerLayer").toInt(), 8);
    QCOMPARE(a.json.value("layers").toInt(), 6); // (1 800 − 144) / 250
    QCOMPARE(a.json.value("boxesPerPallet").toInt(), 48);
    QCOMPARE(a.json.value("areaUsePercent").toDouble(), 100.0);
    const QJsonArray layer = a.json.value("layer").toArray();
    QCOMPARE(layer.size(), 8);
    for (const QJsonValue& v : layer) {
        const QJsonObject p = v.toObject();
        QVERIFY(p.value("x").toDouble() + p.value("length").toDouble() <= 1200.0001);
        QVERIFY(p.value("y").toDouble() + p.value("width").toDouble() <= 800.0001);
    }
    const Answer euro =
        get(QStringLiteral("/api/selected-box/pallet?pallet=1200x1000&maxHeightMm=1400&massKg=10"));
    QCOMPARE(euro.json.value("pallet").toString(), QStringLiteral("1200x1000"));
    QCOMPARE(euro.json.value("layers").toInt(), 5);
    QCOMPARE(euro.json.value("totalMassKg").toDouble(),
             10.0 * euro.json.value("boxesPerPallet").toInt());
    // The bottom box carries four layers.
    QCOMPARE(euro.json.value("bottomBoxStrength").toObject().value("boxesAbove").toInt(), 4);
    // The largest pallet taken, with an overhang: its deck is searched too, and its sizes come
    // back as they were sent.
    const Answer largest =
        get(QStringLiteral("/api/selected-box/pallet?pallet=99999.95x800.55555&overhangMm=1"));
    QCOMPARE(largest.status, 200);
    QCOMPARE(largest.json.value("pallet").toString(), QStringLiteral("99999.95x800.55555"));
    QVERIFY(largest.json.value("boxesPerLayer").toInt() > 500);
    QCOMPARE(get(QStringLiteral("/api/selected-box/pallet?pallet=100000x800")).json.value("pallet"),
             QStringLiteral("100000x800"));
}

void TestLoadApi::noSelectedBox() {
    m_holder.update([](LoadSnapshot& s) { s.selected.reset(); });
    QCOMPARE(get(QStringLiteral("/api/selected-box/pallet")).status, 404);
    QCOMPARE(get(QStringLiteral("/api/selected-box/strength?massKg=1")).status, 404);
    // A bad parameter is named before the missing box.
    QCOMPARE(get(QStringLiteral("/api/selected-box/pallet?maxHeightMm=abc")).status, 400);
}

// Sizes as a spreadsheet stores them (=12*25.4 is 304.79999999999995, a third has 17 digits):
// the document, the blank, strength, pallet and fit answers give the same figures for one box.
void TestLoadApi::oneBoxReadsTheSameOnEveryRoute() {
    const CatalogBox box =
        catalogBox("7", 1000.0 / 3, 304.79999999999995, 150.00000000000003, "Т15");
    auto withBox = std::make_shared<std::vector<CatalogBox>>(std::vector<CatalogBox>{box});
    const LoadSnapshot before = m_holder.get();
    m_holder.update([&](LoadSnapshot& s) {
        s.boxes = withBox;
        s.selected = box;
    });
    const QJsonObject document =
        QJsonDocument::fromJson(buildSelectedBoxJson({box.number, box.gost, box.length, box.width,
                                                      box.height, box.boardGrade}))
            .object()
            .value("dimensions")
            .toObject();
    const Answer blankAnswer = get(QStringLiteral("/api/selected-box/blank"));
    QCOMPARE(blankAnswer.status, 200);
    const QJsonObject blank = blankAnswer.json;
    const QJsonObject fit = get(QStringLiteral("/api/fit?length=290&width=300&height=140"))
                                .json.value("boxes")[0]
                                .toObject();
    const struct {
        const char* what;
        QJsonObject inner;
        QJsonObject outer;
    } answers[] = {
        {"blank", blank.value("inner").toObject(), blank.value("outer").toObject()},
        {"strength",
         get(QStringLiteral("/api/selected-box/strength?massKg=1")).json.value("inner").toObject(),
         get(QStringLiteral("/api/selected-box/strength?massKg=1")).json.value("outer").toObject()},
        {"pallet", get(QStringLiteral("/api/selected-box/pallet")).json.value("inner").toObject(),
         get(QStringLiteral("/api/selected-box/pallet")).json.value("outer").toObject()},
        {"fit", fit, {}},
    };
    for (const auto& a : answers) {
        for (const char* side : {"length", "width", "height"}) {
            QVERIFY2(document.contains(side), side);
            QVERIFY2(a.inner.value(side).toDouble() == document.value(side).toDouble(),
                     qPrintable(QStringLiteral("%1 %2: %3")
                                    .arg(a.what, side)
                                    .arg(a.inner.value(side).toDouble(), 0, 'g', 17)));
        }
        if (!a.outer.isEmpty()) // B board, 3 mm: the outer sizes carry no sum noise either
            QVERIFY2(a.outer.value("length").toDouble() == 339.333333333333 &&
                         a.outer.value("width").toDouble() == 310.8,
                     a.what);
    }
    m_holder.update([&](LoadSnapshot& s) { s = before; });
}

QTEST_MAIN(TestLoadApi)
#include "tst_load_api.moc"
