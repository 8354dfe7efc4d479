#pragma once

#include "db/db_connection.h"
#include "db/sql_dialect.h"

struct AppSettings;

// Opens the catalogue: SQLite opens (and creates) its file under writableFolder(); SQL Server
// connects to master, creates the database Veltara when the server lacks it, and reconnects to it.
void connectCatalog(DbConnection& connection, const AppSettings& settings);

// Runs the backend's schema script (a resourcePath) batch by batch (GO lines separate
// batches). Each batch takes effect as it runs; a rejected batch stops the script.
void runSchemaScript(DbConnection& connection, const SqlDialect& dialect);
