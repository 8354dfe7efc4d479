#include "db/sql_dialect.h"

namespace {
bool sqlite(DbBackend b) {
    return b == DbBackend::Sqlite;
}

struct SortColumn {
    const char16_t* caption;
    const char* column;
    bool text;
};
const SortColumn kSortColumns[] = {
    {u"Длина, мм", "LengthMm", false},    {u"Ширина, мм", "WidthMm", false},
    {u"Высота, мм", "HeightMm", false},   {u"Объем, дм3", "VolumeDm3", false},
    {u"Масса, кг", "MaxWeightKg", false}, {u"Картон", "BoardGrade", true},
};
} // namespace

QString SqlDialect::table(const char* name) const {
    return (sqlite(m_backend) ? QString() : QStringLiteral("dbo.")) + QLatin1String(name);
}

QString SqlDialect::schemaScriptName() const {
    return sqlite(m_backend) ? QStringLiteral("sql/schema.sqlite.sql")
                             : QStringLiteral("sql/schema.sql");
}

QString SqlDialect::databaseExists() const {
    return QStringLiteral("SELECT DB_ID(N'Veltara')");
}

QString SqlDialect::createDatabase() const {
    return QStringLiteral("CREATE DATABASE Veltara");
}

QString SqlDialect::countStandards() const {
    return QStringLiteral("SELECT COUNT(*) FROM ") + table("Standards");
}

QString SqlDialect::countBoxes() const {
    return QStringLiteral("SELECT COUNT(*) FROM ") + table("Boxes") +
           QStringLiteral(" WHERE StandardId=?");
}

QString SqlDialect::insertStandard() const {
    return (sqlite(m_backend) ? QStringLiteral("INSERT INTO ") : QStringLiteral("INSERT ")) +
           table("Standards") +
           QStringLiteral("(Code,Title,Category,IsDimensional,Status,SourceKind,SourceUrl,PdfPath,"
                          "Notes) VALUES(:c,:t,:cat,:d,:st,:sk,:url,:pdf,:n)");
}

QString SqlDialect::standardIdByCode() const {
    return QStringLiteral("SELECT Id FROM ") + table("Standards") + QStringLiteral(" WHERE Code=?");
}

QString SqlDialect::standardKindByCode() const {
    return QStringLiteral("SELECT Id,IsDimensional FROM ") + table("Standards") +
           QStringLiteral(" WHERE Code=?");
}

QString SqlDialect::insertBox() const {
    return (sqlite(m_backend) ? QStringLiteral("INSERT INTO ") : QStringLiteral("INSERT ")) +
           table("Boxes") +
           QStringLiteral("(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm,VolumeDm3,"
                          "StandardAreaM2,MaxWeightKg,BoardGrade,Notes) "
                          "VALUES(:sid,:num,:l,:b,:h,:v,:a,:m,:g,:n)");
}

QString SqlDialect::standardsList(bool ascending) const {
    return QStringLiteral("SELECT Id,Code,Title,IsDimensional FROM ") + table("Standards") +
           QStringLiteral(" WHERE (:q='' OR Code LIKE :likeq OR Title LIKE :likeq) AND (:f=0 OR "
                          "(:f=1 AND IsDimensional=1) OR (:f=2 AND IsDimensional=0)) ORDER BY "
                          "IsDimensional DESC, Code ") +
           (sqlite(m_backend) ? QStringLiteral("COLLATE RUCI ") : QString()) +
           (ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
}

QString SqlDialect::standardById() const {
    return QStringLiteral("SELECT * FROM ") + table("Standards") + QStringLiteral(" WHERE Id=:id");
}

QString SqlDialect::boxesList(const QString& orderBy) const {
    return QStringLiteral("SELECT Id,BoxNumber AS [Номер],LengthMm AS [Длина, мм],WidthMm AS "
                          "[Ширина, мм],HeightMm AS [Высота, мм],VolumeDm3 AS [Объем, дм3],"
                          "MaxWeightKg AS [Масса, кг],BoardGrade AS [Картон] FROM ") +
           table("Boxes") +
           QStringLiteral(" WHERE StandardId=:sid AND (:q='' OR BoxNumber LIKE :likeq) ORDER BY ") +
           orderBy;
}

QString SqlDialect::attachPdf() const {
    return QStringLiteral("UPDATE ") + table("Standards") +
           QStringLiteral(" SET PdfPath=?,UpdatedAt=sysdatetime() WHERE Id=?");
}

QString SqlDialect::mergeBox() const {
    return QStringLiteral(
        "MERGE dbo.Boxes AS t USING (SELECT ? StandardId,? BoxNumber,? LengthMm,? WidthMm,? "
        "HeightMm) s ON t.StandardId=s.StandardId AND t.BoxNumber=s.BoxNumber AND "
        "t.LengthMm=s.LengthMm AND t.WidthMm=s.WidthMm AND t.HeightMm=s.HeightMm WHEN MATCHED "
        "THEN UPDATE SET VolumeDm3=?,UpdatedAt=sysdatetime() WHEN NOT MATCHED THEN "
        "INSERT(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm,VolumeDm3) VALUES(?,?,?,?,?,?);");
}

QString SqlDialect::boxesOrderBy(const QString& sortField, bool ascending) const {
    const QString dir = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    const QString collate = sqlite(m_backend) ? QStringLiteral(" COLLATE RUCI") : QString();
    for (const SortColumn& c : kSortColumns)
        if (sortField == QStringView(c.caption))
            return QLatin1String(c.column) + (c.text ? collate : QString()) + dir;
    const QString number = sqlite(m_backend) ? QStringLiteral("veltara_try_int(BoxNumber)")
                                             : QStringLiteral("TRY_CONVERT(int,BoxNumber)");
    return number + dir + QStringLiteral(",BoxNumber") + collate + dir;
}

void SqlDialect::mergeBox(DbConnection& c, int standardId, const QString& number, double length,
                          double width, double height, double volume) const {
    if (!sqlite(m_backend)) {
        c.execSql(mergeBox(), {standardId, number, length, width, height, volume, standardId,
                               number, length, width, height, volume});
        return;
    }
    // The number compares as on SQL Server: without regard to case or trailing blanks.
    c.execSql(QStringLiteral("UPDATE Boxes SET VolumeDm3=?,UpdatedAt=sysdatetime() WHERE "
                             "StandardId=? AND LengthMm=? AND WidthMm=? AND HeightMm=? AND "
                             "BoxNumber=? COLLATE RUCI"),
              {volume, standardId, length, width, height, number});
    if (c.lastRowsAffected() > 0)
        return;
    c.execSql(QStringLiteral("INSERT INTO Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm,"
                             "VolumeDm3) VALUES(?,?,?,?,?,?)"),
              {standardId, number, length, width, height, volume});
}
