#include "db/default_grades.h"

#include "db/db_connection.h"
#include "db/sql_dialect.h"

#include <QSet>
#include <optional>
#include <vector>

namespace {
struct DefaultGrade {
    const char16_t* grade;
    const char16_t* gradeClass;
    std::optional<double> ectKnM;
    std::optional<double> burstMpa;
    const char16_t* source;
};

// Grades of ГОСТ 7376-89 (table 2) and ГОСТ Р 52901-2007 (table 1); an empty figure is one
// neither standard gives.
constexpr const char16_t* kGost7376 = u"ГОСТ 7376-89, табл. 2";
constexpr const char16_t* kGost7376Burst = u"ГОСТ 7376-89, табл. 2 (продавливание); ECT не указан";
constexpr const char16_t* kGost52901 = u"ГОСТ Р 52901-2007, табл. 1 (марка); показатели не указаны";
const DefaultGrade kDefaultGrades[] = {
    {u"Т11", u"1", 3.0, 1.10, kGost7376},
    {u"Т12", u"1", 3.0, 1.30, kGost7376},
    {u"Т13", u"1", 3.2, 1.50, kGost7376},
    {u"Т14", u"1", 3.6, 1.70, kGost7376},
    {u"Т15", u"1", 4.0, 2.00, kGost7376},
    {u"Т21", u"2", std::nullopt, 0.70, kGost7376Burst},
    {u"Т22", u"2", std::nullopt, 0.90, kGost7376Burst},
    {u"Т23", u"2", std::nullopt, 1.10, kGost7376Burst},
    {u"Т24", u"2", std::nullopt, 1.20, kGost7376Burst},
    {u"Т25", u"2", std::nullopt, 1.30, kGost7376Burst},
    {u"Т26", u"2", std::nullopt, 1.50, kGost7376Burst},
    {u"Т27", u"2", std::nullopt, 1.70, kGost7376Burst},
    {u"П31", u"", std::nullopt, std::nullopt, kGost52901},
    {u"П32", u"", std::nullopt, std::nullopt, kGost52901},
    {u"П33", u"", std::nullopt, std::nullopt, kGost52901},
    {u"П34", u"", std::nullopt, std::nullopt, kGost52901},
    {u"П35", u"", std::nullopt, std::nullopt, kGost52901},
    {u"П36", u"", std::nullopt, std::nullopt, kGost52901},
    {u"П37", u"", std::nullopt, std::nullopt, kGost52901},
};
} // namespace

void addMissingBoardGrades(DbConnection& connection, const SqlDialect& dialect) {
    QSet<QString> present;
    const DbRows rows = connection.select(dialect.boardGradeNames());
    for (int r = 0; r < rows.rows; ++r)
        present.insert(rows.value(r, 0).toString());
    std::vector<QVariantList> missing;
    for (const DefaultGrade& g : kDefaultGrades) {
        const QString grade = QString::fromUtf16(g.grade);
        if (present.contains(grade))
            continue;
        missing.push_back({grade, QString::fromUtf16(g.gradeClass), QStringLiteral(""),
                           optionalFigure(dialect.backend(), g.ectKnM),
                           optionalFigure(dialect.backend(), g.burstMpa),
                           QString::fromUtf16(g.source)});
    }
    if (missing.empty())
        return;
    // Another desktop may add the same grades meanwhile: the statement skips a grade present.
    DbTransaction transaction(connection);
    connection.execEach(dialect.insertMissingBoardGrade(), missing);
    transaction.commit();
}
