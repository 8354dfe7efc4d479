#include "profiles/board_profile_store.h"

#include "base/errors.h"
#include "base/text_rules.h"
#include "box/blank_geometry.h"
#include "db/db_connection.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
QString table(const DbConnection& c) {
    return c.backend() == DbBackend::SqlServer ? QStringLiteral("dbo.BoardProfiles")
                                               : QStringLiteral("BoardProfiles");
}

const char* const kFigureColumns =
    "ThicknessMm, Panel1AllowanceMm, Panel2AllowanceMm, Panel3AllowanceMm, Panel4AllowanceMm, "
    "EndAllowanceMm, FlapAllowanceMm, GlueFlapMm, SlotMm, Source";

// The columns of figures(), in its order.
const char* const kFigureColumnNames[] = {"ThicknessMm",
                                          "Panel1AllowanceMm",
                                          "Panel2AllowanceMm",
                                          "Panel3AllowanceMm",
                                          "Panel4AllowanceMm",
                                          "EndAllowanceMm",
                                          "FlapAllowanceMm",
                                          "GlueFlapMm",
                                          "SlotMm",
                                          "Source"};

bool sameFigure(double x, double y) {
    return x == y || (std::isnan(x) && std::isnan(y)); // a missing figure equals a missing one
}

// The same profile as stored: flute, source and every figure.
bool sameProfile(const BoardProfile& a, const BoardProfile& b) {
    const auto same = sameFigure;
    bool equal = trimControl(a.flute) == trimControl(b.flute) &&
                 trimControl(a.source) == trimControl(b.source) &&
                 same(a.thicknessMm, b.thicknessMm) && same(a.endAllowanceMm, b.endAllowanceMm) &&
                 same(a.flapAllowanceMm, b.flapAllowanceMm) && same(a.glueFlapMm, b.glueFlapMm) &&
                 same(a.slotMm, b.slotMm);
    for (size_t i = 0; i < a.panelAllowanceMm.size(); ++i)
        equal = equal && same(a.panelAllowanceMm[i], b.panelAllowanceMm[i]);
    return equal;
}

double figure(const DbRows& rows, int row, int column) {
    const QVariant v = rows.value(row, column);
    if (v.isNull())
        return std::numeric_limits<double>::quiet_NaN();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : std::numeric_limits<double>::quiet_NaN();
}

QVariantList figures(const BoardProfile& p) {
    return {p.thicknessMm,
            p.panelAllowanceMm[0],
            p.panelAllowanceMm[1],
            p.panelAllowanceMm[2],
            p.panelAllowanceMm[3],
            p.endAllowanceMm,
            p.flapAllowanceMm,
            p.glueFlapMm,
            p.slotMm,
            p.source};
}

void insert(DbConnection& c, const BoardProfile& p, int order) {
    QVariantList values{p.flute, order};
    values += figures(p);
    c.execSql(QStringLiteral("INSERT INTO %1 (Flute, SortOrder, %2) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                  .arg(table(c), QLatin1String(kFigureColumns)),
              values);
}
} // namespace

std::vector<BoardProfile> loadBoardProfiles(DbConnection& c) {
    const QString select = QStringLiteral("SELECT Flute, %1 FROM %2 ORDER BY SortOrder, Flute")
                               .arg(QLatin1String(kFigureColumns), table(c));
    DbRows rows = c.select(select);
    if (rows.rows == 0) {
        try {
            DbTransaction transaction(c);
            int order = 0;
            for (const BoardProfile& p : defaultBoardProfiles())
                insert(c, p, ++order);
            transaction.commit();
        } catch (const Exception&) {
            // Another desktop on the same server filled the table between the read and the
            // insert (its rows hold the flutes' keys): theirs serve. A catalogue that takes no
            // write now (read-only, another program writing) still opens: the caller works with
            // the defaults unsaved. A catalogue that cannot even be read again fails here.
            if (c.select(select).rows == 0)
                return {};
        }
        rows = c.select(select);
    }
    std::vector<BoardProfile> profiles;
    profiles.reserve(size_t(rows.rows));
    for (int r = 0; r < rows.rows; ++r) {
        BoardProfile p;
        p.flute = trimControl(rows.value(r, 0).toString());
        p.thicknessMm = figure(rows, r, 1);
        for (int i = 0; i < 4; ++i)
            p.panelAllowanceMm[size_t(i)] = figure(rows, r, 2 + i);
        p.endAllowanceMm = figure(rows, r, 6);
        p.flapAllowanceMm = figure(rows, r, 7);
        p.glueFlapMm = figure(rows, r, 8);
        p.slotMm = figure(rows, r, 9);
        p.source = rows.value(r, 10).toString();
        profiles.push_back(p);
    }
    return profiles;
}

void saveBoardProfiles(DbConnection& c, const std::vector<BoardProfile>& profiles,
                       const std::vector<BoardProfile>& loaded,
                       const std::function<void()>& alongside) {
    QSet<QString> seen;
    for (const BoardProfile& p : profiles) {
        const QString problem = boardProfileProblem(p);
        if (!problem.isEmpty())
            throw Exception(problem);
        // The widths of SQL Server's columns: every catalogue takes the same texts.
        if (trimControl(p.flute).size() > 20)
            throw Exception(QStringLiteral("Название профиля картона длиннее 20 знаков: %1")
                                .arg(trimControl(p.flute)));
        if (trimControl(p.source).size() > 1000)
            throw Exception(QStringLiteral("Профиль картона %1: источник длиннее 1000 знаков")
                                .arg(trimControl(p.flute)));
        const QString key = trimControl(p.flute).toUpper();
        if (seen.contains(key))
            throw Exception(QStringLiteral("Профиль картона %1 задан дважды").arg(p.flute));
        seen.insert(key);
    }
    DbTransaction transaction(c);
    int order = 0;
    for (const BoardProfile& p : profiles) {
        ++order;
        // A profile left as it was read is not written, and of a changed one only the figures
        // the user changed: another desktop may have changed the others since. (Rows keep their
        // places: the dialog only appends.)
        const auto read = std::find_if(loaded.begin(), loaded.end(), [&](const BoardProfile& l) {
            return trimControl(l.flute) == trimControl(p.flute);
        });
        if (read != loaded.end()) {
            if (sameProfile(*read, p))
                continue;
            const QVariantList values = figures(p);
            const QVariantList before = figures(*read);
            std::vector<EditedColumn> columns;
            for (qsizetype i = 0; i < values.size(); ++i) {
                const bool changed =
                    i + 1 == values.size()
                        ? trimControl(values[i].toString()) != trimControl(before[i].toString())
                        : !sameFigure(values[i].toDouble(), before[i].toDouble());
                columns.push_back({kFigureColumnNames[i], values[i], changed});
            }
            if (updateChangedColumns(c, table(c), "Flute", trimControl(p.flute), columns))
                continue;
        } else {
            QVariantList values = figures(p);
            values << order << trimControl(p.flute);
            c.execSql(QStringLiteral("UPDATE %1 SET ThicknessMm = ?, Panel1AllowanceMm = ?, "
                                     "Panel2AllowanceMm = ?, Panel3AllowanceMm = ?, "
                                     "Panel4AllowanceMm = ?, EndAllowanceMm = ?, "
                                     "FlapAllowanceMm = ?, GlueFlapMm = ?, SlotMm = ?, Source = ?, "
                                     "SortOrder = ? WHERE Flute = ?")
                          .arg(table(c)),
                      values);
            if (c.lastRowsAffected() > 0)
                continue;
        }
        BoardProfile trimmed = p;
        trimmed.flute = trimControl(p.flute);
        insert(c, trimmed, order);
    }
    if (alongside)
        alongside();
    transaction.commit();
}
