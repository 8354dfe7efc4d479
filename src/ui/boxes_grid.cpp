// The box grid: its query, sort order, search and the width of the number column.
#include "base/text_rules.h"
#include "db/db_query.h"
#include "db/sql_dialect.h"
#include "ui/boxes_model.h"
#include "ui/main_form.h"
#include "ui/text_width.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableView>

namespace {
const QString kNumberColumn = QStringLiteral("Номер");

// Names compare without regard to the case of A–Z only; other letters must match exactly.
bool sameColumnName(const QString& a, const QString& b) {
    if (a.isEmpty() || a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

void TStandardsMainForm::LoadBoxes(const QVariant& keepBoxId) {
    if (!FCurrentIsDimensional || !FBoxesQuery)
        return;
    // Row changes are announced once the rows are read and the kept box is current, so the
    // selected-box document never shows the first row in between; the announcement (the query's
    // dataChanged) updates the selected box once.
    FBoxesQuery->disableControls();
    const auto announce = qScopeGuard([this] { FBoxesQuery->enableControls(); });
    const QString orderBy = FDialect->boxesOrderBy(FBoxSortField, FBoxSortAscending);
    FBoxesQuery->close();
    FBoxesQuery->setSql(FDialect->boxesList(orderBy));
    const QString search = trimControl(FBoxSearch->text());
    FBoxesQuery->setParam(QStringLiteral("sid"), FCurrentStandardId);
    // Only its emptiness is asked (see the standards list: ODBC and long texts).
    FBoxesQuery->setParam(QStringLiteral("q"), search.left(1));
    FBoxesQuery->setParam(QStringLiteral("likeq"),
                          QStringLiteral("%") + search + QStringLiteral("%"));
    try {
        FBoxesQuery->open();
    } catch (...) {
        FGridReadFailed = true;
        UpdateSelectedBox(); // an empty grid hands on no box, whatever was current before
        throw;
    }
    FGridReadFailed = false;
    const int idColumn = FBoxesQuery->fieldIndex(QStringLiteral("Id"));
    if (keepBoxId.isValid() && idColumn >= 0) {
        for (int row = 0; row < FBoxesQuery->recordCount(); ++row)
            if (FBoxesQuery->value(row, idColumn) == keepBoxId) {
                FBoxesQuery->moveTo(row);
                break;
            }
    }
    FGrid->setColumnHidden(0, true);
    FitNumberColumn();
}

void TStandardsMainForm::BoxTitleClick(int column) {
    if (column < 0 || !FBoxesQuery || !FBoxesQuery->active() ||
        column >= FBoxesSource->columnCount())
        return;
    const QString name = FBoxesSource->columnName(column);
    if (name == QLatin1String("Id"))
        return;
    if (sameColumnName(FBoxSortField, name)) {
        FBoxSortAscending = !FBoxSortAscending;
    } else {
        FBoxSortField = name;
        FBoxSortAscending = true;
    }
    LoadBoxes();
    for (int c = 0; c < FBoxesSource->columnCount(); ++c)
        FBoxesSource->setColumnTitle(c, FBoxesSource->columnName(c));
    for (int c = 0; c < FBoxesSource->columnCount(); ++c)
        if (sameColumnName(FBoxesSource->columnName(c), name))
            FBoxesSource->setColumnTitle(
                c, FBoxesSource->columnName(c) + u' ' +
                       (FBoxSortAscending ? QStringLiteral("▲") : QStringLiteral("▼")));
}

void TStandardsMainForm::FitNumberColumn() {
    if (FBoxesSource->columnCount() < 2 || !FBoxesQuery || !FBoxesQuery->active())
        return;
    TextWidthMeter metrics(FGrid->font()); // the data font, not the bold title font
    int width =
        metrics.width(FBoxesSource->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString()) + 28;
    if (FBoxesQuery->hasCurrentRow()) {
        const int bookmark = FBoxesQuery->getBookmark();
        FBoxesQuery->disableControls();
        const auto restore = qScopeGuard([&] {
            if (FBoxesQuery->bookmarkValid(bookmark))
                FBoxesQuery->gotoBookmark(bookmark);
            FBoxesQuery->enableControls();
        });
        const DbField number = FBoxesQuery->fieldByName(kNumberColumn);
        for (FBoxesQuery->first(); !FBoxesQuery->eof(); FBoxesQuery->next()) {
            width = qMax(width, metrics.width(number.displayText()) + 28);
            if (width >= 180)
                break; // the width is capped at 180: no row can change it now
        }
    }
    FGrid->setColumnWidth(1, qBound(70, width, 180));
}

void TStandardsMainForm::ShowGridNote() {
    // Runs on every new result of the grid's query, so the note never outlives its grid.
    const bool empty = FBoxesQuery && FBoxesQuery->active() && FBoxesQuery->recordCount() == 0;
    if (!empty) {
        FGridNote->hide();
        return;
    }
    const QString search = trimControl(FBoxSearch->text());
    FGridNote->setText(
        search.isEmpty()
            ? QStringLiteral("Таблица размеров этого ГОСТа не внесена.\n"
                             "Её можно добавить из книги Excel кнопкой «Импорт Excel».")
            : QStringLiteral("Ни один номер ящика не подходит под «%1».").arg(search));
    FGridNote->show();
}
