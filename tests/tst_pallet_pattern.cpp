#include "load/pallet_pattern.h"
#include "load/pallet_plan.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace {
// Every box inside the rectangle and no two overlapping: checked pair by pair, independently of
// how the search builds its layer. Sizes are compared to 0.001 mm.
QString layerFault(const std::vector<Placement>& boxes, double length, double width,
                   double boxLength, double boxWidth, double margin = 0) {
    constexpr double eps = 1e-3;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Placement& p = boxes[i];
        const bool upright = qAbs(p.length - boxLength) < eps && qAbs(p.width - boxWidth) < eps;
        const bool turned = qAbs(p.length - boxWidth) < eps && qAbs(p.width - boxLength) < eps;
        if (!upright && !turned)
            return QStringLiteral("box %1 has sizes %2 × %3").arg(i).arg(p.length).arg(p.width);
        if (p.x < -margin - eps || p.y < -margin - eps || p.x + p.length > length + margin + eps ||
            p.y + p.width > width + margin + eps)
            return QStringLiteral("box %1 at %2, %3 leaves the pallet").arg(i).arg(p.x).arg(p.y);
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Placement& q = boxes[j];
            const bool apart = p.x + p.length <= q.x + eps || q.x + q.length <= p.x + eps ||
                               p.y + p.width <= q.y + eps || q.y + q.width <= p.y + eps;
            if (!apart)
                return QStringLiteral("boxes %1 and %2 overlap").arg(i).arg(j);
        }
    }
    return {};
}
} // namespace

class TestPalletPattern : public QObject {
    Q_OBJECT
private slots:
    void handWorked_data();
    void handWorked();
    void randomFootprintsStayValidAndBounded();
    void turnedLayerStaysOnThePallet();
    void boxLargerThanPalletGivesNothing();
    void rasterTooFineFallsBackToBlocks();
    void planCountsLayersUnderHeightAndMass();
    void overhangWidensTheDeck();
    void layerIsCentredSoTurnedLayersStack();
    void requestErrorsNameTheFigure_data();
    void requestErrorsNameTheFigure();
    void palletSizeTexts_data();
    void palletSizeTexts();
};

void TestPalletPattern::handWorked_data() {
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("W");
    QTest::addColumn<double>("l");
    QTest::addColumn<double>("w");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("full");
    QTest::addColumn<int>("bound");
    // 400 × 300 on 1200 × 800: turned, four along the length and two across: 8 = 960 000 / 120 000.
    QTest::newRow("400x300 on 1200x800") << 1200.0 << 800.0 << 400.0 << 300.0 << 8 << 8 << 8;
    // The 600 × 400 module: two by two on the euro pallet.
    QTest::newRow("600x400 on 1200x800") << 1200.0 << 800.0 << 600.0 << 400.0 << 4 << 4 << 4;
    // On 1200 × 1000 blocks give 4 and leave a 1200 × 200 strip; three turned boxes on a
    // 1200 × 600 strip and two upright ones on the 1200 × 400 rest give 5.
    QTest::newRow("600x400 on 1200x1000") << 1200.0 << 1000.0 << 600.0 << 400.0 << 4 << 5 << 5;
    QTest::newRow("300x200 on 1200x800") << 1200.0 << 800.0 << 300.0 << 200.0 << 16 << 16 << 16;
    // A square box: both orientations alike; 3 × 2 with a 200 mm strip left.
    QTest::newRow("350x350 on 1200x800") << 1200.0 << 800.0 << 350.0 << 350.0 << 6 << 6 << 7;
    // 500 × 300: blocks give 4 either way; four turned boxes on a 1200 × 500 strip and two
    // upright ones on the 1200 × 300 rest give 6, the bound.
    QTest::newRow("500x300 on 1200x800") << 1200.0 << 800.0 << 500.0 << 300.0 << 4 << 6 << 6;
    // Sizes of hundredths: three boxes of 266.65 mm lie on 799.95 mm, none rounded past the edge.
    QTest::newRow("266.65x200 on 1200x800") << 1200.0 << 800.0 << 266.65 << 200.0 << 18 << 18 << 18;
    QTest::newRow("300.04x200.04 on 1200.2x800.2")
        << 1200.2 << 800.2 << 300.04 << 200.04 << 16 << 16 << 16;
}

void TestPalletPattern::handWorked() {
    QFETCH(double, L);
    QFETCH(double, W);
    QFETCH(double, l);
    QFETCH(double, w);
    QFETCH(int, block);
    QFETCH(int, full);
    QFETCH(int, bound);
    const LayerPattern blocks = blockPattern(L, W, l, w);
    const LayerPattern best = bestLayerPattern(L, W, l, w);
    QCOMPARE(int(blocks.boxes.size()), block);
    QCOMPARE(int(best.boxes.size()), full);
    QCOMPARE(areaBound(L, W, l, w), bound);
    QCOMPARE(layerFault(blocks.boxes, L, W, l, w), QString());
    QCOMPARE(layerFault(best.boxes, L, W, l, w), QString());
    // The same answer whichever side of the box is named first.
    QCOMPARE(int(bestLayerPattern(L, W, w, l).boxes.size()), full);
}

void TestPalletPattern::randomFootprintsStayValidAndBounded() {
    QRandomGenerator random(20240517);
    int beatBlocks = 0, fiveBlocks = 0;
    for (int i = 0; i < 150; ++i) {
        const double l = 150 + random.bounded(4501) / 10.0; // 150.0 … 600.0 mm
        const double w = 150 + random.bounded(4501) / 10.0;
        const double L = 1200, W = i % 2 ? 800 : 1000;
        const LayerPattern best = bestLayerPattern(L, W, l, w);
        const int blocks = int(blockPattern(L, W, l, w).boxes.size());
        const int count = int(best.boxes.size());
        const QString what = QStringLiteral("%1 × %2 on %3 × %4").arg(l).arg(w).arg(L).arg(W);
        QVERIFY2(count <= rasterAreaBound(L, W, l, w), qPrintable(what));
        QVERIFY2(rasterAreaBound(L, W, l, w) <= areaBound(L, W, l, w), qPrintable(what));
        QVERIFY2(count >= blocks, qPrintable(what));
        QVERIFY2(layerFault(best.boxes, L, W, l, w).isEmpty(),
                 qPrintable(what + ": " + layerFault(best.boxes, L, W, l, w)));
        beatBlocks += count > blocks;
        fiveBlocks += best.method == QStringLiteral("пятиблочная");
    }
    // Some footprints need more than blocks, and some a non-guillotine pattern.
    QVERIFY(beatBlocks > 0);
    QVERIFY(fiveBlocks > 0);
}

void TestPalletPattern::turnedLayerStaysOnThePallet() {
    const LayerPattern best = bestLayerPattern(1200, 1000, 600, 400);
    const std::vector<Placement> turned = turnedLayer(best.boxes, 1200, 1000);
    QCOMPARE(turned.size(), best.boxes.size());
    QCOMPARE(layerFault(turned, 1200, 1000, 600, 400), QString());
    // The first box's corner goes to the opposite corner.
    QCOMPARE(turned[0].x, 1200 - best.boxes[0].x - best.boxes[0].length);
    QCOMPARE(turned[0].y, 1000 - best.boxes[0].y - best.boxes[0].width);
}

void TestPalletPattern::boxLargerThanPalletGivesNothing() {
    QVERIFY(bestLayerPattern(1200, 800, 1300, 900).boxes.empty());
    QVERIFY(blockPattern(1200, 800, 1300, 900).boxes.empty());
    QCOMPARE(areaBound(1200, 800, 1300, 900), 0);
    // One side fits only across: a 900 × 700 box lies once.
    QCOMPARE(int(bestLayerPattern(1200, 800, 900, 700).boxes.size()), 1);
    // Sides too small for the search's raster of tenths of a millimetre: nothing, no division by
    // a side of no units.
    for (const auto& [pl, pw, bl, bw] :
         {std::array{1.0, 1.0, 99990.0, 1e-9}, std::array{1e-8, 1e-8, 1e-9, 1e-9}}) {
        QVERIFY(bestLayerPattern(pl, pw, bl, bw).boxes.empty());
        QVERIFY(blockPattern(pl, pw, bl, bw).boxes.empty());
        QCOMPARE(rasterAreaBound(pl, pw, bl, bw), 0);
    }
}

// Tiny boxes give thousands of raster points: the search falls back to blocks at once instead of
// tables of gigabytes (and the bound to the plain area bound when even the points are too many).
void TestPalletPattern::rasterTooFineFallsBackToBlocks() {
    const LayerPattern layer = bestLayerPattern(1500, 1000, 30.1, 20.3);
    QCOMPARE(layer.boxes.size(), blockPattern(1500, 1000, 30.1, 20.3).boxes.size());
    QVERIFY(layer.method.startsWith(QStringLiteral("блочная; ")));
    QVERIFY(layerFault(layer.boxes, 1500, 1000, 30.1, 20.3).isEmpty());
    QCOMPARE(rasterAreaBound(10000, 10000, 1, 1), areaBound(10000, 10000, 1, 1));
}

void TestPalletPattern::planCountsLayersUnderHeightAndMass() {
    PalletRequest r;
    r.boxLength = 400;
    r.boxWidth = 300;
    r.boxHeight = 250;
    // (1800 − 144) / 250 = 6.6: six layers of 8.
    PalletPlan plan = planPallet(r);
    QCOMPARE(plan.layer.boxes.size(), std::size_t(8));
    QCOMPARE(plan.layersByHeight, 6);
    QCOMPARE(plan.layers, 6);
    QCOMPARE(plan.boxesPerPallet, 48);
    QCOMPARE(plan.loadHeightMm, 144 + 6 * 250.0);
    QCOMPARE(plan.areaUsePercent, 100.0);
    QVERIFY(!plan.totalMassKg);
    // 12 kg a box, at most 400 kg: 400 / (12 × 8) = 4.17, so four layers.
    r.boxMassKg = 12;
    r.maxLoadKg = 400;
    plan = planPallet(r);
    QCOMPARE(plan.layers, 4);
    QVERIFY(plan.limitedByMass);
    QCOMPARE(plan.boxesPerPallet, 32);
    QCOMPARE(*plan.totalMassKg, 384.0);
}

void TestPalletPattern::overhangWidensTheDeck() {
    PalletRequest r;
    r.boxLength = 410;
    r.boxWidth = 270;
    r.boxHeight = 200;
    const std::size_t flush = planPallet(r).layer.boxes.size(); // 410 does not go three times
    QVERIFY(flush < 9);
    r.overhangMm = 20; // 1240 × 840 deck: 3 × 3 = 9 fit along 1240 and across 840
    const PalletPlan plan = planPallet(r);
    QCOMPARE(plan.layer.boxes.size(), std::size_t(9));
    QCOMPARE(layerFault(plan.layer.boxes, 1200, 800, 410, 270, 20), QString());
    QVERIFY(plan.areaUsePercent > 100);

    // The limit of boxes in a layer counts what fits, not the areas' ratio: 100 × 100 boxes of
    // 10.05 mm on 1 010 mm are 10 000 (the ratio is 10 099); with a further 1 mm of overhang
    // a row more fits each way.
    r = PalletRequest{};
    r.palletLength = r.palletWidth = 1010;
    r.boxLength = r.boxWidth = 10.05;
    r.boxHeight = 100;
    QVERIFY(!palletRequestFault(r));
    r.overhangMm = 5.1;
    QVERIFY(palletRequestFault(r));
}

// The layer sits in the middle of the pallet: the layer turned by 180° above a block layer covers
// the same places, so the boxes stand in columns as the bottom box's load assumes, and the slack
// or overhang is the same on opposite sides.
void TestPalletPattern::layerIsCentredSoTurnedLayersStack() {
    const auto sorted = [](std::vector<Placement> boxes) {
        std::sort(boxes.begin(), boxes.end(), [](const Placement& a, const Placement& b) {
            return std::tie(a.x, a.y) < std::tie(b.x, b.y);
        });
        return boxes;
    };
    const struct {
        double length, width, overhang;
    } cases[] = {{386, 291, 0}, {400, 300, 25}, {410, 270, 20}};
    for (const auto& c : cases) {
        PalletRequest r;
        r.boxLength = c.length;
        r.boxWidth = c.width;
        r.boxHeight = 200;
        r.overhangMm = c.overhang;
        const PalletPlan plan = planPallet(r);
        QCOMPARE(plan.layer.method, QStringLiteral("блочная"));
        QCOMPARE(layerFault(plan.layer.boxes, 1200, 800, c.length, c.width, c.overhang), QString());
        const std::vector<Placement> layer = sorted(plan.layer.boxes);
        const std::vector<Placement> turned = sorted(turnedLayer(plan.layer.boxes, 1200, 800));
        for (std::size_t i = 0; i < layer.size(); ++i) {
            QVERIFY(std::abs(layer[i].x - turned[i].x) < 1e-6);
            QVERIFY(std::abs(layer[i].y - turned[i].y) < 1e-6);
        }
    }
    // Boxes that touch still touch when their places are written to a thousandth of a
    // millimetre, as the JSON API writes them: centring does not leave them half a thousandth
    // off the grid, to be rounded apart and into each other.
    PalletRequest r;
    r.boxLength = 399.747;
    r.boxWidth = 160.277;
    r.boxHeight = 200;
    const std::vector<Placement> boxes = planPallet(r).layer.boxes;
    QVERIFY(boxes.size() >= 12);
    const auto written = [](double mm) { return std::round(mm * 1000) / 1000; };
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Placement& a = boxes[i];
            const Placement& b = boxes[j];
            const bool apart = written(a.x) + a.length <= written(b.x) + 1e-9 ||
                               written(b.x) + b.length <= written(a.x) + 1e-9 ||
                               written(a.y) + a.width <= written(b.y) + 1e-9 ||
                               written(b.y) + b.width <= written(a.y) + 1e-9;
            QVERIFY2(apart, qPrintable(QStringLiteral("%1,%2 and %3,%4")
                                           .arg(a.x, 0, 'f', 6)
                                           .arg(a.y, 0, 'f', 6)
                                           .arg(b.x, 0, 'f', 6)
                                           .arg(b.y, 0, 'f', 6)));
        }
}

void TestPalletPattern::requestErrorsNameTheFigure_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("error");
    QTest::addColumn<PalletFigure>("figure");
    QTest::newRow("pallet") << "palletLength" << 0.0 << "размеры паллеты"
                            << PalletFigure::PalletSize;
    QTest::newRow("pallet under a millimetre")
        << "palletLength" << 0.5 << "от 1 до 100 000 мм" << PalletFigure::PalletSize;
    QTest::newRow("box") << "boxHeight" << -1.0 << "размеры ящика" << PalletFigure::BoxSize;
    QTest::newRow("box beyond any pallet")
        << "boxLength" << 1e300 << "размеры ящика" << PalletFigure::BoxSize;
    QTest::newRow("pallet height")
        << "palletHeightMm" << -1.0 << "высота паллеты" << PalletFigure::PalletHeight;
    QTest::newRow("height below the pallet")
        << "maxHeightMm" << 100.0 << "высота груза" << PalletFigure::LoadHeight;
    QTest::newRow("height beyond any load")
        << "maxHeightMm" << 1e12 << "высота груза" << PalletFigure::LoadHeight;
    QTest::newRow("overhang") << "overhangMm" << -5.0 << "свес" << PalletFigure::Overhang;
    QTest::newRow("mass") << "boxMassKg" << -2.0 << "масса ящика" << PalletFigure::BoxMass;
    QTest::newRow("load mass") << "maxLoadKg" << 0.0 << "масса груза" << PalletFigure::MaxLoad;
    QTest::newRow("mass beyond any box")
        << "boxMassKg" << 1e308 << "не больше 100 000 кг" << PalletFigure::BoxMass;
    // Sizes that fit the limits one by one but no pallet load: the search would need gigabytes.
    QTest::newRow("boxes per layer")
        << "palletSides" << 100000.0 << "в слой" << PalletFigure::PalletSize;
    QTest::newRow("layers") << "boxHeight" << 0.001 << "слоёв" << PalletFigure::LoadHeight;
    // A side below any raster unit (a board of a nanometre): the areas still bound the layer.
    QTest::newRow("box side of nanometres")
        << "boxLength" << 5e-9 << "в слой" << PalletFigure::PalletSize;
}

void TestPalletPattern::requestErrorsNameTheFigure() {
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(QString, error);
    QFETCH(PalletFigure, figure);
    PalletRequest r;
    r.boxLength = 400;
    r.boxWidth = 300;
    r.boxHeight = 250;
    QVERIFY(!palletRequestFault(r));
    if (field == "palletLength")
        r.palletLength = value;
    else if (field == "palletSides")
        r.palletLength = r.palletWidth = value;
    else if (field == "boxHeight")
        r.boxHeight = value;
    else if (field == "boxLength")
        r.boxLength = value;
    else if (field == "maxHeightMm")
        r.maxHeightMm = value;
    else if (field == "palletHeightMm")
        r.palletHeightMm = value;
    else if (field == "overhangMm")
        r.overhangMm = value;
    else if (field == "maxLoadKg")
        r.maxLoadKg = value;
    else
        r.boxMassKg = value;
    const auto fault = palletRequestFault(r);
    QVERIFY(fault);
    QVERIFY2(fault->message.contains(error), qPrintable(fault->message));
    QCOMPARE(fault->figure, figure);
}

void TestPalletPattern::palletSizeTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("width");
    QTest::newRow("x") << "1200x800" << true << 1200.0 << 800.0;
    QTest::newRow("times") << "1200 × 1000" << true << 1200.0 << 1000.0;
    QTest::newRow("decimal comma") << "1140,5x1140" << true << 1140.5 << 1140.0;
    QTest::newRow("one size") << "1200" << false << 0.0 << 0.0;
    QTest::newRow("zero") << "0x800" << false << 0.0 << 0.0;
    QTest::newRow("words") << "euro" << false << 0.0 << 0.0;
}

void TestPalletPattern::palletSizeTexts() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    double l = 0, w = 0;
    QCOMPARE(parsePalletSize(text, l, w), ok);
    if (ok) {
        QFETCH(double, length);
        QFETCH(double, width);
        QCOMPARE(l, length);
        QCOMPARE(w, width);
    }
}

QTEST_APPLESS_MAIN(TestPalletPattern)
#include "tst_pallet_pattern.moc"
