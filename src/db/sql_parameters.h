#pragma once

#include <QString>
#include <QStringList>

// A statement with named parameters (":name", one name may occur several times) turned into
// positional "?" markers, with the names in marker order. Text inside quotes, [brackets] and
// comments is left alone.
struct PositionalSql {
    QString text;
    QStringList names; // one entry per "?" marker
};

PositionalSql toPositionalSql(const QString& sql);

// "?" markers outside quotes and comments numbered $1, $2, … in order (PostgreSQL's markers).
QString numberedMarkers(const QString& sql);
