#pragma once

#include <QString>

// What the standards list searches for, from the text typed in its search field. Every row of the
// list reads "ГОСТ <code>", so a leading word ГОСТ or GOST (any case, with or without a blank
// after it) is not searched for: the rest is. A Latin P stands for the Cyrillic Р that codes such
// as "Р 52901-2007" begin with, as it looks the same.
struct StandardsSearch {
    QString text;        // the trimmed rest; empty: every standard
    QString likePattern; // "%" + the rest, P widened to [PpРр], + "%" ("Р52901" as "Р 52901")
};

StandardsSearch standardsSearch(const QString& typed);
