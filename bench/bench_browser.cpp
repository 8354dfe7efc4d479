// Speed of the catalogue browser on a large catalogue: one keystroke in the box search and in
// the standards search (the whole window path) next to the same query run alone through SQLite,
// and the time to build one selected-box document.
#include "base/program_folder.h"
#include "base/settings.h"
#include "box/selected_box_json.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "db/db_query.h"
#include "db/sql_dialect.h"
#include "db/sqlite_functions.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"
#include "ui/standards_list_box.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {
constexpr int kStandards = 10000;
constexpr int kBoxes = 100000;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F> double medianMs(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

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

void print(const char* name, double value) {
    std::printf("%s %.3f\n", name, value);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    setProgramFolderOverride(dir.path());
    QDir().mkpath(dir.filePath("sql"));
    QFile::copy(QStringLiteral(VELTARA_SQL_DIR "/schema.sqlite.sql"),
                dir.filePath("sql/schema.sqlite.sql"));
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

    // Box search: the window's whole keystroke next to the query alone.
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
        const QString sql = dialect.boxesList(dialect.boxesOrderBy(QString(), true));
        const double bare = bareQueryMs(
            file, QString(sql).replace(":sid", "?1").replace(":q", "?2").replace(":likeq", "?3"),
            {1, text, "%" + text + "%"}, runs);
        const QByteArray label = text.isEmpty() ? QByteArray("all") : text.toUtf8();
        std::printf("browser.box_keystroke_ms[%s] %.3f\n", label.constData(), keystroke);
        std::printf("browser.box_bare_query_ms[%s] %.3f\n", label.constData(), bare);
        std::printf("browser.box_keystroke_ratio[%s] %.2f\n", label.constData(), keystroke / bare);
        std::printf("browser.box_rows[%s] %d\n", label.constData(),
                    form.FGrid->model()->rowCount());
        worstRatio = std::max(worstRatio, keystroke / bare);
        worstKeystroke = std::max(worstKeystroke, keystroke);
    }
    print("browser.box_keystroke_worst_ms", worstKeystroke);
    print("browser.box_keystroke_worst_ratio", worstRatio);

    // Standards search.
    for (const QString& text :
         {QStringLiteral("1"), QStringLiteral("ящики"), QStringLiteral("0999")}) {
        const double keystroke = medianMs(runs, [&] {
            form.FSearch->blockSignals(true);
            form.FSearch->setText(text);
            form.FSearch->blockSignals(false);
            emit form.FSearch->textChanged(text);
        });
        QString sql = dialect.standardsList(true);
        sql.replace(":q", "?1").replace(":likeq", "?2").replace(":f", "?3");
        const double bare = bareQueryMs(file, sql, {text, "%" + text + "%", 0}, runs);
        const QByteArray label = text.toUtf8();
        std::printf("browser.standards_keystroke_ms[%s] %.3f\n", label.constData(), keystroke);
        std::printf("browser.standards_bare_query_ms[%s] %.3f\n", label.constData(), bare);
        std::printf("browser.standards_keystroke_ratio[%s] %.2f\n", label.constData(),
                    keystroke / bare);
    }

    // One selected-box document.
    const SelectedBox box{QStringLiteral("5"), QStringLiteral("ГОСТ 1111-2000"), 300, 200, 150};
    const int docs = 200000;
    QElapsedTimer t;
    t.start();
    size_t total = 0;
    for (int i = 0; i < docs; ++i)
        total += static_cast<size_t>(buildSelectedBoxJson(box).size());
    std::printf("browser.selected_box_json_us %.3f\n", t.nsecsElapsed() / 1e3 / docs);
    return total == 0;
}
