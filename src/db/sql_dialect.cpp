#include "db/sql_dialect.h"

#include "base/errors.h"

#include <QElapsedTimer>
#include <QThread>

namespace {
// The number compares as on SQL Server: without regard to case or trailing blanks.
QString postgresMergeBox() {
    return QStringLiteral("WITH u AS (UPDATE Boxes SET VolumeDm3=?,UpdatedAt=sysdatetime() WHERE "
                          "StandardId=? AND LengthMm=? AND WidthMm=? AND HeightMm=? AND "
                          "rtrim(BoxNumberFold,' ')=rtrim(veltara_fold(?),' ') RETURNING 1) INSERT "
                          "INTO Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm,VolumeDm3) "
                          "SELECT ?,?,?,?,?,? WHERE NOT EXISTS (SELECT 1 FROM u)");
}

QVariantList postgresMergeValues(int standardId, const SqlDialect::BoxValues& b) {
    return {b.volume,   standardId, b.length, b.width, b.height, b.number,
            standardId, b.number,   b.length, b.width, b.height, b.volume};
}

struct SortColumn {
    const char16_t* caption;
    const char* column;
    bool text;
    bool nullable;
};
const SortColumn kSortColumns[] = {
    {u"Длина, мм", "LengthMm", false, false},   {u"Ширина, мм", "WidthMm", false, false},
    {u"Высота, мм", "HeightMm", false, false},  {u"Объем, дм3", "VolumeDm3", false, true},
    {u"Масса, кг", "MaxWeightKg", false, true}, {u"Картон", "BoardGrade", true, true},
};

// Keys of the advisory locks on PostgreSQL: one class per purpose, the standard's id beside it.
constexpr qint64 kLockClassSchema = 0x56454C5401LL << 24;
constexpr qint64 kLockClassSeed = 0x56454C5402LL << 24;
constexpr qint64 kLockClassMerge = 0x56454C5403LL << 24;
constexpr qint64 kLockClassPdf = 0x56454C5404LL << 24;
const QString kCatalogueBusy =
    QStringLiteral("Справочник на сервере готовит другое рабочее место дольше %1 минут; "
                   "запустите программу позже")
        .arg(SqlDialect::kLockWaitMs / 60000);

// Takes a PostgreSQL advisory lock by trying it every tenth of a second rather than waiting for
// it in the server: a waiting statement would hold the window, and a server silent for longer
// than the login timeout is given up. After `waitMs` the wait ends with `tooLong`.
void takeAdvisoryLock(DbConnection& c, const QString& tryFunction, qint64 key, qint64 waitMs,
                      const QString& tooLong, const std::function<void()>& waiting = {}) {
    QElapsedTimer waited;
    waited.start();
    const QString sql = QStringLiteral("SELECT CASE WHEN %1(?) THEN 1 ELSE 0 END").arg(tryFunction);
    while (c.execSqlScalar(sql, {key}).toInt() != 1) {
        if (waited.hasExpired(waitMs))
            throw DatabaseError(tooLong);
        if (waiting)
            waiting();
        QThread::msleep(100);
    }
}

QString channel() {
    return QString::fromUtf16(kCatalogueChannel);
}

// A search of the catalogue's LIKE on PostgreSQL, over a folded column: the pattern is turned
// into the server's form once per statement (each sub-select is evaluated once).
QString postgresLike(const char* foldedColumn) {
    const QString c = QLatin1String(foldedColumn);
    return c + QStringLiteral(" LIKE (SELECT veltara_like_pattern(:likeq)) OR ") + c +
           QStringLiteral(" ~ (SELECT veltara_like_regex(:likeq))");
}
} // namespace

QString SqlDialect::table(const char* name) const {
    return (m_backend == DbBackend::SqlServer ? QStringLiteral("dbo.") : QString()) +
           QLatin1String(name);
}

QString SqlDialect::schemaScriptName() const {
    switch (m_backend) {
    case DbBackend::Sqlite:
        return QStringLiteral("sql/schema.sqlite.sql");
    case DbBackend::Postgres:
        return QStringLiteral("sql/schema.postgres.sql");
    case DbBackend::SqlServer:
        break;
    }
    return QStringLiteral("sql/schema.sql");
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
    return (m_backend == DbBackend::SqlServer ? QStringLiteral("INSERT ")
                                              : QStringLiteral("INSERT INTO ")) +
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
    return (m_backend == DbBackend::SqlServer ? QStringLiteral("INSERT ")
                                              : QStringLiteral("INSERT INTO ")) +
           table("Boxes") +
           QStringLiteral("(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm,VolumeDm3,"
                          "StandardAreaM2,MaxWeightKg,BoardGrade,Notes) "
                          "VALUES(:sid,:num,:l,:b,:h,:v,:a,:m,:g,:n)");
}

QString SqlDialect::standardsList(bool ascending) const {
    const QString dir = ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
    const QString filter = QStringLiteral(" AND (:f=0 OR (:f=1 AND IsDimensional=1) OR (:f=2 AND "
                                          "IsDimensional=0)) ORDER BY IsDimensional DESC, ");
    switch (m_backend) {
    case DbBackend::SqlServer:
        // The original statement: codes in the order of the server's collation.
        return QStringLiteral("SELECT Id,Code,Title,IsDimensional FROM dbo.Standards WHERE (:q='' "
                              "OR Code LIKE :likeq OR Title LIKE :likeq)") +
               filter + QStringLiteral("Code ") + dir;
    case DbBackend::Sqlite:
        return QStringLiteral("SELECT Id,Code,Title,IsDimensional FROM Standards WHERE (:q='' OR "
                              "Code LIKE :likeq OR Title LIKE :likeq)") +
               filter + QStringLiteral("veltara_natural_key(Code) ") + dir +
               QStringLiteral(", Id ") + dir;
    case DbBackend::Postgres:
        break;
    }
    return QStringLiteral("SELECT Id AS \"Id\",Code AS \"Code\",Title AS \"Title\",IsDimensional "
                          "AS \"IsDimensional\" FROM Standards WHERE (:q='' OR ") +
           postgresLike("CodeFold") + QStringLiteral(" OR ") + postgresLike("TitleFold") +
           QStringLiteral(")") + filter + QStringLiteral("CodeKey ") + dir +
           QStringLiteral(", Id ") + dir;
}

QString SqlDialect::standardById() const {
    return QStringLiteral("SELECT * FROM ") + table("Standards") + QStringLiteral(" WHERE Id=:id");
}

QString SqlDialect::boxesList(const QString& orderBy) const {
    if (m_backend == DbBackend::Postgres)
        return QStringLiteral(
                   "SELECT Id AS \"Id\",BoxNumber AS \"Номер\",LengthMm AS \"Длина, мм\",WidthMm "
                   "AS \"Ширина, мм\",HeightMm AS \"Высота, мм\",VolumeDm3 AS \"Объем, дм3\","
                   "MaxWeightKg AS \"Масса, кг\",BoardGrade AS \"Картон\" FROM Boxes WHERE "
                   "StandardId=:sid AND (:q='' OR ") +
               postgresLike("BoxNumberFold") + QStringLiteral(") ORDER BY ") + orderBy;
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
    // SQL Server puts NULL below every value: first ascending, last descending.
    const QString nulls =
        ascending ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
    const QString tieBreak = QStringLiteral(",Id") + dir;
    for (const SortColumn& c : kSortColumns) {
        if (sortField != QStringView(c.caption))
            continue;
        const QString column = QLatin1String(c.column);
        switch (m_backend) {
        case DbBackend::SqlServer:
            return column + dir;
        case DbBackend::Sqlite:
            return column + (c.text ? QStringLiteral(" COLLATE RUCI") : QString()) + dir + tieBreak;
        case DbBackend::Postgres:
            return (c.text ? column + QStringLiteral("Fold") : column) + dir +
                   (c.nullable ? nulls : QString()) + tieBreak;
        }
    }
    switch (m_backend) {
    case DbBackend::SqlServer:
        return QStringLiteral("TRY_CONVERT(int,BoxNumber)") + dir + QStringLiteral(",BoxNumber") +
               dir;
    case DbBackend::Sqlite:
        return QStringLiteral("veltara_try_int(BoxNumber)") + dir +
               QStringLiteral(",BoxNumber COLLATE RUCI") + dir + tieBreak;
    case DbBackend::Postgres:
        break;
    }
    return QStringLiteral("BoxNumberInt") + dir + nulls +
           QStringLiteral(",rtrim(BoxNumberFold,' ')") + dir + tieBreak;
}

void SqlDialect::mergeBox(DbConnection& c, int standardId, const QString& number, double length,
                          double width, double height, double volume) const {
    switch (m_backend) {
    case DbBackend::SqlServer:
        c.execSql(mergeBox(), {standardId, number, length, width, height, volume, standardId,
                               number, length, width, height, volume});
        return;
    case DbBackend::Postgres:
        c.execSql(postgresMergeBox(),
                  postgresMergeValues(standardId, {number, length, width, height, volume}));
        return;
    case DbBackend::Sqlite:
        break;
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

void SqlDialect::mergeBoxes(DbConnection& c, int standardId,
                            const std::vector<BoxValues>& boxes) const {
    if (m_backend != DbBackend::Postgres) {
        for (const BoxValues& b : boxes)
            mergeBox(c, standardId, b.number, b.length, b.width, b.height, b.volume);
        return;
    }
    std::vector<QVariantList> rows;
    rows.reserve(boxes.size());
    for (const BoxValues& b : boxes)
        rows.push_back(postgresMergeValues(standardId, b));
    c.execEach(postgresMergeBox(), rows);
}

void SqlDialect::beginBoxMerge(DbConnection& c, int standardId,
                               const std::function<void()>& waiting) const {
    if (m_backend != DbBackend::Postgres)
        return;
    takeAdvisoryLock(c, QStringLiteral("pg_try_advisory_xact_lock"), kLockClassMerge + standardId,
                     kLockWaitMs,
                     QStringLiteral("В этот ГОСТ уже импортирует другое рабочее место дольше %1 "
                                    "минут; повторите импорт позже")
                         .arg(kLockWaitMs / 60000),
                     waiting);
    c.select(QStringLiteral("SELECT pg_notify(?, ?)"),
             {channel(), QStringLiteral("boxes:%1").arg(standardId)});
}

void SqlDialect::lockForPdfAttach(DbConnection& c, int standardId) const {
    // Hardly waited for: the other desktop's upload may take long, and the user can try again.
    if (m_backend == DbBackend::Postgres)
        takeAdvisoryLock(c, QStringLiteral("pg_try_advisory_xact_lock"), kLockClassPdf + standardId,
                         0,
                         QStringLiteral("К этому ГОСТу сейчас прикрепляет PDF другое рабочее "
                                        "место; повторите немного позже"));
}

void SqlDialect::announceFiguresChanged(DbConnection& c) const {
    if (m_backend != DbBackend::Postgres)
        return;
    c.select(QStringLiteral("SELECT pg_notify(?, ?)"), {channel(), QStringLiteral("figures:0")});
}

void SqlDialect::announcePdfAttached(DbConnection& c, int standardId) const {
    if (m_backend != DbBackend::Postgres)
        return;
    c.select(QStringLiteral("SELECT pg_notify(?, ?)"),
             {channel(), QStringLiteral("pdf:%1").arg(standardId)});
}

QString SqlDialect::storePdfContent() const {
    if (!keepsPdfContent())
        return {};
    return QStringLiteral("INSERT INTO StandardPdfs(StandardId,Content,Sha256) VALUES(?,?,?) "
                          "ON CONFLICT (StandardId) DO UPDATE SET Content=EXCLUDED.Content,"
                          "Sha256=EXCLUDED.Sha256,UpdatedAt=now()");
}

QString SqlDialect::boardGradeNames() const {
    return m_backend == DbBackend::SqlServer ? QStringLiteral("SELECT Grade FROM dbo.BoardGrades")
                                             : QStringLiteral("SELECT Grade FROM BoardGrades");
}

QString SqlDialect::insertMissingBoardGrade() const {
    switch (m_backend) {
    case DbBackend::Sqlite:
        return QStringLiteral("INSERT OR IGNORE INTO BoardGrades(Grade,GradeClass,Flute,EctKnM,"
                              "BurstMpa,Source) VALUES(?,?,?,?,?,?)");
    case DbBackend::Postgres:
        return QStringLiteral("INSERT INTO BoardGrades(Grade,GradeClass,Flute,EctKnM,BurstMpa,"
                              "Source) VALUES(?,?,?,?,?,?) ON CONFLICT (Grade) DO NOTHING");
    case DbBackend::SqlServer:
        break;
    }
    return QStringLiteral(
        "INSERT dbo.BoardGrades(Grade,GradeClass,Flute,EctKnM,BurstMpa,Source) "
        "SELECT v.Grade,v.GradeClass,v.Flute,v.EctKnM,v.BurstMpa,v.Source FROM (SELECT ? AS "
        "Grade,? AS GradeClass,? AS Flute,? AS EctKnM,? AS BurstMpa,? AS Source) AS v "
        "WHERE NOT EXISTS (SELECT 1 FROM dbo.BoardGrades g WHERE g.Grade=v.Grade)");
}

QString SqlDialect::pdfContentHash() const {
    return keepsPdfContent() ? QStringLiteral("SELECT Sha256 FROM StandardPdfs WHERE StandardId=?")
                             : QString();
}

QString SqlDialect::pdfContent() const {
    return keepsPdfContent()
               ? QStringLiteral("SELECT Content,Sha256 FROM StandardPdfs WHERE StandardId=?")
               : QString();
}

void SqlDialect::lockForSeed(DbConnection& c) const {
    if (m_backend == DbBackend::Postgres)
        takeAdvisoryLock(c, QStringLiteral("pg_try_advisory_xact_lock"), kLockClassSeed,
                         kLockWaitMs, kCatalogueBusy);
    // SQL Server: the first read of the transaction (which also starts it under the driver's
    // implicit transactions) takes the table exclusively until the transaction ends.
    if (m_backend == DbBackend::SqlServer)
        c.execSqlScalar(
            QStringLiteral("SELECT COUNT(*) FROM dbo.Standards WITH (TABLOCKX, HOLDLOCK)"));
}

void SqlDialect::lockSchema(DbConnection& c) const {
    if (m_backend == DbBackend::Postgres)
        takeAdvisoryLock(c, QStringLiteral("pg_try_advisory_lock"), kLockClassSchema, kLockWaitMs,
                         kCatalogueBusy);
}

void SqlDialect::unlockSchema(DbConnection& c) const {
    if (m_backend == DbBackend::Postgres) {
        // The script may have taken the database owner's role; the desktop works as its login.
        c.execSql(QStringLiteral("RESET ROLE"));
        c.select(QStringLiteral("SELECT pg_advisory_unlock(?)"), {kLockClassSchema});
    }
}
