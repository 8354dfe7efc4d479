#pragma once

#include "db/db_connection.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

// A grade of corrugated board as the catalogue's table BoardGrades holds it. A figure nobody has
// cited is empty, never guessed; the user fills it in the grades dialog.
struct BoardGrade {
    QString grade;                   // "Т23", as the boxes' BoardGrade names it
    QString gradeClass;              // "1", "2" or empty
    QString flute;                   // usual flute, e.g. "B"; may be empty
    std::optional<double> ectKnPerM; // edge crush resistance, kN/m
    std::optional<double> burstMpa;  // bursting strength, MPa
    QString source;                  // where the figures come from
};

// The greatest ECT (kN/m) or bursting strength (MPa) a grade may be given.
constexpr double kMaxGradeFigure = 100;

std::vector<BoardGrade> loadBoardGrades(DbConnection& connection);

// Stores the grades (by name: an existing grade is updated, a new one inserted) in one
// transaction; nothing is stored when any row fails. Grade names must be unique and not empty; a
// new name may not differ from another only in case. `loaded` are the grades as they were read
// before the user edited them: a row still equal to its loaded self is not written, so what
// another desktop saved meanwhile stays. `alongside` runs in the same transaction before it commits
// (the notice to other desktops), so the save and it take effect together or not at all.
void saveBoardGrades(DbConnection& connection, const std::vector<BoardGrade>& grades,
                     const std::vector<BoardGrade>& loaded = {},
                     const std::function<void()>& alongside = {});

// The grade of that name (blanks around it ignored); none when the table lacks it.
std::optional<BoardGrade> findBoardGrade(const std::vector<BoardGrade>& grades, QStringView name);
