// Where the user left off: restored at start, saved when the window closes.
#include "base/window_state.h"
#include "ui/main_form.h"
#include "ui/standards_list_box.h"

#include <QLabel>
#include <QSplitter>
#include <utility>

void TStandardsMainForm::RestoreWindowState() {
    const WindowState state = readWindowState(windowStatePath());
    if (!state.geometry.isEmpty())
        restoreGeometry(state.geometry); // a place on a screen that is gone is moved onto one
    if (state.listWidth > 0) {
        const int list = qBound(240, state.listWidth, 620);
        FMainSplitter->setSizes({list, qMax(240, width() - list - FMainSplitter->handleWidth())});
    }
    // A picker lists dimensional standards, whatever the user chose in a normal start.
    if (!FPickerMode && !state.filter.isEmpty())
        FFilter = state.filter;
    if (state.standardsSort != 0) {
        FStandardsSortAscending = state.standardsSort > 0;
        showStandardsSortCaption();
    }
    if (!state.boxSortField.isEmpty() && state.boxSort != 0) {
        FBoxSortField = state.boxSortField; // a name the grid does not know sorts by number
        FBoxSortAscending = state.boxSort > 0;
    }
    FRememberedStandardId = state.standardId;
    FRememberedStandardCode = state.standardCode;
}

int TStandardsMainForm::RememberedStandardRow() {
    // Taken once, by the first load of the list at start-up.
    const int id = std::exchange(FRememberedStandardId, 0);
    const int row = static_cast<int>(FStandardIds.indexOf(id));
    if (id <= 0 || row < 0)
        return -1;
    // Ids are not reused, but a catalogue made anew numbers its standards anew: the code must
    // match too, or the remembered standard is taken as gone.
    if (!FList->item(row)->text().contains(QStringLiteral("ГОСТ ") + FRememberedStandardCode +
                                           QStringLiteral(" — ")))
        return -1;
    return row;
}

void TStandardsMainForm::SaveWindowState() const {
    const QString path = windowStatePath();
    // A picker keeps the filter and the standard of normal starts: it lists dimensional
    // standards only, and the user's place in the catalogue stays where they left it.
    WindowState state = readWindowState(path);
    state.geometry = saveGeometry();
    state.listWidth = FListPanel->width();
    if (!FPickerMode)
        state.filter = FFilter;
    state.standardsSort = FStandardsSortAscending ? 1 : -1;
    state.boxSortField = FBoxSortField;
    state.boxSort = FBoxSortAscending ? 1 : -1;
    if (FCurrentStandardId > 0 && !FPickerMode) {
        state.standardId = FCurrentStandardId;
        state.standardCode = FTitle->text().mid(QStringLiteral("ГОСТ ").size());
    }
    try {
        writeWindowState(path, state);
    } catch (const std::exception&) {
        // Only a convenience: a program folder that cannot be written must not stop the close.
    }
}
