// Schema scripts and data/seed.sql: decoding, GO batches and the seed statement lines.
#include "base/text_rules.h"
#include "db/script_text.h"
#include "db/seed_loader.h"
#include "fuzz_support.h"

namespace {
bool isGo(const QString& line) {
    return trimControl(line).compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = decodeScriptText(fuzzBytes(data, size));
    const QStringList lines = splitLines(text);

    // Batches hold every line that is not a GO separator, in order; only blank batches go.
    QStringList expected, batched;
    for (const QString& line : lines)
        if (!isGo(line) && !trimControl(line).isEmpty())
            expected << line;
    for (const QString& batch : splitGoBatches(text)) {
        FUZZ_CHECK(!trimControl(batch).isEmpty());
        FUZZ_CHECK(batch.endsWith(QLatin1String("\r\n")));
        for (const QString& line : splitLines(batch)) {
            FUZZ_CHECK(!isGo(line));
            if (!trimControl(line).isEmpty())
                batched << line;
        }
    }
    FUZZ_CHECK(batched == expected);

    // Seed statements: one per line, never blank, never a comment, none lost.
    const QStringList statements = seedSqlStatements(text);
    qsizetype kept = 0;
    for (const QString& line : lines) {
        const QString trimmed = trimControl(line);
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1String("--")))
            FUZZ_CHECK(kept < statements.size() && statements[kept++] == line);
    }
    FUZZ_CHECK(kept == statements.size());
    return 0;
}
