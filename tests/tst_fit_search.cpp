#include "base/settings.h"
#include "db/catalog_bootstrap.h"
#include "db/seed_loader.h"
#include "load/fit_search.h"
#include "test_support.h"

#include <QTest>

namespace {
CatalogBox box(const char* gost, const char* number, double l, double b, double h) {
    CatalogBox c;
    c.gost = QString::fromUtf8(gost);
    c.number = QString::fromUtf8(number);
    c.length = l;
    c.width = b;
    c.height = h;
    return c;
}

const std::vector<CatalogBox> kBoxes{
    box("ГОСТ 1", "1", 310, 210, 160), // 300 × 200 × 150 with exactly 5 mm a side
    box("ГОСТ 1", "2", 400, 300, 200), // roomy
    box("ГОСТ 2", "7", 210, 310, 160), // the same box, sides named the other way round
    box("ГОСТ 2", "8", 309, 210, 160), // 1 mm short in length
    box("ГОСТ 2", "9", 310, 160, 210), // holds it only laid on its side
    box("ГОСТ 3", "A", 610, 210, 160), // two side by side along the length
};

QStringList numbers(const std::vector<FitResult>& fits) {
    QStringList list;
    for (const FitResult& f : fits)
        list << kBoxes[std::size_t(f.index)].gost + "/" + kBoxes[std::size_t(f.index)].number;
    return list;
}
} // namespace

class TestFitSearch : public QObject {
    Q_OBJECT
private slots:
    void searches_data();
    void searches();
    void tiesInCatalogueOrderAndEmptyRowsNever();
    void fillAndOrientationOfTheBest();
    void decimalSizesThatFillTheBoxExactly();
    void invalidRequestsNameTheFigure_data();
    void invalidRequestsNameTheFigure();
    void shippedCatalogueIsReadInOneQuery();
};

void TestFitSearch::searches_data() {
    QTest::addColumn<bool>("tipping");
    QTest::addColumn<int>("alongLength");
    QTest::addColumn<double>("clearance");
    QTest::addColumn<QStringList>("found");
    // Least waste first; equal boxes by standard, then number.
    QTest::newRow("upright") << false << 1 << 5.0
                             << QStringList{"ГОСТ 1/1", "ГОСТ 2/7", "ГОСТ 3/A", "ГОСТ 1/2"};
    QTest::newRow("may lie on its side")
        << true << 1 << 5.0
        << QStringList{"ГОСТ 1/1", "ГОСТ 2/7", "ГОСТ 2/9", "ГОСТ 3/A", "ГОСТ 1/2"};
    QTest::newRow("no clearance") << false << 1 << 0.0
                                  << QStringList{"ГОСТ 2/8", "ГОСТ 1/1", "ГОСТ 2/7", "ГОСТ 3/A",
                                                 "ГОСТ 1/2"};
    QTest::newRow("two along the length") << false << 2 << 5.0 << QStringList{"ГОСТ 3/A"};
}

void TestFitSearch::searches() {
    QFETCH(bool, tipping);
    QFETCH(int, alongLength);
    QFETCH(double, clearance);
    QFETCH(QStringList, found);
    FitRequest r;
    r.length = 300;
    r.width = 200;
    r.height = 150;
    r.clearance = clearance;
    r.allowTipping = tipping;
    r.alongLength = alongLength;
    QCOMPARE(numbers(searchFits(kBoxes, r)), found);
}

// Equal boxes come in the catalogue's order (codes and numbers compared as numbers), and a row
// without sizes holds nothing, not even a product of a tenth of a micrometre.
void TestFitSearch::tiesInCatalogueOrderAndEmptyRowsNever() {
    const std::vector<CatalogBox> boxes{
        box("ГОСТ 13511-2006", "1", 300, 200, 150), box("ГОСТ 9142-2014", "10", 300, 200, 150),
        box("ГОСТ 9142-2014", "9", 300, 200, 150), box("ГОСТ 9142-2014", "", 0, 0, 0)};
    FitRequest r;
    r.length = 290;
    r.width = 190;
    r.height = 140;
    r.clearance = 5;
    QStringList order;
    for (const FitResult& f : searchFits(boxes, r))
        order << boxes[std::size_t(f.index)].gost + "/" + boxes[std::size_t(f.index)].number;
    QCOMPARE(order, (QStringList{"ГОСТ 9142-2014/9", "ГОСТ 9142-2014/10", "ГОСТ 13511-2006/1"}));
    r.length = r.width = r.height = 1e-7;
    r.clearance = 0;
    QCOMPARE(searchFits(boxes, r).size(), std::size_t(3));
}

// Decimal sizes summed in binary come out a hair above the box they fill exactly; it still holds
// them.
void TestFitSearch::decimalSizesThatFillTheBoxExactly() {
    const std::vector<CatalogBox> boxes{box("ГОСТ 16535-95", "2", 380, 285, 190)};
    FitRequest across; // 3 × 93.4 + 2 × 2.4 = 285
    across.length = 300;
    across.width = 93.4;
    across.height = 150;
    across.alongWidth = 3;
    across.clearance = 2.4;
    FitRequest along = across; // 3 × 126.4 + 2 × 0.4 = 380
    along.length = 126.4;
    along.width = 200;
    along.alongWidth = 1;
    along.alongLength = 3;
    along.clearance = 0.4;
    for (const FitRequest& r : {across, along})
        QCOMPARE(searchFits(boxes, r).size(), std::size_t(1));
}

void TestFitSearch::fillAndOrientationOfTheBest() {
    FitRequest r;
    r.length = 300;
    r.width = 200;
    r.height = 150;
    r.clearance = 5;
    const std::vector<FitResult> fits = searchFits(kBoxes, r);
    // 9 000 000 / (310 × 210 × 160 = 10 416 000) = 86.41 %.
    QVERIFY(qAbs(fits[0].fillPercent - 86.4055) < 0.001);
    QVERIFY(qAbs(fits[0].wastedVolumeDm3 - 1.416) < 1e-9);
    QCOMPARE(fits[0].placed, (std::array<double, 3>{300, 200, 150}));
    QVERIFY(!fits[0].tipped);
    // The box named the other way round holds the product turned about the vertical axis.
    QCOMPARE(fits[1].placed, (std::array<double, 3>{200, 300, 150}));
    r.allowTipping = true;
    const std::vector<FitResult> tipped = searchFits(kBoxes, r);
    QCOMPARE(kBoxes[std::size_t(tipped[2].index)].number, QStringLiteral("9"));
    QVERIFY(tipped[2].tipped);
    QCOMPARE(tipped[2].placed, (std::array<double, 3>{300, 150, 200}));
    QVERIFY(orientationText(tipped[2]).endsWith(QStringLiteral("на боку")));
}

void TestFitSearch::invalidRequestsNameTheFigure_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("error");
    QTest::newRow("length") << 0 << "длина товара";
    QTest::newRow("height") << 1 << "высота товара";
    QTest::newRow("clearance") << 2 << "зазор";
    QTest::newRow("grid") << 3 << "число товаров";
}

void TestFitSearch::invalidRequestsNameTheFigure() {
    QFETCH(int, which);
    QFETCH(QString, error);
    FitRequest r;
    r.length = 300;
    r.width = 200;
    r.height = 150;
    if (which == 0)
        r.length = 0;
    else if (which == 1)
        r.height = std::nan("");
    else if (which == 2)
        r.clearance = -1;
    else
        r.alongHeight = 0;
    QVERIFY2(fitRequestError(r).contains(error), qPrintable(fitRequestError(r)));
    QVERIFY(searchFits(kBoxes, r).empty());
}

void TestFitSearch::shippedCatalogueIsReadInOneQuery() {
    TempProgramFolder folder;
    DbConnection db;
    connectCatalog(db, loadSettings());
    runSchemaScript(db, SqlDialect(testBackend()));
    ensureSeedData(db, SqlDialect(testBackend()));
    // A document standard with a box row: its box is no candidate.
    db.execSql(QStringLiteral("INSERT INTO Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm) "
                              "SELECT Id,'X',1000,1000,1000 FROM Standards WHERE IsDimensional=0 "
                              "LIMIT 1"));
    const std::vector<CatalogBox> boxes = loadCatalogBoxes(db);
    QCOMPARE(boxes.size(), std::size_t(7)); // the boxes of ГОСТ 16535-95
    for (const CatalogBox& b : boxes)
        QCOMPARE(b.gost, QStringLiteral("ГОСТ 16535-95"));
    FitRequest r;
    r.length = 370;
    r.width = 370;
    r.height = 180;
    const std::vector<FitResult> fits = searchFits(boxes, r);
    QCOMPARE(fits.size(), std::size_t(1));
    const CatalogBox& best = boxes[std::size_t(fits[0].index)];
    QCOMPARE(best.number, QStringLiteral("1")); // 380 × 380 × 190
    QCOMPARE(best.boardGrade, QStringLiteral("Т22"));
}

QTEST_MAIN(TestFitSearch)
#include "tst_fit_search.moc"
