#pragma once

#include "db/db_connection.h"

#include <QString>
#include <vector>

// One box of a dimensional standard with its inner sizes in millimetres, as the fit search and
// the strength check read it.
struct CatalogBox {
    int boxId = 0;
    int standardId = 0;
    QString gost;   // "ГОСТ " + the standard's code
    QString number; // "Номер"
    double length = 0;
    double width = 0;
    double height = 0;
    QString boardGrade;
};

// Every box of every dimensional standard, read with one query (no query per box or standard).
std::vector<CatalogBox> loadCatalogBoxes(DbConnection& connection);
