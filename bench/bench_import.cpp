// Figures of the workbook reader and the box import, printed as "name value" lines.
//   bench_import make  <file.xlsx> <rows>   writes a workbook of box rows (libxlsxwriter)
//   bench_import read  <file.xlsx> <runs>   median time of reading its first worksheet
//   bench_import merge <file.xlsx> <runs>   median time of the import into a fresh catalogue,
//                                           and of a bare INSERT of the same rows
#include "base/program_folder.h"
#include "bench_timing.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "db/sql_dialect.h"
#include "import/box_import.h"
#include "import/workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>
#include <xlsxwriter.h>

namespace {

int make(const QString& file, int rows) {
    lxw_workbook* book = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Ящики");
    const char* headers[] = {"Номер ящика", "Длина, мм", "Ширина, мм", "Высота, мм", "Примечание"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), headers[c], nullptr);
    const char* notes[] = {"гофрокартон Т-23", "гофрокартон П-32", "", "для экспорта"};
    for (int i = 1; i <= rows; ++i) {
        const auto r = static_cast<lxw_row_t>(i);
        // Every row its own number and mostly its own sizes, as in a real table of boxes.
        worksheet_write_string(sheet, r, 0, QByteArray("К-" + QByteArray::number(i)).constData(),
                               nullptr);
        worksheet_write_number(sheet, r, 1, 100 + i % 901, nullptr);
        worksheet_write_number(sheet, r, 2, 80 + (i / 7) % 613 + 0.5 * (i % 2), nullptr);
        worksheet_write_number(sheet, r, 3, 50 + (i / 13) % 457, nullptr);
        if (*notes[i % 4])
            worksheet_write_string(sheet, r, 4, notes[i % 4], nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}

// The throw-away PostgreSQL server of bench/parts (its socket folder), or empty.
QString postgresFolder() {
    return qEnvironmentVariable("VELTARA_BENCH_POSTGRES");
}

PostgresParams postgresServer(const QString& database) {
    PostgresParams p;
    p.host = postgresFolder();
    p.database = database;
    p.user = QStringLiteral("veltara_test");
    p.sslMode = QStringLiteral("disable");
    return p;
}

void onPostgresServer(const QString& sql) {
    DbConnection admin;
    admin.openPostgres(postgresServer(QStringLiteral("postgres")));
    admin.execSql(sql);
}

// A fresh catalogue: a SQLite file, or a new database on the PostgreSQL server.
struct Catalogue {
    QTemporaryDir dir;
    DbConnection db;
    SqlDialect dialect;
    QString database;
    explicit Catalogue(DbBackend backend) : dialect(backend) {
        if (backend == DbBackend::Postgres) {
            database = QStringLiteral("veltara_bench_import");
            onPostgresServer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
            onPostgresServer(QStringLiteral("CREATE DATABASE %1").arg(database));
            db.openPostgres(postgresServer(database));
        } else {
            db.openSqlite(dir.filePath(QStringLiteral("Veltara.db")));
        }
        runSchemaScript(db, dialect);
        db.execSql(QStringLiteral("INSERT INTO Standards(Code,Title,IsDimensional) VALUES(?,?,?)"),
                   {QStringLiteral("9142-2021"), QStringLiteral("Ящики"), 1});
    }
};

int read(const QString& file, int runs) {
    qsizetype cells = 0;
    const double ms = medianMs(runs, [&] { cells = readFirstWorksheet(file).valueCount(); });
    std::printf("import.read_ms %.1f\nimport.read_cells %lld\n", ms, static_cast<long long>(cells));
    return 0;
}

int merge(const QString& file, int runs, DbBackend backend) {
    const Worksheet sheet = readFirstWorksheet(file);
    // The same rows as values, for the bare INSERT.
    struct Row {
        QString number;
        double l, b, h, v;
    };
    std::vector<Row> rows;
    const BoxColumns columns = findBoxColumns(sheet);
    for (int r = 2; r <= sheet.lastRow(); ++r) {
        const double l = cellSize(sheet.cell(r, columns.length), r, columns.length, u"Длина");
        const double b = cellSize(sheet.cell(r, columns.width), r, columns.width, u"Ширина");
        const double h = cellSize(sheet.cell(r, columns.height), r, columns.height, u"Высота");
        rows.push_back({cellText(sheet.cell(r, columns.number)), l, b, h, l * b * h / 1000000.0});
    }

    std::unique_ptr<Catalogue> catalogue;
    const auto fresh = [&] {
        catalogue.reset();
        catalogue = std::make_unique<Catalogue>(backend);
    };
    int imported = 0;
    const double mergeMs = medianMs(runs, fresh, [&] {
        imported = importBoxes(catalogue->db, catalogue->dialect, 1, sheet).imported;
    });
    const QString insert = QStringLiteral(
        "INSERT INTO Boxes(StandardId,BoxNumber,LengthMm,WidthMm,HeightMm,VolumeDm3) "
        "VALUES(?,?,?,?,?,?)");
    const double bareMs = medianMs(runs, fresh, [&] {
        DbTransaction transaction(catalogue->db);
        for (const Row& row : rows)
            catalogue->db.execSql(insert, {1, row.number, row.l, row.b, row.h, row.v});
        transaction.commit();
    });
    catalogue.reset();
    const char* p = backend == DbBackend::Postgres ? "postgres_" : "";
    std::printf("import.%srows %d\nimport.%smerge_ms %.1f\nimport.%sbare_insert_ms %.1f\n"
                "import.%smerge_ratio %.2f\n",
                p, imported, p, mergeMs, p, bareMs, p, mergeMs / bareMs);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: bench_import make|read|merge|merge-postgres <file.xlsx> "
                             "<rows|runs>\n");
        return 2;
    }
    setProgramFolderOverride(QStringLiteral(VELTARA_SOURCE_DIR)); // for sql/schema.sqlite.sql
    const QString file = args[2];
    const int n = args[3].toInt();
    try {
        if (args[1] == QLatin1String("make"))
            return make(file, n);
        if (args[1] == QLatin1String("read"))
            return read(file, n);
        if (args[1] == QLatin1String("merge"))
            return merge(file, n, DbBackend::Sqlite);
        if (args[1] == QLatin1String("merge-postgres"))
            return merge(file, n, DbBackend::Postgres);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        return 1;
    }
    return 2;
}
