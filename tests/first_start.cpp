// Opens the catalogue of a program folder as the program's start does: connect, schema script,
// seed data when empty, board profiles filled when empty. Exit status 0 on success; the failure's
// message on standard error otherwise. Usage: first_start <program folder>
#include "base/errors.h"
#include "base/program_folder.h"
#include "base/settings.h"
#include "db/catalog_bootstrap.h"
#include "db/seed_loader.h"
#include "profiles/board_profile_store.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    setProgramFolderOverride(QString::fromLocal8Bit(argv[1]));
    try {
        DbConnection connection;
        connectCatalog(connection, loadSettings());
        const SqlDialect dialect(connection.backend());
        runSchemaScript(connection, dialect);
        ensureSeedData(connection, dialect);
        loadBoardProfiles(connection);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(describeFailure(e).message));
        return 1;
    }
    return 0;
}
