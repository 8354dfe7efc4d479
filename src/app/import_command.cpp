#include "app/import_command.h"

#include "base/command_line.h"
#include "base/errors.h"
#include "base/settings.h"
#include "base/startup_log.h"
#include "base/text_rules.h"
#include "db/catalog_bootstrap.h"
#include "db/db_connection.h"
#include "db/seed_loader.h"
#include "db/sql_dialect.h"
#include "import/box_import.h"
#include "profiles/board_profile_store.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <utility>

namespace {
void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// The standard's id; the code as the catalogue holds it ("16535-95") or as the list shows it
// ("ГОСТ 16535-95").
int dimensionalStandardId(DbConnection& connection, const SqlDialect& dialect,
                          const QString& code) {
    QString wanted = trimControl(code);
    DbRows rows = connection.select(dialect.standardKindByCode(), {wanted});
    for (const QString& prefix : {QStringLiteral("ГОСТ"), QStringLiteral("GOST")}) {
        if (rows.rows == 0 && wanted.startsWith(prefix, Qt::CaseInsensitive))
            rows = connection.select(dialect.standardKindByCode(),
                                     {trimControl(wanted.mid(prefix.size()))});
    }
    if (rows.rows == 0)
        throw Exception(QStringLiteral("Стандарт «%1» не найден в справочнике").arg(code));
    if (rows.value(0, 1).toInt() == 0)
        throw Exception(QStringLiteral("Стандарт «%1» — не размерный: размеры ящиков "
                                       "импортируются только в размерный ГОСТ")
                            .arg(code));
    return rows.value(0, 0).toInt();
}
} // namespace

bool isImportCommand(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return runsImportCommand(arguments);
}

int runImportCommand(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Veltara"));
    StartupLog::mute();
    const ImportCommandLine command =
        parseImportCommandLine(QCoreApplication::arguments().mid(1), QDir::currentPath());
    try {
        if (command.file.isEmpty())
            throw Exception(QStringLiteral("Укажите книгу Excel: --import-boxes=<файл>"));
        if (trimControl(command.standardCode).isEmpty())
            throw Exception(QStringLiteral("Укажите код размерного ГОСТа: --standard=<код>"));
        // A second workbook or a switch of another program would be dropped unseen, and the
        // import reported as done all the same.
        if (!command.unexpected.isEmpty())
            throw Exception(QStringLiteral("Неизвестный или повторный параметр «%1»: импорт "
                                           "принимает один --import-boxes=<файл> и один "
                                           "--standard=<код>")
                                .arg(command.unexpected));
        DbConnection connection;
        connectCatalog(connection, loadSettings());
        const SqlDialect dialect(connection.backend());
        runSchemaScript(connection, dialect);
        ensureSeedData(connection, dialect);
        // A catalogue made here is as complete as one the window makes (its board profiles too):
        // the window's first start on it then need not write, read-only or busy as it may be.
        loadBoardProfiles(connection);
        const int standardId = dimensionalStandardId(connection, dialect, command.standardCode);
        // Another desktop's import into the same standard may hold this one back for minutes:
        // the script's log says why it waits.
        bool toldWaiting = false;
        const ImportProgress progress = [&toldWaiting](int done, int) {
            if (done == kWaitingForAnother && !std::exchange(toldWaiting, true))
                print(stderr, QStringLiteral("Ожидание: в этот ГОСТ сейчас импортирует другое "
                                             "рабочее место…"));
        };
        print(stdout, importResultText(importBoxesFromFile(connection, dialect, standardId,
                                                           command.file, progress)));
        return 0;
    } catch (const std::exception& e) {
        print(stderr, failureSentence(describeFailure(e).message));
        return 1;
    }
}
