#pragma once

// `veltara --import-boxes=<file> --standard=<code>`: the box import without a window, for users
// who script their catalogue.

// True when the command line (argv as main gets it) asks for the import.
bool isImportCommand(int argc, char** argv);

// Opens the catalogue as a start does, imports the workbook into the dimensional standard with
// that code by the window's own import, prints the result on standard output and returns 0; any
// failure is printed on standard error, as the window words it, and returns 1, the catalogue
// unchanged. No window, no JSON API, no start-up log.
int runImportCommand(int argc, char** argv);
