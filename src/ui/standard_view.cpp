// The current standard and which view of it the content area shows.
#include "db/db_query.h"
#include "db/sql_dialect.h"
#include "ui/dieline_view.h"
#include "ui/main_form.h"
#include "ui/standards_list_box.h"

#include <QLabel>
#include <QPushButton>

namespace {
// The status colour tells at a glance whether a standard is in force.
QColor statusColour(const QString& status) {
    const QString s = status.toLower();
    for (const char16_t* lapsed : {u"не действует", u"утратил", u"замен", u"отмен"})
        if (s.contains(QStringView(lapsed)))
            return {0xA3, 0x2A, 0x1E};
    if (s.startsWith(QStringLiteral("действует")))
        return {0x16, 0x6A, 0x6D};
    return {0x6D, 0x6D, 0x6D};
}
} // namespace

void TStandardsMainForm::LoadStandard(int id) {
    const bool gridWasOpen = FBoxesQuery && FBoxesQuery->active();
    if (FBoxesQuery)
        FBoxesQuery->close(); // empties the grid; the selected-box document stays
    {
        DbQuery query(FConnection.get());
        query.setSql(FDialect->standardById());
        query.setParam(QStringLiteral("id"), id);
        try {
            query.open();
        } catch (...) {
            // Nothing of the new standard is on screen: the window goes on naming the one it
            // shows (list mark, current id), so an import or a PDF cannot land on a standard
            // whose title is not the one shown; its grid, closed above, hands on no box.
            if (const qsizetype row = FStandardIds.indexOf(FCurrentStandardId);
                FCurrentStandardId > 0 && row >= 0)
                FList->setCurrentRow(int(row));
            // The shown standard's grid, closed above, is read again once a new session starts.
            if (gridWasOpen)
                FGridReadFailed = true;
            UpdateSelectedBox();
            throw;
        }
        FCurrentStandardId = id;
        // A standard that is gone reads as empty values: a document standard without a PDF.
        const auto text = [&](const char* column) {
            const int c = query.fieldIndex(QLatin1String(column));
            return c < 0 ? QString() : DbField(query, c).asString();
        };
        FTitle->setText(QStringLiteral("ГОСТ ") + text("Code"));
        FTitle->adjustSize();
        FSubtitle->setText(text("Title"));
        FSubtitle->adjustSize();
        const int dimensional = query.fieldIndex(QStringLiteral("IsDimensional"));
        FCurrentIsDimensional = dimensional >= 0 && DbField(query, dimensional).asBoolean();
        FCurrentPdfPath = text("PdfPath");
        FCurrentSourceUrl = text("SourceUrl");
        ShowStandardInfo(text("Status"), text("Notes"));
    }
    updateMinimumWidth();
    FShowPdf = !FCurrentIsDimensional;
    FShowBlank = false;
    UpdatePickerButton(); // the grid is closed: no box to pick until it loads
    ApplyViewMode();
    UpdateIntegrationButtons();
}

void TStandardsMainForm::ViewModeClick(QObject* sender) {
    if (!FCurrentIsDimensional)
        return;
    const bool gridShown = !FShowPdf;
    const bool blankInvolved = FShowBlank || sender == BViewBlank;
    FShowPdf = sender->property("tag").toInt() == 1;
    FShowBlank = sender->property("tag").toInt() == 2; // the drawing beside the grid
    if (gridShown && !FShowPdf && blankInvolved) {
        // "Размеры" and "Развёртка" show the same grid: the user's box, search and scroll stay,
        // so the drawing is of the box the user chose.
        ShowViewControls();
    } else {
        ApplyViewMode();
    }
    UpdateIntegrationButtons();
}

void TStandardsMainForm::ApplyViewMode() {
    ShowViewControls();
    if (FCurrentIsDimensional && !FShowPdf) {
        UnloadPdfPreview();
        LoadBoxes();
    } else {
        ShowPdf();
    }
}

void TStandardsMainForm::ShowViewControls() {
    const bool sizes = FCurrentIsDimensional && !FShowPdf;
    // Before the first standard is loaded the content area shows both panels as built.
    const bool none = FCurrentStandardId == 0;
    FViewToolbar->setVisible(FCurrentIsDimensional);
    FGridPanel->setVisible(none || sizes);
    FPdfPanel->setVisible(none || !sizes);
    FFormulaPanel->setVisible(none || sizes);
    BImport->setVisible(none || sizes);
    BPdf->setVisible(none || !sizes);
    UpdatePickerButton();
    QFont bold = BViewPdf->font(), regular = BViewPdf->font();
    bold.setBold(true);
    regular.setBold(false);
    BViewPdf->setFont(FShowPdf ? bold : regular);
    BViewSizes->setFont(FShowPdf || FShowBlank ? regular : bold);
    BViewBlank->setFont(!FShowPdf && FShowBlank ? bold : regular);
    ShowDielinePanel(!none && sizes && FShowBlank);
}

void TStandardsMainForm::ShowStandardInfo(const QString& status, const QString& notes) {
    FStandardStatus->setText(status);
    QPalette pal = FStandardStatus->palette();
    pal.setColor(QPalette::WindowText, statusColour(status));
    FStandardStatus->setPalette(pal);
    FStandardStatus->setVisible(!status.isEmpty());
    FStandardNotes->setText(notes);
    FStandardNotes->setVisible(!notes.isEmpty());
    FStandardInfo->setVisible(!status.isEmpty() || !notes.isEmpty());
}
