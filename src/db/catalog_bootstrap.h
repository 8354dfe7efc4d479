#pragma once

#include "db/db_connection.h"
#include "db/sql_dialect.h"

struct AppSettings;

// Opens the catalogue that settings.ini names: SQLite opens (and creates) its file under the
// writable folder, refusing a file of another program; SQL Server connects to master, creates the
// database Veltara when the server lacks it, and reconnects to it; PostgreSQL connects to the
// database of the settings, which its administrator has made.
void connectCatalog(DbConnection& connection, const AppSettings& settings);

// The PostgreSQL connection parameters of the settings.
PostgresParams postgresParams(const AppSettings& settings);

// Runs the backend's schema script (a resourcePath) batch by batch (GO lines separate
// batches). Each batch takes effect as it runs; a rejected batch stops the script.
void runSchemaScript(DbConnection& connection, const SqlDialect& dialect);
