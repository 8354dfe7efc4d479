// The thickness-aware blank and its dieline: boxes worked by hand, properties of the drawing, and
// refusals of bad input.
#include "base/errors.h"
#include "box/blank_geometry.h"
#include "box/board_profile.h"
#include "box/dieline.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

Q_DECLARE_METATYPE(BoxSizeMm)
Q_DECLARE_METATYPE(BoardProfile)

namespace {
BoardProfile profile(const QString& flute) {
    const auto p = findBoardProfile(defaultBoardProfiles(), flute);
    if (!p)
        qFatal("no default profile %s", qPrintable(flute));
    return *p;
}

// The figures of the worked example: B flute with the joint's panel left as it is.
BoardProfile exampleProfile() {
    BoardProfile p;
    p.flute = QStringLiteral("B");
    p.thicknessMm = 3;
    p.panelAllowanceMm = {3, 3, 3, 0};
    p.endAllowanceMm = 3;
    p.flapAllowanceMm = 1;
    p.glueFlapMm = 30;
    p.slotMm = 6;
    return p;
}

bool near(double a, double b) {
    return std::abs(a - b) < 1e-9 * std::max(1.0, std::abs(b));
}

// Point in polygon (the outline) by ray casting; points on the outline count as inside.
bool onSegment(double px, double py, const DielineSegment& s) {
    const double cross = (s.x2 - s.x1) * (py - s.y1) - (s.y2 - s.y1) * (px - s.x1);
    if (std::abs(cross) > 1e-7)
        return false;
    return px >= std::min(s.x1, s.x2) - 1e-9 && px <= std::max(s.x1, s.x2) + 1e-9 &&
           py >= std::min(s.y1, s.y2) - 1e-9 && py <= std::max(s.y1, s.y2) + 1e-9;
}
bool onOutline(double px, double py, const std::vector<DielineSegment>& outline) {
    for (const DielineSegment& s : outline)
        if (onSegment(px, py, s))
            return true;
    return false;
}
bool strictlyInside(double px, double py, const std::vector<DielineSegment>& outline) {
    if (onOutline(px, py, outline))
        return false;
    bool inside = false;
    for (const DielineSegment& s : outline)
        if ((s.y1 > py) != (s.y2 > py) && px < (s.x2 - s.x1) * (py - s.y1) / (s.y2 - s.y1) + s.x1)
            inside = !inside;
    return inside;
}
} // namespace

class TestBlankGeometry : public QObject {
    Q_OBJECT
private slots:
    void workedByHand_data();
    void workedByHand();
    void issueExample();
    void outerSizes();
    void dielineProperties_data();
    void dielineProperties();
    void lengthsMatchHandSums();
    void refusesNonsense_data();
    void refusesNonsense();
    void profileLookup();
};

// The seven boxes of ГОСТ 16535-95 in the shipped B and BC profiles. By hand, with t the board
// thickness: panels L + t, B + t, L + t, B + t; body H + 2t; flap B/2 + t/2; joint 30 mm (B) or
// 40 mm (BC). So the blank is 2L + 2B + 4t + joint long and B + H + 3t wide.
void TestBlankGeometry::workedByHand_data() {
    QTest::addColumn<QString>("flute");
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("B");
    QTest::addColumn<double>("H");
    QTest::addColumn<double>("lengthPanel");
    QTest::addColumn<double>("widthPanel");
    QTest::addColumn<double>("flap");
    QTest::addColumn<double>("body");
    QTest::addColumn<double>("blankLength");
    QTest::addColumn<double>("blankWidth");
    // B: t = 3, 2L + 2B + 42 by B + H + 9.
    QTest::newRow("B №1 380×380×190")
        << "B" << 380. << 380. << 190. << 383. << 383. << 191.5 << 196. << 1562. << 579.;
    QTest::newRow("B №2 380×285×190")
        << "B" << 380. << 285. << 190. << 383. << 288. << 144. << 196. << 1372. << 484.;
    QTest::newRow("B №3 380×253×285")
        << "B" << 380. << 253. << 285. << 383. << 256. << 128. << 291. << 1308. << 547.;
    QTest::newRow("B №4 380×253×190")
        << "B" << 380. << 253. << 190. << 383. << 256. << 128. << 196. << 1308. << 452.;
    QTest::newRow("B №5 317×253×253")
        << "B" << 317. << 253. << 253. << 320. << 256. << 128. << 259. << 1182. << 515.;
    QTest::newRow("B №6 317×253×162")
        << "B" << 317. << 253. << 162. << 320. << 256. << 128. << 168. << 1182. << 424.;
    QTest::newRow("B №7 253×253×190")
        << "B" << 253. << 253. << 190. << 256. << 256. << 128. << 196. << 1054. << 452.;
    // BC: t = 6.4, 2L + 2B + 65.6 by B + H + 19.2.
    QTest::newRow("BC №1 380×380×190")
        << "BC" << 380. << 380. << 190. << 386.4 << 386.4 << 193.2 << 202.8 << 1585.6 << 589.2;
    QTest::newRow("BC №2 380×285×190")
        << "BC" << 380. << 285. << 190. << 386.4 << 291.4 << 145.7 << 202.8 << 1395.6 << 494.2;
    QTest::newRow("BC №3 380×253×285")
        << "BC" << 380. << 253. << 285. << 386.4 << 259.4 << 129.7 << 297.8 << 1331.6 << 557.2;
    QTest::newRow("BC №4 380×253×190")
        << "BC" << 380. << 253. << 190. << 386.4 << 259.4 << 129.7 << 202.8 << 1331.6 << 462.2;
    QTest::newRow("BC №5 317×253×253")
        << "BC" << 317. << 253. << 253. << 323.4 << 259.4 << 129.7 << 265.8 << 1205.6 << 525.2;
    QTest::newRow("BC №6 317×253×162")
        << "BC" << 317. << 253. << 162. << 323.4 << 259.4 << 129.7 << 174.8 << 1205.6 << 434.2;
    QTest::newRow("BC №7 253×253×190")
        << "BC" << 253. << 253. << 190. << 259.4 << 259.4 << 129.7 << 202.8 << 1077.6 << 462.2;
}

void TestBlankGeometry::workedByHand() {
    QFETCH(QString, flute);
    QFETCH(double, L);
    QFETCH(double, B);
    QFETCH(double, H);
    QFETCH(double, lengthPanel);
    QFETCH(double, widthPanel);
    QFETCH(double, flap);
    QFETCH(double, body);
    QFETCH(double, blankLength);
    QFETCH(double, blankWidth);
    const BlankGeometry g = computeBlankGeometry({L, B, H}, profile(flute));
    QCOMPARE(g.flute, flute);
    QVERIFY(near(g.panelsMm[0], lengthPanel));
    QVERIFY(near(g.panelsMm[1], widthPanel));
    QVERIFY(near(g.panelsMm[2], lengthPanel));
    QVERIFY(near(g.panelsMm[3], widthPanel));
    QVERIFY(near(g.flapMm, flap));
    QVERIFY(near(g.bodyHeightMm, body));
    QVERIFY2(near(g.blankLengthMm, blankLength), qPrintable(QString::number(g.blankLengthMm)));
    QVERIFY2(near(g.blankWidthMm, blankWidth), qPrintable(QString::number(g.blankWidthMm)));
    QVERIFY(near(g.blankAreaM2, blankLength * blankWidth / 1e6));
    QCOMPARE(g.slotMm, 6.0);
    QCOMPARE(g.glueFlapMm, flute == QLatin1String("BC") ? 40.0 : 30.0);
}

// 30 + 383 + 288 + 383 + 285 = 1369 by 2 × 143.5 + 196 = 483.
void TestBlankGeometry::issueExample() {
    const BlankGeometry g = computeBlankGeometry({380, 285, 190}, exampleProfile());
    QCOMPARE(g.panelsMm, (std::array<double, 4>{383, 288, 383, 285}));
    QCOMPARE(g.flapMm, 143.5);
    QCOMPARE(g.bodyHeightMm, 196.0);
    QCOMPARE(g.blankLengthMm, 1369.0);
    QCOMPARE(g.blankWidthMm, 483.0);
    QCOMPARE(g.blankAreaM2, 1369.0 * 483.0 / 1e6);
    QCOMPARE(g.outer.length, 386.0);
    QCOMPARE(g.outer.width, 291.0);
    QCOMPARE(g.outer.height, 202.0);
}

void TestBlankGeometry::outerSizes() {
    // L + 2t, B + 2t, H + 4t for every shipped profile.
    for (const BoardProfile& p : defaultBoardProfiles()) {
        const BoxSizeMm o = outerSizeFromInner({300, 200, 150}, p);
        QVERIFY(near(o.length, 300 + 2 * p.thicknessMm));
        QVERIFY(near(o.width, 200 + 2 * p.thicknessMm));
        QVERIFY(near(o.height, 150 + 4 * p.thicknessMm));
    }
    const BoxSizeMm bc = outerSizeFromInner({380, 285, 190}, profile(QStringLiteral("BC")));
    QVERIFY(near(bc.length, 392.8) && near(bc.width, 297.8) && near(bc.height, 215.6));
}

void TestBlankGeometry::dielineProperties_data() {
    QTest::addColumn<BoardProfile>("board");
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("B");
    QTest::addColumn<double>("H");
    for (const BoardProfile& p : defaultBoardProfiles()) {
        QTest::addRow("%s 380×285×190", qPrintable(p.flute)) << p << 380. << 285. << 190.;
        QTest::addRow("%s square 253", qPrintable(p.flute)) << p << 253. << 253. << 253.;
    }
    QTest::newRow("example profile") << exampleProfile() << 380. << 285. << 190.;
    // A low tray: the joint's cuts flatten so that half the body stays a straight glue edge.
    QTest::newRow("B low 300×200×20") << profile("B") << 300. << 200. << 20.;
    // Random boxes that the default B profile accepts (fixed seed: the same cases every run).
    QRandomGenerator random(16);
    for (int i = 0; i < 40; ++i) {
        const double L = 80 + random.bounded(900), B = 60 + random.bounded(L - 60),
                     H = 70 + random.bounded(800.0);
        QTest::addRow("random %d: %g×%g×%g", i, L, B, H) << profile("B") << L << B << H;
    }
}

void TestBlankGeometry::dielineProperties() {
    QFETCH(BoardProfile, board);
    QFETCH(double, L);
    QFETCH(double, B);
    QFETCH(double, H);
    const BlankGeometry g = computeBlankGeometry({L, B, H}, board);
    const Dieline d = buildDieline(g);

    // The panels and the joint add up to the blank's length, flaps and body to its width.
    QVERIFY(near(g.glueFlapMm + g.panelsMm[0] + g.panelsMm[1] + g.panelsMm[2] + g.panelsMm[3],
                 d.lengthMm));
    QVERIFY(near(2 * g.flapMm + g.bodyHeightMm, d.widthMm));
    // The joint's end cuts are at most 45° and leave half the body a straight glue edge.
    QVERIFY(g.jointBevelMm > 0 && g.jointBevelMm <= g.glueFlapMm);
    QVERIFY(g.bodyHeightMm - 2 * g.jointBevelMm >= g.bodyHeightMm / 2 - 1e-9);

    // The outline is closed: each cut starts where the one before ended.
    QVERIFY(d.cuts.size() >= 4);
    for (size_t i = 0; i < d.cuts.size(); ++i) {
        const DielineSegment& a = d.cuts[i];
        const DielineSegment& b = d.cuts[(i + 1) % d.cuts.size()];
        QVERIFY2(a.x2 == b.x1 && a.y2 == b.y1,
                 qPrintable(QStringLiteral("gap after cut %1").arg(i)));
        QVERIFY(a.length() > 0);
    }
    // It spans exactly the blank.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const DielineSegment& s : d.cuts) {
        minX = std::min({minX, s.x1, s.x2});
        maxX = std::max({maxX, s.x1, s.x2});
        minY = std::min({minY, s.y1, s.y2});
        maxY = std::max({maxY, s.y1, s.y2});
    }
    QCOMPARE(minX, 0.0);
    QCOMPARE(minY, 0.0);
    QVERIFY(near(maxX, d.lengthMm));
    QVERIFY(near(maxY, d.widthMm));

    // Creases run inside the outline: their middles strictly inside, their ends inside or on it.
    QCOMPARE(d.creases.size(), size_t(12));
    for (const DielineSegment& s : d.creases) {
        QVERIFY(strictlyInside((s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2, d.cuts));
        for (const auto& [x, y] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}})
            QVERIFY(onOutline(x, y, d.cuts) || strictlyInside(x, y, d.cuts));
    }

    // Dimension lines: joint and four panels, overall length, flap, body, flap, overall width.
    QCOMPARE(d.dimensions.size(), size_t(10));
    QVERIFY(near(d.dimensions[5].value, d.lengthMm));
    QVERIFY(near(d.dimensions[9].value, d.widthMm));
}

// The outline by hand: along the bottom the blank length less the joint, plus two sides of a
// slot (each a flap deep) for each of three slots; the same along the top; the right edge; the
// two flap edges beside the joint; the joint's two 45° cuts and its free edge. Creases: the
// flap folds along each edge less three slots, and four body folds.
void TestBlankGeometry::lengthsMatchHandSums() {
    const Dieline d = buildDieline(computeBlankGeometry({380, 285, 190}, exampleProfile()));
    // 2 × (1339 + 6 × 143.5) + 483 + 2 × 143.5 + 2 × 30√2 + (196 − 60)
    const double cut = 2 * (1339 + 6 * 143.5) + 483 + 2 * 143.5 + 60 * std::sqrt(2.0) + 136;
    QVERIFY2(near(totalLength(d.cuts), cut), qPrintable(QString::number(totalLength(d.cuts))));
    QVERIFY(std::abs(totalLength(d.cuts) - 5390.853) < 0.001);
    // 2 × (1339 − 18) + 4 × 196
    QCOMPARE(totalLength(d.creases), 2.0 * 1321 + 4 * 196);
}

void TestBlankGeometry::refusesNonsense_data() {
    QTest::addColumn<BoxSizeMm>("inner");
    QTest::addColumn<BoardProfile>("board");
    QTest::addColumn<QString>("message"); // a part of the message
    const BoardProfile b = profile(QStringLiteral("B"));
    QTest::newRow("zero length") << BoxSizeMm{0, 200, 100} << b
                                 << "Длина ящика должна быть больше нуля";
    QTest::newRow("negative width")
        << BoxSizeMm{300, -5, 100} << b << "Ширина ящика должна быть больше нуля (задано: -5 мм)";
    QTest::newRow("height not a number")
        << BoxSizeMm{300, 200, qQNaN()} << b
        << "Высота ящика должна быть больше нуля (задано: не число)";
    QTest::newRow("infinite length") << BoxSizeMm{qInf(), 200, 100} << b << "Длина ящика";
    QTest::newRow("beyond any box")
        << BoxSizeMm{1e15, 200, 100} << b << "Длина ящика больше 100 000 мм (задано: 1e+15 мм)";
    QTest::newRow("wider than long")
        << BoxSizeMm{200, 300, 150} << b << "ширина ящика не должна превышать его длину";
    // A square box fails only through a profile whose flaps outgrow the length panels.
    BoardProfile longFlaps = b;
    longFlaps.flapAllowanceMm = 2;
    QTest::newRow("square box, flap allowance above half the panel's")
        << BoxSizeMm{380, 380, 190} << longFlaps
        << "прибавка к клапану профиля B (2 мм) больше половины прибавки к панели длины (3 мм)";
    QTest::newRow("joint as wide as the last panel")
        << BoxSizeMm{150, 25, 100} << b
        << "Клеевой клапан (30 мм) не меньше панели 4 без половины паза (25 мм)";
    QTest::newRow("joint exactly as wide as the panel less half a slot")
        << BoxSizeMm{150, 30, 100} << b
        << "Клеевой клапан (30 мм) не меньше панели 4 без половины паза (30 мм)";
    BoardProfile noThickness = b;
    noThickness.thicknessMm = qQNaN();
    QTest::newRow("missing thickness")
        << BoxSizeMm{300, 200, 150} << noThickness << "В профиле картона B не задана толщина";
    BoardProfile noFlap = b;
    noFlap.flapAllowanceMm = qQNaN();
    QTest::newRow("missing flap figure")
        << BoxSizeMm{300, 200, 150} << noFlap << "не задана прибавка к клапану";
    BoardProfile zeroThickness = b;
    zeroThickness.thicknessMm = 0;
    QTest::newRow("zero thickness")
        << BoxSizeMm{300, 200, 150} << zeroThickness << "толщина 0 мм вне допустимого диапазона";
    BoardProfile hugeSlot = b;
    hugeSlot.slotMm = 29;
    BoardProfile noSlot = b;
    noSlot.slotMm = 0;
    QTest::newRow("zero slot") << BoxSizeMm{300, 200, 150} << noSlot
                               << "ширина паза 0 мм вне допустимого диапазона (больше 0";
    QTest::newRow("slot wider than a panel")
        << BoxSizeMm{300, 20, 150} << hugeSlot << "Паз (29 мм) не меньше панели 2";
    BoardProfile negativeAllowance = b;
    negativeAllowance.panelAllowanceMm[3] = -1;
    QTest::newRow("negative allowance")
        << BoxSizeMm{300, 200, 150} << negativeAllowance << "прибавка к 4-й панели (ширина) -1 мм";
    BoardProfile unnamed = b;
    unnamed.flute.clear();
    QTest::newRow("no flute name")
        << BoxSizeMm{300, 200, 150} << unnamed << "У профиля картона нет названия";
}

void TestBlankGeometry::refusesNonsense() {
    QFETCH(BoxSizeMm, inner);
    QFETCH(BoardProfile, board);
    QFETCH(QString, message);
    try {
        computeBlankGeometry(inner, board);
        QFAIL("no failure");
    } catch (const Exception& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestBlankGeometry::profileLookup() {
    const auto& all = defaultBoardProfiles();
    QStringList flutes;
    for (const BoardProfile& p : all) {
        flutes << p.flute;
        QVERIFY2(boardProfileProblem(p).isEmpty(), qPrintable(boardProfileProblem(p)));
        QVERIFY(!p.source.isEmpty());
    }
    QCOMPARE(flutes, QStringList({"E", "B", "C", "EB", "BC"}));
    QCOMPARE(findBoardProfile(all, u"bc")->flute, QStringLiteral("BC"));
    QVERIFY(!findBoardProfile(all, u"В")); // Cyrillic Ve is no flute
    QVERIFY(!findBoardProfile(all, u"A"));
    QCOMPARE(QString::fromUtf16(kDefaultFlute), QStringLiteral("B"));
}

QTEST_APPLESS_MAIN(TestBlankGeometry)
#include "tst_blank_geometry.moc"
