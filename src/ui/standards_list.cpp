// The standards list: groups with header rows, search, filter and sort.
#include "db/db_query.h"
#include "db/sql_dialect.h"
#include "db/standards_search.h"
#include "ui/dieline_view.h"
#include "ui/main_form.h"
#include "ui/standards_list_box.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {
const QString kDimensionalHeader = QStringLiteral("──── РАЗМЕРНЫЕ ГОСТЫ ────");
const QString kDocumentHeader = QStringLiteral("──── НЕРАЗМЕРНЫЕ ГОСТЫ ────");

// Row text: "▦ " or "PDF ", then "ГОСТ ", the code, " — " and the title.
QString standardRowText(bool dimensional, const QString& code, const QString& title) {
    return (dimensional ? QStringLiteral("▦ ") : QStringLiteral("PDF ")) + QStringLiteral("ГОСТ ") +
           code + QStringLiteral(" — ") + title;
}
} // namespace

void TStandardsMainForm::LoadStandards() {
    // The filter in force shows as a pressed button.
    BAll->setChecked(FFilter == QLatin1String("0"));
    BDimensional->setChecked(FFilter == QLatin1String("1"));
    BDocuments->setChecked(FFilter == QLatin1String("2"));
    const bool gridWasOpen = FBoxesQuery && FBoxesQuery->active();
    if (FBoxesQuery)
        FBoxesQuery->close();
    // The grid is closed: no box to pick, copy, hand to a tool or draw beside it until a standard
    // loads its own (the selected-box document, and the routes built on it, keep the last box).
    UpdatePickerButton();
    UpdateCopyActions();
    UpdateIntegrationButtons();
    if (FDielinePanel)
        FDielinePanel->setBox(std::nullopt);
    FList->setUpdatesEnabled(false);
    const auto endUpdate = qScopeGuard([this] { FList->setUpdatesEnabled(true); });
    FList->clear();
    FStandardIds.clear();
    if (!FStandardsQuery)
        return; // the catalogue did not open at start-up: nothing to list
    FStandardsQuery->close();
    FStandardsQuery->setSql(FDialect->standardsList(FStandardsSortAscending));
    const StandardsSearch search = standardsSearch(FSearch->text());
    const int filter = FFilter.toInt(); // text that is no number counts as 0
    // The statement only asks whether q is empty; its first character answers that, and stays a
    // short text for Qt's ODBC driver, which sends a longer one as ntext: SQL Server cannot
    // compare ntext with '' and would refuse a long search.
    FStandardsQuery->setParam(QStringLiteral("q"), search.text.left(1));
    FStandardsQuery->setParam(QStringLiteral("likeq"), search.likePattern);
    FStandardsQuery->setParam(QStringLiteral("f"), filter);
    FStandardsQuery->open();
    const auto closeQuery = qScopeGuard([this] { FStandardsQuery->close(); });

    QStringList rows;
    int lastGroup = -1;
    const DbField id = FStandardsQuery->fieldByName(QStringLiteral("Id"));
    const DbField code = FStandardsQuery->fieldByName(QStringLiteral("Code"));
    const DbField title = FStandardsQuery->fieldByName(QStringLiteral("Title"));
    const DbField dimensional = FStandardsQuery->fieldByName(QStringLiteral("IsDimensional"));
    rows.reserve(FStandardsQuery->recordCount() + 2);
    for (FStandardsQuery->first(); !FStandardsQuery->eof(); FStandardsQuery->next()) {
        const int group = dimensional.asBoolean() ? 1 : 0;
        if (filter == 0 && group != lastGroup) {
            rows.append(group == 1 ? kDimensionalHeader : kDocumentHeader);
            FStandardIds.append(0);
            lastGroup = group;
        }
        rows.append(standardRowText(group == 1, code.asString(), title.asString()));
        FStandardIds.append(id.asInteger());
    }
    FList->addItems(rows);

    // At start-up the standard of the last session opens straight away: the first one is not
    // read (nor its PDF fetched) only to be left at once.
    int start = RememberedStandardRow();
    for (qsizetype i = 0; start < 0 && i < FStandardIds.size(); ++i)
        if (FStandardIds[i] > 0)
            start = static_cast<int>(i);
    if (start >= 0) {
        FList->setCurrentRow(start);
        try {
            ShowSelectedStandard();
        } catch (...) {
            // The shown standard stays; its grid, closed above, is read again by a new session.
            if (gridWasOpen)
                FGridReadFailed = true;
            throw;
        }
    }
}

void TStandardsMainForm::ShowSelectedStandard(int step) {
    int row = FList->currentRow();
    if (row < 0 || row >= FStandardIds.size())
        return;
    if (FStandardIds[row] <= 0) {
        // A header row is passed over in the direction of travel; where there is no standard that
        // way (a header at the top), the nearest one the other way is taken.
        const int first = step < 0 ? -1 : 1;
        int found = -1;
        for (const int dir : {first, -first})
            for (int i = row + dir; i >= 0 && i < FStandardIds.size() && found < 0; i += dir)
                if (FStandardIds[i] > 0)
                    found = i;
        if (found < 0)
            return;
        row = found;
        FList->setCurrentRow(row);
        // Up from the first standard comes back to it: it is shown already, with its view and
        // current box as the user left them.
        if (FStandardIds[row] == FCurrentStandardId)
            return;
    }
    LoadStandard(FStandardIds[row]);
}

void TStandardsMainForm::ToggleStandardsSort() {
    FStandardsSortAscending = !FStandardsSortAscending;
    showStandardsSortCaption();
    LoadStandards();
}

void TStandardsMainForm::showStandardsSortCaption() {
    FStandardsHeader->setText(QStringLiteral("ГОСТ / Наименование ") + (FStandardsSortAscending
                                                                            ? QStringLiteral("▲")
                                                                            : QStringLiteral("▼")));
}

void TStandardsMainForm::FilterClick(QObject* sender) {
    FFilter = QString::number(sender->property("tag").toInt());
    LoadStandards();
}
