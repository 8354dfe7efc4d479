// What the box must carry: the fit search dialog, the stack strength panel and the pallet view
// of the current box, and the snapshot of the catalogue that they and the JSON API read.
#include "base/errors.h"
#include "base/text_rules.h"
#include "box/box_blank.h"
#include "db/catalogue_watcher.h"
#include "db/db_query.h"
#include "db/sql_dialect.h"
#include "load/catalog_boxes.h"
#include "ui/dialogs.h"
#include "ui/fit_dialog.h"
#include "ui/load_dialogs.h"
#include "ui/main_form.h"
#include "ui/pallet_view.h"
#include "ui/standards_list_box.h"
#include "ui/strength_panel.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

void TStandardsMainForm::LoadCatalogForLoad() {
    auto boxes = std::make_shared<const std::vector<CatalogBox>>(loadCatalogBoxes(*FConnection));
    auto grades = std::make_shared<const std::vector<BoardGrade>>(loadBoardGrades(*FConnection));
    // The catalogue's board profiles (LoadBoardProfiles reads them first), as the user edited them.
    std::vector<BoardProfile> catalogProfiles = BlankSnapshot().profiles;
    auto profiles = std::make_shared<const std::vector<BoardProfile>>(
        catalogProfiles.empty() ? defaultBoardProfiles() : std::move(catalogProfiles));
    std::shared_ptr<const StrengthFactors> factors;
    // A damaged factors file costs the user's factors, not the window: the check then names
    // every factor it lacks. The file is set aside, so saving factors does not replace it.
    const auto useDefaults = [&](const QString& problem) {
        factors = std::make_shared<const StrengthFactors>(defaultStrengthFactors());
        Dialogs::showError(this, problem + QStringLiteral("\nИспользуются значения по умолчанию."));
    };
    const QString factorsPath = strengthFactorsPath();
    try {
        factors = std::make_shared<const StrengthFactors>(loadStrengthFactors(factorsPath));
    } catch (const JsonTypeError& e) {
        const QString aside = setAsideStrengthFactors(factorsPath);
        useDefaults(e.message() + u'\n' +
                    (aside.isEmpty() ? QStringLiteral("Сохранение коэффициентов заменит файл «%1».")
                                           .arg(QDir::toNativeSeparators(factorsPath))
                                     : QStringLiteral("Повреждённый файл переименован в «%1».")
                                           .arg(QDir::toNativeSeparators(aside))));
    } catch (const Exception& e) {
        useDefaults(e.message());
    }
    FLoadSnapshot.update([&](LoadSnapshot& s) {
        s.boxes = boxes;
        s.grades = grades;
        s.factors = factors;
        s.profiles = profiles;
    });
    RefreshLoadViews();
}

void TStandardsMainForm::RefreshLoadBoxes() {
    if (!FConnection)
        return;
    // The window's own import is writing (its progress lets timers run): a read now would take
    // its rows before they are committed or rolled back. Read once it has ended.
    if (FConnection->inTransaction()) {
        FLoadBoxesRefresh->start();
        return;
    }
    // The window's own import is read here already: the file's watch need not read it again.
    if (FCatalogueWatcher)
        FCatalogueWatcher->takeSqliteChangesAsSeen();
    auto boxes = std::make_shared<const std::vector<CatalogBox>>(loadCatalogBoxes(*FConnection));
    auto grades = std::make_shared<const std::vector<BoardGrade>>(loadBoardGrades(*FConnection));
    FLoadSnapshot.update([&](LoadSnapshot& s) {
        s.boxes = boxes;
        s.grades = grades;
    });
    if (FFitDialog)
        FFitDialog->setBoxes(boxes);
    LoadBoardProfiles(); // refreshes the strength and pallet views too
}

void TStandardsMainForm::UpdateLoadSelection(const std::optional<SelectedBox>& box) {
    std::optional<CatalogBox> selected;
    if (box && FBoxesQuery && FBoxesQuery->hasCurrentRow()) {
        CatalogBox c;
        c.boxId = FBoxesQuery->fieldByName(QStringLiteral("Id")).asInteger();
        c.standardId = FCurrentStandardId;
        c.gost = box->designation;
        c.number = box->number;
        c.length = box->length;
        c.width = box->width;
        c.height = box->height;
        c.boardGrade = trimControl(FBoxesQuery->fieldByName(QStringLiteral("Картон")).asString());
        selected = c;
    }
    FLoadSnapshot.update([&](LoadSnapshot& s) { s.selected = selected; });
    RefreshLoadViews();
}

void TStandardsMainForm::RefreshLoadViews() {
    if (FStrengthPanel && FStrengthPanel->isVisible())
        FStrengthPanel->setSnapshot(FLoadSnapshot.get());
    if (FPalletView && FPalletView->isVisible())
        FPalletView->setSnapshot(FLoadSnapshot.get());
}

void TStandardsMainForm::ShowFitDialog() {
    if (!FFitDialog) {
        FFitDialog = new FitBoxDialog(this);
        FFitDialog->setWindowFlag(Qt::Window);
        connect(FFitDialog, &FitBoxDialog::boxChosen, this, [this](int standardId, int boxId) {
            handle([&] { OpenFoundBox(standardId, boxId); });
        });
    }
    FFitDialog->setBoxes(FLoadSnapshot.get().boxes);
    FFitDialog->show();
    FFitDialog->raise();
    FFitDialog->activateWindow();
}

void TStandardsMainForm::ShowStrengthPanel() {
    if (!FStrengthPanel) {
        FStrengthPanel = new StrengthPanel(this);
        connect(FStrengthPanel, &StrengthPanel::gradesRequested, this,
                [this] { handle([this] { EditBoardGrades(); }); });
        connect(FStrengthPanel, &StrengthPanel::factorsRequested, this,
                [this] { handle([this] { EditStrengthFactors(); }); });
    }
    FStrengthPanel->show();
    FStrengthPanel->setSnapshot(FLoadSnapshot.get());
    FStrengthPanel->raise();
    FStrengthPanel->activateWindow();
}

void TStandardsMainForm::ShowPalletView() {
    if (!FPalletView)
        FPalletView = new PalletView(&FLastExportFolder, this);
    FPalletView->show();
    FPalletView->setSnapshot(FLoadSnapshot.get());
    FPalletView->raise();
    FPalletView->activateWindow();
}

void TStandardsMainForm::OpenFoundBox(int standardId, int boxId) {
    int row = FStandardIds.indexOf(standardId);
    if (row < 0) {
        // The list's filter or search hides the standard: show the whole list, so that the row
        // marked in it is the standard shown and Up/Down go on from there.
        FFilter = QStringLiteral("0");
        const QSignalBlocker quiet(FSearch);
        FSearch->clear();
        LoadStandards();
        row = FStandardIds.indexOf(standardId);
    }
    if (row >= 0)
        FList->setCurrentRow(row);
    LoadStandard(standardId);
    if (!FBoxSearch->text().isEmpty())
        FBoxSearch->clear(); // reloads the grid with every box of the standard
    if (!FBoxesQuery || !FBoxesQuery->active())
        return;
    const int id = FBoxesQuery->fieldIndex(QStringLiteral("Id"));
    for (int r = 0; r < FBoxesQuery->recordCount(); ++r)
        if (FBoxesQuery->value(r, id).toInt() == boxId) {
            FBoxesQuery->moveTo(r);
            return;
        }
}

void TStandardsMainForm::EditBoardGrades() {
    if (!FConnection)
        return;
    const std::vector<BoardGrade> loaded = loadBoardGrades(*FConnection);
    BoardGradesDialog dialog(loaded, FStrengthPanel);
    while (dialog.exec() == QDialog::Accepted) {
        try {
            saveBoardGrades(*FConnection, dialog.grades(), loaded,
                            [this] { FDialect->announceFiguresChanged(*FConnection); });
            break;
        } catch (const Exception& e) {
            Dialogs::showError(&dialog, e.message()); // the edits stay in the dialog
        }
    }
    auto grades = std::make_shared<const std::vector<BoardGrade>>(loadBoardGrades(*FConnection));
    FLoadSnapshot.update([&](LoadSnapshot& s) { s.grades = grades; });
    RefreshLoadViews();
}

void TStandardsMainForm::EditStrengthFactors() {
    const LoadSnapshot current = FLoadSnapshot.get();
    StrengthFactorsDialog dialog(current.factors ? *current.factors : defaultStrengthFactors(),
                                 FStrengthPanel);
    while (dialog.exec() == QDialog::Accepted) {
        try {
            const StrengthFactors factors = dialog.factors();
            saveStrengthFactors(strengthFactorsPath(), factors);
            auto shared = std::make_shared<const StrengthFactors>(factors);
            FLoadSnapshot.update([&](LoadSnapshot& s) { s.factors = shared; });
            break;
        } catch (const Exception& e) {
            Dialogs::showError(&dialog, e.message());
        }
    }
    RefreshLoadViews();
}
