// Speed of the fit search on a catalogue of 100 000 boxes next to a bare scan of the same rows,
// and the pallet layer search over 1 000 random box footprints: boxes per layer of the block
// patterns, of the full search and of the area bound, and the time per case.
#include "base/program_folder.h"
#include "base/settings.h"
#include "bench_timing.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "load/catalog_boxes.h"
#include "load/fit_search.h"
#include "load/pallet_pattern.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr int kBoxes = 100000;
constexpr int kStandards = 100;
constexpr int kFootprints = 1000;

void fillCatalogue(DbConnection& db) {
    runSchemaScript(db, SqlDialect(DbBackend::Sqlite));
    DbTransaction t(db);
    for (int s = 1; s <= kStandards; ++s)
        db.execSql(QStringLiteral("INSERT INTO Standards(Code,Title,IsDimensional) VALUES(?,?,1)"),
                   {QStringLiteral("%1-2000").arg(10000 + s), QStringLiteral("Ящики")});
    QRandomGenerator random(7);
    for (int i = 0; i < kBoxes; ++i)
        db.execSql(QStringLiteral("INSERT INTO Boxes(StandardId,BoxNumber,LengthMm,WidthMm,"
                                  "HeightMm,BoardGrade) VALUES(?,?,?,?,?,?)"),
                   {1 + i % kStandards, QString::number(i), 100 + random.bounded(700),
                    100 + random.bounded(500), 50 + random.bounded(600), QStringLiteral("Т23")});
    t.commit();
}

void fitSearch() {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("data"));
    QDir().mkpath(dir.filePath("sql"));
    QFile::copy(QStringLiteral(VELTARA_SQL_DIR "/schema.sqlite.sql"),
                dir.filePath("sql/schema.sqlite.sql"));
    setProgramFolderOverride(dir.path());
    DbConnection db;
    connectCatalog(db, loadSettings());
    fillCatalogue(db);

    FitRequest request;
    request.length = 300;
    request.width = 200;
    request.height = 150;
    request.clearance = 5; // the figure the README's measurement was taken with
    request.allowTipping = true;
    std::vector<CatalogBox> boxes;
    std::size_t found = 0;
    const double load = medianMs(5, [&] { boxes = loadCatalogBoxes(db); });
    const double search = medianMs(21, [&] { found = searchFits(boxes, request).size(); });
    // The bare scan: the same rows read once and every size looked at, no test and no sort.
    double sink = 0;
    const double bare = medianMs(21, [&] {
        for (const CatalogBox& b : boxes)
            sink += b.length + b.width + b.height;
    });
    const double bareQuery = medianMs(5, [&] {
        DbRows rows;
        db.select(QStringLiteral("SELECT LengthMm,WidthMm,HeightMm FROM Boxes"), {}, rows);
        sink += rows.rows;
    });
    // Sizes on a 100 mm module, as many standards have them: equal volumes by the thousand,
    // ordered by standard and number.
    std::vector<CatalogBox> tied = boxes;
    for (CatalogBox& b : tied) {
        b.length = 100 * std::ceil(b.length / 100);
        b.width = 100 * std::ceil(b.width / 100);
        b.height = 100 * std::ceil(b.height / 100);
    }
    const double searchTied = medianMs(11, [&] { found = searchFits(tied, request).size(); });
    std::printf("load.fit_tied_found %d\n", int(found));
    std::printf("load.fit_search_tied_ms %.3f\n", searchTied);
    found = searchFits(boxes, request).size();
    std::printf("load.fit_boxes %d\n", int(boxes.size()));
    std::printf("load.fit_found %d\n", int(found));
    std::printf("load.fit_search_ms %.3f\n", search);
    std::printf("load.fit_bare_scan_ms %.3f\n", bare);
    std::printf("load.fit_search_to_bare_scan_ratio %.2f\n", search / std::max(bare, 1e-6));
    std::printf("load.fit_catalogue_query_ms %.3f\n", load);
    std::printf("load.fit_bare_query_ms %.3f\n", bareQuery);
    if (sink < 0)
        std::printf("%f\n", sink);
    setProgramFolderOverride(QString());
}

void palletLayers() {
    QRandomGenerator random(20240517);
    const struct {
        double length, width;
        const char* name;
    } pallets[] = {{1200, 800, "1200x800"}, {1200, 1000, "1200x1000"}};
    for (const auto& pallet : pallets) {
        long blockSum = 0, fullSum = 0, boundSum = 0, rasterSum = 0;
        int reachBound = 0, reachRaster = 0, beatBlock = 0;
        double slowest = 0;
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < kFootprints; ++i) {
            const double l = 150 + random.bounded(4501) / 10.0;
            const double w = 150 + random.bounded(4501) / 10.0;
            QElapsedTimer one;
            one.start();
            const int full = int(bestLayerPattern(pallet.length, pallet.width, l, w).boxes.size());
            slowest = std::max(slowest, double(one.nsecsElapsed()) / 1e6);
            const int block = int(blockPattern(pallet.length, pallet.width, l, w).boxes.size());
            const int bound = areaBound(pallet.length, pallet.width, l, w);
            const int raster = rasterAreaBound(pallet.length, pallet.width, l, w);
            rasterSum += raster;
            reachRaster += full == raster;
            blockSum += block;
            fullSum += full;
            boundSum += bound;
            reachBound += full == bound;
            beatBlock += full > block;
        }
        const double ms = double(total.nsecsElapsed()) / 1e6;
        std::printf("load.pallet_block_per_layer[%s] %.3f\n", pallet.name,
                    double(blockSum) / kFootprints);
        std::printf("load.pallet_full_per_layer[%s] %.3f\n", pallet.name,
                    double(fullSum) / kFootprints);
        std::printf("load.pallet_area_bound_per_layer[%s] %.3f\n", pallet.name,
                    double(boundSum) / kFootprints);
        std::printf("load.pallet_raster_bound_per_layer[%s] %.3f\n", pallet.name,
                    double(rasterSum) / kFootprints);
        std::printf("load.pallet_cases_at_bound[%s] %d of %d\n", pallet.name, reachBound,
                    kFootprints);
        std::printf("load.pallet_cases_at_raster_bound[%s] %d of %d\n", pallet.name, reachRaster,
                    kFootprints);
        std::printf("load.pallet_cases_beating_block[%s] %d of %d\n", pallet.name, beatBlock,
                    kFootprints);
        std::printf("load.pallet_ms_per_case[%s] %.3f\n", pallet.name, ms / kFootprints);
        std::printf("load.pallet_slowest_case_ms[%s] %.3f\n", pallet.name, slowest);
    }
}
// The search's own limits, met by pallets of several metres (the API takes sides up to 100 m):
// the slowest of a few such requests, each of which holds one of the API's threads meanwhile.
void largePallets() {
    double slowest = 0;
    for (double side : {4000.0, 6000.0, 9500.0, 10300.0})
        for (const auto& box : {std::pair{389.0, 294.0}, std::pair{392.8, 297.8},
                                std::pair{384.5, 289.5}, std::pair{386.0, 386.0}}) {
            QElapsedTimer one;
            one.start();
            bestLayerPattern(side, side, box.first, box.second);
            slowest = std::max(slowest, double(one.nsecsElapsed()) / 1e6);
        }
    std::printf("load.pallet_large_slowest_case_ms %.3f\n", slowest);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    fitSearch();
    palletLayers();
    largePallets();
    return 0;
}
