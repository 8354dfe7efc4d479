// Speed of the catalogue browser on a large catalogue: one keystroke in the box search and in
// the standards search (the whole window path) next to the same query run alone through SQLite,
// and the time to build one selected-box document.
#include "base/program_folder.h"
#include "base/settings.h"
#include "bench_timing.h"
#include "box/selected_box_json.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "db/db_query.h"
#include "db/sql_dialect.h"
#include "db/sql_parameters.h"
#include "db/sqlite_functions.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"
#include "ui/standards_list_box.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace {
constexpr int kStandards = 10000;
constexpr int kBoxes = 100000;

void fillCatalogue(const QString& folder) {
    QDir().mkpath(folder + "/data");
    DbConnection db;
    connectCatalog(db, loadSettings());
    const SqlDialect dialect(DbBackend::Sqlite);
    runSchemaScript(db, dialect);
    DbTransaction t(db);
    // The standard with many boxes is the last dimensional one: a standards search lands on it
    // only when it is the sole match.
    db.execSql("INSERT INTO Standards(Code,Title,IsDimensional) VALUES(?,?,1)",
               {"99999-2000", "Ящики с большой таблицей размеров"});
    for (int i = 2; i <= kStandards; ++i)
        db.execSql(
            "INSERT INTO Standards(Code,Title,IsDimensional) VALUES(?,?,?)",
            {QStringLiteral("%1-%2").arg(i, 5, 10, QLatin1Char('0')).arg(1980 + i % 40),
             QStringLiteral("Ящики из гофрированного картона для продукции %1. Технические условия")
                 .arg(i),
             i % 3 == 0 ? 0 : 1});
    for (int i = 1; i <= kBoxes; ++i)
        db.execSql("INSERT INTO "
                   "Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm,VolumeDm3,MaxWeightKg,"
                   "BoardGrade) "
                   "VALUES(1,?,?,?,?,?,?,?)",
                   {i % 50 == 0 ? QStringLiteral("%1а").arg(i) : QString::number(i),
                    200.0 + i % 400, 150.0 + i % 250, 100.0 + i % 300, 12.5, 10.0 + i % 7,
                    QStringLiteral("Т2%1").arg(i % 5)});
    t.commit();
}

// The statement alone: prepared, bound and stepped to the end through the SQLite library.
double bareQueryMs(const QString& file, const QString& sql, const QList<QVariant>& values,
                   int runs) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    registerSqliteFunctions(db);
    // The connection settings the program uses (sorting in memory).
    sqlite3_exec(db, "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-65536", nullptr, nullptr,
                 nullptr);
    const QByteArray text = sql.toUtf8();
    const double ms = medianMs(runs, [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr);
        for (int i = 0; i < values.size(); ++i) {
            if (values[i].typeId() == QMetaType::Int)
                sqlite3_bind_int(st, i + 1, values[i].toInt());
            else
                sqlite3_bind_text(st, i + 1, values[i].toString().toUtf8().constData(), -1,
                                  SQLITE_TRANSIENT);
        }
        // Every value read in its own type, as a program reading the rows would.
        double sink = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    sink += static_cast<double>(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT:
                    sink += sqlite3_column_double(st, c);
                    break;
                case SQLITE_TEXT:
                    sink += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
                    break;
                default:
                    break;
                }
        sqlite3_finalize(st);
        if (sink < 0)
            std::puts("");
    });
    sqlite3_close(db);
    return ms;
}

// ":name" markers numbered by name in the order of first use (?1 or $1 for the first name), so
// the values are given once per name.
QString numberedByName(const QString& sql, const QString& marker) {
    QString text = sql;
    QStringList names;
    for (const QString& n : toPositionalSql(sql).names)
        if (!names.contains(n))
            names << n;
    for (int i = 0; i < names.size(); ++i)
        text.replace(
            QRegularExpression(":" + names[i] + "\\b", QRegularExpression::CaseInsensitiveOption),
            marker + QString::number(i + 1));
    return text;
}

// The same statement alone through libpq: sent with its values, every value read.
double barePostgresMs(const QString& socketFolder, const QString& database, const QString& sql,
                      const QList<QVariant>& values, int runs) {
    const QByteArray conninfo = QStringLiteral("host=%1 dbname=%2 user=veltara_test "
                                               "options='-c work_mem=64MB'")
                                    .arg(socketFolder, database)
                                    .toUtf8();
    PGconn* conn = PQconnectdb(conninfo.constData());
    const QByteArray statement = numberedByName(sql, QStringLiteral("$")).toUtf8();
    std::vector<QByteArray> texts;
    for (const QVariant& v : values)
        texts.push_back(v.toString().toUtf8());
    std::vector<const char*> pointers;
    for (const QByteArray& t : texts)
        pointers.push_back(t.constData());
    const double ms = medianMs(runs, [&] {
        PGresult* r = PQexecParams(conn, statement.constData(), static_cast<int>(pointers.size()),
                                   nullptr, pointers.data(), nullptr, nullptr, 0);
        double sink = 0;
        for (int row = 0; row < PQntuples(r); ++row)
            for (int c = 0; c < PQnfields(r); ++c)
                sink += PQgetlength(r, row, c) + (PQgetvalue(r, row, c)[0] == '-' ? 1 : 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
        PQclear(r);
        if (sink < 0)
            std::puts("");
    });
    PQfinish(conn);
    return ms;
}

// The same catalogue as fillCatalogue, made on the server in three statements.
void fillPostgresCatalogue(const QString& socketFolder, const QString& database) {
    PostgresParams p;
    p.host = socketFolder;
    p.user = QStringLiteral("veltara_test");
    p.sslMode = QStringLiteral("disable");
    p.database = QStringLiteral("postgres");
    {
        DbConnection admin;
        admin.openPostgres(p);
        admin.execSql(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
        admin.execSql(QStringLiteral("CREATE DATABASE %1").arg(database));
    }
    p.database = database;
    DbConnection db;
    db.openPostgres(p);
    runSchemaScript(db, SqlDialect(DbBackend::Postgres));
    db.execSql(
        QStringLiteral(
            "INSERT INTO Standards(Code,Title,IsDimensional) VALUES('99999-2000','Ящики с большой "
            "таблицей размеров',1);"
            "INSERT INTO Standards(Code,Title,IsDimensional) SELECT lpad(i::text,5,'0')||'-'||"
            "(1980+i%40), 'Ящики из гофрированного картона для продукции '||i||'. Технические "
            "условия', CASE WHEN i%3=0 THEN 0 ELSE 1 END FROM generate_series(2,%1) i;"
            "INSERT INTO "
            "Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm,VolumeDm3,MaxWeightKg,"
            "BoardGrade) SELECT 1, CASE WHEN i%50=0 THEN i||'а' ELSE i::text END, 200+i%400, "
            "150+i%250, 100+i%300, 12.5, 10+i%7, 'Т2'||(i%5) FROM generate_series(1,%2) i;"
            "ANALYZE")
            .arg(kStandards)
            .arg(kBoxes));
}

// Keystrokes in both searches of a window next to the bare statements on one backend.
void measureKeystrokes(TStandardsMainForm& form, const char* prefix, const SqlDialect& dialect,
                       const std::function<double(const QString&, const QList<QVariant>&)>& bare,
                       int runs) {
    for (int row = 0; row < form.FStandardIds.size(); ++row)
        if (form.FStandardIds[row] == 1) {
            form.FList->setCurrentRow(row);
            form.ShowSelectedStandard();
        }
    double worstRatio = 0, worstKeystroke = 0;
    for (const QString& text :
         {QStringLiteral("7"), QStringLiteral("77"), QStringLiteral("777"), QString()}) {
        const double keystroke = medianMs(runs, [&] {
            form.FBoxSearch->blockSignals(true);
            form.FBoxSearch->setText(text);
            form.FBoxSearch->blockSignals(false);
            emit form.FBoxSearch->textChanged(text);
        });
        const double bareMs = bare(dialect.boxesList(dialect.boxesOrderBy(QString(), true)),
                                   {1, text, "%" + text + "%"});
        const QByteArray label = text.isEmpty() ? QByteArray("all") : text.toUtf8();
        std::printf("browser.%sbox_keystroke_ms[%s] %.3f\n", prefix, label.constData(), keystroke);
        std::printf("browser.%sbox_bare_query_ms[%s] %.3f\n", prefix, label.constData(), bareMs);
        std::printf("browser.%sbox_keystroke_ratio[%s] %.2f\n", prefix, label.constData(),
                    keystroke / bareMs);
        std::printf("browser.%sbox_rows[%s] %d\n", prefix, label.constData(),
                    form.FGrid->model()->rowCount());
        worstRatio = std::max(worstRatio, keystroke / bareMs);
        worstKeystroke = std::max(worstKeystroke, keystroke);
    }
    std::printf("browser.%sbox_keystroke_worst_ms %.3f\n", prefix, worstKeystroke);
    std::printf("browser.%sbox_keystroke_worst_ratio %.2f\n", prefix, worstRatio);

    for (const QString& text :
         {QStringLiteral("1"), QStringLiteral("ящики"), QStringLiteral("0999")}) {
        const double keystroke = medianMs(runs, [&] {
            form.FSearch->blockSignals(true);
            form.FSearch->setText(text);
            form.FSearch->blockSignals(false);
            emit form.FSearch->textChanged(text);
        });
        const double bareMs = bare(dialect.standardsList(true), {text, "%" + text + "%", 0});
        const QByteArray label = text.toUtf8();
        std::printf("browser.%sstandards_keystroke_ms[%s] %.3f\n", prefix, label.constData(),
                    keystroke);
        std::printf("browser.%sstandards_bare_query_ms[%s] %.3f\n", prefix, label.constData(),
                    bareMs);
        std::printf("browser.%sstandards_keystroke_ratio[%s] %.2f\n", prefix, label.constData(),
                    keystroke / bareMs);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    setProgramFolderOverride(dir.path());
    QDir().mkpath(dir.filePath("sql"));
    QFile::copy(QStringLiteral(VELTARA_SQL_DIR "/schema.sqlite.sql"),
                dir.filePath("sql/schema.sqlite.sql"));
    QFile::copy(QStringLiteral(VELTARA_SQL_DIR "/schema.postgres.sql"),
                dir.filePath("sql/schema.postgres.sql"));
    fillCatalogue(dir.path());
    Dialogs::hooks().message = [](const QString&, const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    };
    TStandardsMainForm::s_apiPort = 0;
    TStandardsMainForm form(nullptr, QStringList{});
    form.show();
    const QString file = dir.filePath("data/Veltara.db");
    const SqlDialect dialect(DbBackend::Sqlite);
    const int runs = 15;

    // Both searches: the window's whole keystroke next to the query alone.
    measureKeystrokes(
        form, "", dialect,
        [&](const QString& sql, const QList<QVariant>& values) {
            return bareQueryMs(file, numberedByName(sql, QStringLiteral("?")), values, runs);
        },
        runs);

    // The same on a PostgreSQL server when bench/parts gives one.
    const QString pgFolder = qEnvironmentVariable("VELTARA_BENCH_POSTGRES");
    if (!pgFolder.isEmpty()) {
        const QString database = QStringLiteral("veltara_bench_browser");
        fillPostgresCatalogue(pgFolder, database);
        QTemporaryDir pgDir;
        QDir().mkpath(pgDir.filePath("sql"));
        QFile::copy(QStringLiteral(VELTARA_SQL_DIR "/schema.postgres.sql"),
                    pgDir.filePath("sql/schema.postgres.sql"));
        QFile ini(pgDir.filePath("settings.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[Database]\nDriver=postgres\nHost=%1\nDatabase=%2\n"
                                 "User=veltara_test\nSslMode=disable\n")
                      .arg(pgFolder, database)
                      .toUtf8());
        ini.close();
        setProgramFolderOverride(pgDir.path());
        TStandardsMainForm pgForm(nullptr, QStringList{});
        pgForm.show();
        const SqlDialect pg(DbBackend::Postgres);
        measureKeystrokes(
            pgForm, "postgres_", pg,
            [&](const QString& sql, const QList<QVariant>& values) {
                return barePostgresMs(pgFolder, database, sql, values, runs);
            },
            runs);
    }

    // One selected-box document.
    const SelectedBox box{QStringLiteral("5"), QStringLiteral("ГОСТ 1111-2000"), 300, 200, 150, {}};
    const int docs = 200000;
    QElapsedTimer t;
    t.start();
    size_t total = 0;
    for (int i = 0; i < docs; ++i)
        total += static_cast<size_t>(buildSelectedBoxJson(box).size());
    std::printf("browser.selected_box_json_us %.3f\n", t.nsecsElapsed() / 1e3 / docs);
    return total == 0;
}
