#pragma once

#include <QString>

// The folder of the running executable. Every file of the program's own is found from here,
// whatever the current directory is. Tests point it at a folder of their own.
QString programFolder();
void setProgramFolderOverride(const QString& folder);

// The program folder joined with a relative name written with forward slashes.
QString programPath(const QString& relative);
