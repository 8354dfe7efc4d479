#pragma once

class DbConnection;
class SqlDialect;

// Adds the shipped board grades that the catalogue's table BoardGrades lacks; rows present are
// never touched, so figures the user entered stay. When every grade is there nothing is written:
// a read-only catalogue, or one another program is writing to, still opens.
void addMissingBoardGrades(DbConnection& connection, const SqlDialect& dialect);
