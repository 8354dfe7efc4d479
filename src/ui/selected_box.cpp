// The current box: its blank labels and the selected-box document.
#include "box/box_blank.h"
#include "box/selected_box_json.h"
#include "db/db_query.h"
#include "ui/boxes_model.h"
#include "ui/main_form.h"

#include <QLabel>
#include <QTableView>

SelectedBox TStandardsMainForm::CurrentBox() const {
    const DbQuery& q = *FBoxesQuery;
    SelectedBox box;
    box.number = q.fieldByName(QStringLiteral("Номер")).asString();
    box.length = q.fieldByName(QStringLiteral("Длина, мм")).asFloat();
    box.width = q.fieldByName(QStringLiteral("Ширина, мм")).asFloat();
    box.height = q.fieldByName(QStringLiteral("Высота, мм")).asFloat();
    box.boardGrade = q.fieldByName(QStringLiteral("Картон")).asString();
    box.designation = FTitle->text();
    return box;
}

void TStandardsMainForm::UpdateSelectedBox() {
    // Keep the grid's current row on the query's current row.
    if (FBoxesQuery && FBoxesQuery->hasCurrentRow() &&
        FGrid->currentIndex().row() != FBoxesQuery->currentRow())
        FGrid->setCurrentIndex(FBoxesSource->index(FBoxesQuery->currentRow(), 1));

    const auto noBox = [this] {
        setSelectedJson(kEmptySelectedJson);
        FBlank->setText(QStringLiteral("Выберите ящик"));
        FBlank->adjustSize();
        UpdatePickerButton();
        UpdateCopyActions();
        UpdateIntegrationButtons();
        UpdateDieline(std::nullopt);
        UpdateLoadSelection(std::nullopt);
    };
    if (!FBoxesQuery || !FBoxesQuery->hasCurrentRow()) {
        noBox();
        return;
    }
    std::optional<SelectedBox> current;
    try {
        current = CurrentBox();
    } catch (...) {
        // A row whose sizes cannot be read (a text in a size column) hands on no box, not the
        // box that was current before it.
        noBox();
        throw;
    }
    const SelectedBox& box = *current;
    FBlank->setText(blankLabelText(box));
    FBlank->adjustSize();
    FArea->setText(areaLabelText(box));
    FArea->adjustSize();
    setSelectedJson(buildSelectedBoxJson(box));
    UpdatePickerButton();
    UpdateCopyActions();
    UpdateIntegrationButtons();
    UpdateDieline(current);
    UpdateLoadSelection(current);
}

QByteArray TStandardsMainForm::BuildSelectedBoxJson() const {
    if (!FBoxesQuery || !FBoxesQuery->hasCurrentRow())
        return kEmptySelectedJson;
    return buildSelectedBoxJson(CurrentBox());
}
