#include "load/board_grades.h"

#include "base/errors.h"
#include "base/text_rules.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {
QString table(const DbConnection& c) {
    return c.backend() == DbBackend::SqlServer ? QStringLiteral("dbo.BoardGrades")
                                               : QStringLiteral("BoardGrades");
}

std::optional<double> optionalNumber(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // An infinity stored by hand is no figure: the check then names it as missing.
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}
} // namespace

std::vector<BoardGrade> loadBoardGrades(DbConnection& c) {
    const DbRows rows = c.select(QStringLiteral("SELECT Grade,GradeClass,Flute,EctKnM,BurstMpa,"
                                                "Source FROM ") +
                                 table(c) + QStringLiteral(" ORDER BY Grade"));
    std::vector<BoardGrade> grades;
    for (int r = 0; r < rows.rows; ++r) {
        BoardGrade g;
        g.grade = rows.value(r, 0).toString();
        g.gradeClass = rows.value(r, 1).toString();
        g.flute = rows.value(r, 2).toString();
        g.ectKnPerM = optionalNumber(rows.value(r, 3));
        g.burstMpa = optionalNumber(rows.value(r, 4));
        g.source = rows.value(r, 5).toString();
        grades.push_back(std::move(g));
    }
    return grades;
}

void saveBoardGrades(DbConnection& c, const std::vector<BoardGrade>& grades,
                     const std::vector<BoardGrade>& loaded,
                     const std::function<void()>& alongside) {
    QSet<QString> loadedNames;
    for (const BoardGrade& g : loaded)
        loadedNames.insert(trimControl(g.grade));
    QSet<QString> names;
    QHash<QString, QString> seen; // case-folded name -> name
    for (const BoardGrade& g : grades) {
        const QString name = trimControl(g.grade);
        if (name.isEmpty())
            throw Exception(QStringLiteral("У марки картона не указано название"));
        if (names.contains(name))
            throw Exception(QStringLiteral("Марка картона %1 указана дважды").arg(name));
        names.insert(name);
        // The widths of SQL Server's columns, so every catalogue takes the same texts and a
        // longer one is refused here, in Russian, not by the server.
        const struct {
            QString text;
            const char* what;
            qsizetype max;
        } texts[] = {{name, "название", 50},
                     {trimControl(g.gradeClass), "класс", 50},
                     {trimControl(g.flute), "гофр", 20},
                     {trimControl(g.source), "источник", 400}};
        for (const auto& t : texts)
            if (t.text.size() > t.max)
                throw Exception(QStringLiteral("Марка картона %1: %2 длиннее %3 знаков")
                                    .arg(name.left(50), QString::fromUtf8(t.what))
                                    .arg(t.max));
        // A new name differing only in case names the same grade to a reader (and to SQL
        // Server's usual collation, whose update would then change the other row).
        const QString folded = name.toCaseFolded();
        const auto other = seen.constFind(folded);
        if (other != seen.cend() && (!loadedNames.contains(name) || !loadedNames.contains(*other)))
            throw Exception(
                QStringLiteral("Марка картона «%1» отличается от марки «%2» только регистром букв")
                    .arg(name, *other));
        seen.insert(folded, name);
        // Corrugated board of any wall count stays far below these; the bound keeps typing errors
        // (and "inf") out of the catalogue.
        for (const auto& figure : {g.ectKnPerM, g.burstMpa})
            if (figure && !(std::isfinite(*figure) && *figure >= 0 && *figure <= kMaxGradeFigure))
                throw Exception(QStringLiteral("Показатели марки %1 — числа от 0 до %2")
                                    .arg(name, QString::number(kMaxGradeFigure)));
    }
    DbTransaction transaction(c);
    // Names another desktop saved since this window read the table: a new name differing from
    // one of them only in case is refused as above (SQL Server's update would change theirs).
    QHash<QString, QString> stored; // case-folded name -> name
    const DbRows now = c.select(QStringLiteral("SELECT Grade FROM ") + table(c));
    for (int r = 0; r < now.rows; ++r) {
        const QString name = trimControl(now.value(r, 0).toString());
        stored.insert(name.toCaseFolded(), name);
    }
    for (const BoardGrade& g : grades) {
        const QString name = trimControl(g.grade);
        const auto read = std::find_if(loaded.begin(), loaded.end(), [&](const BoardGrade& l) {
            return trimControl(l.grade) == name;
        });
        if (read != loaded.end()) {
            // Of a row read, only the figures the user changed are written: another desktop may
            // have changed the others since.
            if (updateChangedColumns(c, table(c), "Grade", name,
                                     {{"GradeClass", trimControl(g.gradeClass),
                                       trimControl(g.gradeClass) != trimControl(read->gradeClass)},
                                      {"Flute", trimControl(g.flute),
                                       trimControl(g.flute) != trimControl(read->flute)},
                                      {"EctKnM", optionalFigure(c.backend(), g.ectKnPerM),
                                       g.ectKnPerM != read->ectKnPerM},
                                      {"BurstMpa", optionalFigure(c.backend(), g.burstMpa),
                                       g.burstMpa != read->burstMpa},
                                      {"Source", trimControl(g.source),
                                       trimControl(g.source) != trimControl(read->source)}}))
                continue;
        } else {
            const auto other = stored.constFind(name.toCaseFolded());
            if (other != stored.cend() && *other != name)
                throw Exception(
                    QStringLiteral(
                        "Марка картона «%1» отличается от марки «%2» только регистром букв")
                        .arg(name, *other));
            c.execSql(QStringLiteral("UPDATE ") + table(c) +
                          QStringLiteral(" SET GradeClass=?,Flute=?,EctKnM=?,BurstMpa=?,Source=? "
                                         "WHERE Grade=?"),
                      {trimControl(g.gradeClass), trimControl(g.flute),
                       optionalFigure(c.backend(), g.ectKnPerM),
                       optionalFigure(c.backend(), g.burstMpa), trimControl(g.source), name});
            if (c.lastRowsAffected() > 0)
                continue;
        }
        c.execSql(QStringLiteral("INSERT INTO ") + table(c) +
                      QStringLiteral("(Grade,GradeClass,Flute,EctKnM,BurstMpa,Source) "
                                     "VALUES(?,?,?,?,?,?)"),
                  {name, trimControl(g.gradeClass), trimControl(g.flute),
                   optionalFigure(c.backend(), g.ectKnPerM),
                   optionalFigure(c.backend(), g.burstMpa), trimControl(g.source)});
    }
    if (alongside)
        alongside();
    transaction.commit();
}

std::optional<BoardGrade> findBoardGrade(const std::vector<BoardGrade>& grades, QStringView name) {
    const QString wanted = trimControl(name.toString());
    if (wanted.isEmpty())
        return std::nullopt;
    for (const BoardGrade& g : grades)
        if (trimControl(g.grade) == wanted)
            return g;
    return std::nullopt;
}
