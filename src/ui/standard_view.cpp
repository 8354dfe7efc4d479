// The current standard and which view of it the content area shows.
#include "db/db_query.h"
#include "db/sql_dialect.h"
#include "ui/dieline_view.h"
#include "ui/main_form.h"

#include <QLabel>
#include <QPushButton>

void TStandardsMainForm::LoadStandard(int id) {
    if (FBoxesQuery)
        FBoxesQuery->close(); // empties the grid; the selected-box document stays
    FCurrentStandardId = id;
    {
        DbQuery query(FConnection.get());
        query.setSql(FDialect->standardById());
        query.setParam(QStringLiteral("id"), FCurrentStandardId);
        query.open();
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
    }
    FShowPdf = !FCurrentIsDimensional;
    FShowBlank = false;
    BSelectBox->setEnabled(false);
    ApplyViewMode();
    UpdateIntegrationButtons();
}

void TStandardsMainForm::ViewModeClick(QObject* sender) {
    if (!FCurrentIsDimensional)
        return;
    FShowPdf = sender->property("tag").toInt() == 1;
    FShowBlank = sender->property("tag").toInt() == 2; // the drawing beside the grid
    ApplyViewMode();
    UpdateIntegrationButtons();
}

void TStandardsMainForm::ApplyViewMode() {
    const bool sizes = FCurrentIsDimensional && !FShowPdf;
    FViewToolbar->setVisible(FCurrentIsDimensional);
    FGridPanel->setVisible(sizes);
    FPdfPanel->setVisible(!sizes);
    FFormulaPanel->setVisible(sizes);
    BImport->setVisible(sizes);
    BPdf->setVisible(!sizes);
    BSelectBox->setVisible(FPickerMode && sizes);
    QFont bold = BViewPdf->font(), regular = BViewPdf->font();
    bold.setBold(true);
    regular.setBold(false);
    BViewPdf->setFont(FShowPdf ? bold : regular);
    BViewSizes->setFont(FShowPdf || FShowBlank ? regular : bold);
    BViewBlank->setFont(!FShowPdf && FShowBlank ? bold : regular);
    ShowDielinePanel(sizes && FShowBlank);
    if (sizes) {
        UnloadPdfPreview();
        LoadBoxes();
    } else {
        ShowPdf();
    }
}
