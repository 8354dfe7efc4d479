#pragma once

#include "load/board_grades.h"
#include "load/strength_factors.h"

#include <QDialog>
#include <vector>

class QDoubleSpinBox;
class QLineEdit;
class QTableWidget;

// "Марки картона": the catalogue's grades with class, usual flute, ECT, bursting strength and
// source, editable; an empty cell is a figure nobody has given. A row may be added.
class BoardGradesDialog : public QDialog {
    Q_OBJECT
public:
    BoardGradesDialog(const std::vector<BoardGrade>& grades, QWidget* parent = nullptr);
    // The table's rows as grades; throws Exception naming the row and column of a cell that is
    // not a number.
    std::vector<BoardGrade> grades() const;

    QTableWidget* FGradesTable;
};

// "Коэффициенты прочности": the McKee constant and the bands of the safety factor by storage time
// and of the deratings by humidity and print coverage, each with its source.
class StrengthFactorsDialog : public QDialog {
    Q_OBJECT
public:
    StrengthFactorsDialog(const StrengthFactors& factors, QWidget* parent = nullptr);
    // Throws Exception naming the row and column of a cell that is not a number.
    StrengthFactors factors() const;

    QDoubleSpinBox* FMckeeConstant;
    QLineEdit* FMckeeSource;
    QTableWidget* FFactorsTable;

private:
    // The file may hold a constant finer or wider than the box shows (5.8765, 150): it is written
    // back as read unless the user edits the box.
    double m_mckeeAsRead = 0;
    bool m_mckeeEdited = false;
};
