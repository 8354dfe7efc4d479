// Changes that other desktops make to a shared catalogue (PostgreSQL) show here at once.
#include "db/catalogue_watcher.h"
#include "db/db_query.h"
#include "db/sql_dialect.h"
#include "ui/main_form.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace {
// Several imports in a row cost one read of the catalogue's boxes.
constexpr int kLoadBoxesRefreshMs = 500;
} // namespace

void TStandardsMainForm::WatchCatalogue() {
    FLoadBoxesRefresh = new QTimer(this);
    FLoadBoxesRefresh->setSingleShot(true);
    FLoadBoxesRefresh->setInterval(kLoadBoxesRefreshMs);
    connect(FLoadBoxesRefresh, &QTimer::timeout, this,
            [this] { handle([this] { RefreshLoadBoxes(); }); });
    FCatalogueWatcher = std::make_unique<CatalogueWatcher>(FConnection.get());
    connect(FCatalogueWatcher.get(), &CatalogueWatcher::changed, this,
            [this](const QString& what, int standardId) {
                handle([&] { CatalogueChanged(what, standardId); });
            });
    // Boxes other desktops imported, and a PDF they attached, while the server was away were
    // announced to no one here.
    connect(FCatalogueWatcher.get(), &CatalogueWatcher::reconnected, this, [this] {
        handle([this] {
            CatalogueChanged(QStringLiteral("boxes"), FCurrentStandardId);
            RecheckPdfAfterReconnect();
            // A grid that could not be read while the server was away is read now, once: when
            // this read fails too (a server that takes sessions but not reads), the next try is
            // the user's, so failures do not follow one another by themselves.
            if (FGridReadFailed && FCurrentIsDimensional && !FShowPdf && FBoxesQuery &&
                !FBoxesQuery->active()) {
                const auto once = qScopeGuard([this] { FGridReadFailed = false; });
                LoadBoxes();
            }
        });
    });
}

void TStandardsMainForm::CatalogueChanged(const QString& what, int standardId) {
    // The window's own import is writing: what is read now would show its rows before they are
    // committed or rolled back. The change is taken up once the import has ended.
    if (FConnection && FConnection->inTransaction()) {
        QTimer::singleShot(kLoadBoxesRefreshMs, this, [this, what, standardId] {
            handle([&] { CatalogueChanged(what, standardId); });
        });
        return;
    }
    // The fit search and the JSON API look through every standard's boxes, and every view of a
    // box uses the grades and profiles.
    if (what == QLatin1String("boxes") || what == QLatin1String("figures"))
        FLoadBoxesRefresh->start();
    if (standardId != FCurrentStandardId || !FConnection)
        return; // another standard: it is read afresh when the user opens it
    if (what == QLatin1String("boxes")) {
        if (!FCurrentIsDimensional || FShowPdf || !FBoxesQuery || !FBoxesQuery->active())
            return; // the sizes are not on screen; the next LoadBoxes reads them
        // The grid is read again with the user's search and sort; the current box stays current
        // (found by its id) and where it was on screen, however many rows came in above it.
        const int idColumn = FBoxesQuery->fieldIndex(QStringLiteral("Id"));
        const int before = FBoxesQuery->hasCurrentRow() ? FBoxesQuery->currentRow() : -1;
        const QVariant currentId =
            before >= 0 && idColumn >= 0 ? FBoxesQuery->value(before, idColumn) : QVariant();
        int scroll = FGrid->verticalScrollBar()->value();
        LoadBoxes(currentId);
        if (before >= 0 && FBoxesQuery->hasCurrentRow()) {
            const int moved = FBoxesQuery->currentRow() - before;
            scroll += FGrid->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                          ? moved
                          : moved * FGrid->verticalHeader()->defaultSectionSize();
        }
        FGrid->verticalScrollBar()->setValue(scroll);
        return;
    }
    if (what == QLatin1String("pdf")) {
        // Shown again even when the stored path is the same: attaching again replaces the file.
        FCurrentPdfPath = StoredPdfPath();
        if (FShowPdf || !FCurrentIsDimensional)
            ShowPdf();
    }
}

// A PDF attached elsewhere while this desktop's session was away is shown; the same one is not
// shown again, which would lose the reader's page. Every attach stores the same path, so a
// replaced PDF shows by the catalogue's copy differing from this desktop's.
void TStandardsMainForm::RecheckPdfAfterReconnect() {
    if (FCurrentStandardId <= 0 || !FConnection)
        return;
    // The window's own import is writing: looked at once it has ended.
    if (FConnection->inTransaction()) {
        QTimer::singleShot(kLoadBoxesRefreshMs, this,
                           [this] { handle([this] { RecheckPdfAfterReconnect(); }); });
        return;
    }
    if (StoredPdfPath() != FCurrentPdfPath || FetchSharedPdf())
        CatalogueChanged(QStringLiteral("pdf"), FCurrentStandardId);
}

QString TStandardsMainForm::StoredPdfPath() {
    DbQuery query(FConnection.get());
    query.setSql(FDialect->standardById());
    query.setParam(QStringLiteral("id"), FCurrentStandardId);
    query.open();
    const int column = query.fieldIndex(QStringLiteral("PdfPath"));
    return column >= 0 && query.recordCount() > 0 ? DbField(query, column).asString() : QString();
}
