#pragma once

#include "load/load_snapshot.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "Прочность штабеля" of the window's current box: its grade's ECT and the chosen board profile
// give BCT by McKee; the mass, the stack and the storage conditions give the required strength.
// A figure the catalogue lacks is named instead of a verdict.
class StrengthPanel : public QWidget {
    Q_OBJECT
public:
    explicit StrengthPanel(QWidget* parent = nullptr);

    void setSnapshot(const LoadSnapshot& snapshot);
    // The input as the panel's fields give it; none when no box is current.
    std::optional<StrengthInput> input() const;
    void recalculate();

    QLabel* FStrengthBox;
    QComboBox* FStrengthProfile;
    QComboBox* FStrengthGrade; // the box's own grade first, then every grade of the table
    QDoubleSpinBox* FStrengthMass;
    QDoubleSpinBox* FStrengthStackHeight;
    QSpinBox* FStrengthDays;           // −1: not stated
    QDoubleSpinBox* FStrengthHumidity; // −1: not taken into account
    QDoubleSpinBox* FStrengthPrint;    // 0: no print
    QLabel* FStrengthResult;
    QPushButton* BGrades;
    QPushButton* BFactors;

signals:
    void gradesRequested();
    void factorsRequested();

private:
    LoadSnapshot m_snapshot;
    int m_gradeBoxId = 0;
};

// The profile chooser of the load views: E, B, C, EB, BC, B chosen.
void fillProfileChooser(QComboBox* box, const std::vector<BoardProfile>& profiles);

// The grade chooser of the load views: first the box's own grade, then every grade of the table
// (a box imported without one gets a verdict too). Another box current brings its own grade back;
// `shownBoxId` remembers which box the choice was made for.
void fillGradeChooser(QComboBox* chooser, const LoadSnapshot& snapshot, int& shownBoxId);
// The box with the grade chosen in place of its own.
CatalogBox withChosenGrade(const QComboBox* chooser, CatalogBox box);

// A load view is a window of its own with no button to close it: Esc and the platform's close
// keys (Ctrl+W) do, as a dialog's Esc would.
void closeWithKeys(QWidget* window);
