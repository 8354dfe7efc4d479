#pragma once

#include "box/board_profile.h"

#include <QDialog>
#include <functional>
#include <vector>

class QTableWidget;

// "Профили картона": the board profiles as a table to edit, one row per flute. OK reads every
// cell (numbers in the user's locale), hands the profiles to `save` (which validates and writes
// them in one transaction, throwing on a problem) and closes only when that succeeded; a problem
// is shown and the dialog stays open with what the user typed.
class BoardProfilesDialog : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<void(const std::vector<BoardProfile>&)>;
    BoardProfilesDialog(const std::vector<BoardProfile>& profiles, Save save,
                        QWidget* parent = nullptr);

    // The profiles as the table shows them now; throws Exception naming the cell when a figure is
    // not a number.
    std::vector<BoardProfile> editedProfiles() const;

    QTableWidget* FProfilesTable = nullptr;

    void accept() override;

private:
    Save m_save;
};
