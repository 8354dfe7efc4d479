// data/seed.json into an in-memory catalogue. Whatever the input, the load is all or nothing:
// after success every standard and box of the input is there, after a failure none is.
#include "base/errors.h"
#include "base/program_folder.h"
#include "db/catalog_bootstrap.h"
#include "db/script_text.h"
#include "db/seed_loader.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {
const SqlDialect kDialect(DbBackend::Sqlite);

// The program folder holds the schema script and receives the start-up log lines.
DbConnection& catalogue() {
    static QTemporaryDir folder;
    static DbConnection* db = [] {
        ensureFuzzApplication();
        QDir(folder.path()).mkpath(QStringLiteral("sql"));
        QFile::copy(QStringLiteral(VELTARA_SOURCE_DIR "/sql/schema.sqlite.sql"),
                    folder.filePath(QStringLiteral("sql/schema.sqlite.sql")));
        setProgramFolderOverride(folder.path());
        auto* c = new DbConnection;
        c->openSqlite(QStringLiteral(":memory:"));
        runSchemaScript(*c, kDialect);
        return c;
    }();
    return *db;
}

int count(DbConnection& db, const char* table) {
    return db.execSqlScalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
        .toInt();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DbConnection& db = catalogue();
    const QByteArray bytes = fuzzBytes(data, size);
    bool loaded = false;
    try {
        loadSeedJsonBytes(db, kDialect, bytes);
        loaded = true;
    } catch (const Exception&) {
    }
    FUZZ_CHECK(!db.inTransaction());

    if (loaded) {
        const QJsonArray standards = QJsonDocument::fromJson(decodeScriptText(bytes).toUtf8())
                                         .object()
                                         .value(QLatin1String("standards"))
                                         .toArray();
        qsizetype boxes = 0;
        for (const QJsonValue& s : standards)
            boxes += s.toObject().value(QLatin1String("boxes")).toArray().size();
        FUZZ_CHECK(count(db, "Standards") == standards.size());
        FUZZ_CHECK(count(db, "Boxes") == boxes);
    } else {
        FUZZ_CHECK(count(db, "Standards") == 0);
        FUZZ_CHECK(count(db, "Boxes") == 0);
    }
    db.execSql(QStringLiteral("DELETE FROM Boxes"));
    db.execSql(QStringLiteral("DELETE FROM Standards"));
    return 0;
}
