#pragma once

#include <QString>

// Where the program's own files are.
//
// A program folder the program may write to (a portable install, the build folder) holds
// everything, as it always has. An installed program (its folder is not writable, or the marker
// file `installed` lies in its share folder) reads what it ships from the share folder
// (<prefix>/share/veltara beside <prefix>/bin) and writes to the user's data folder; its settings
// come from the user's configuration folder first. Every file of the program's own is found
// through the three functions below, never by joining the program folder by hand.

// The folder of the running executable. Tests point it at a folder of their own.
QString programFolder();
void setProgramFolderOverride(const QString& folder);

enum class FolderLayout { Portable, Installed };
FolderLayout folderLayout();

// The share folder of an installed program: <program folder>/../share/veltara.
QString shareFolder();

// A file the program ships and only reads (sql/schema.sqlite.sql, data/seed.json, data/seed.sql),
// named relative to the program folder with forward slashes. Installed: the share folder's copy,
// or the program folder's when the share folder has none.
QString resourcePath(const QString& relative);

// The folder everything the program writes goes under: the program folder, or installed the
// user's data folder (~/.local/share/veltara on Linux). Not created here.
QString writableFolder();
// A file the program writes (startup.log, data/Veltara.db, data/pdfs/..., data/selected-box.json,
// remembered window state): `relative` under writableFolder(); an absolute path is kept.
QString writablePath(const QString& relative);

// A configuration file the user may edit (settings.ini, integrations.ini). Installed: the user's
// configuration folder's copy (~/.config/veltara on Linux) when there is one, else the system's
// (/etc/xdg/veltara, an administrator's for every user), else the program folder's. Portable: the
// program folder's. A copy that is there but cannot be reached (a link to a share not mounted, a
// folder that may not be searched) is the one taken, so reading it fails and says so.
QString configPath(const QString& name);

// Whether nothing at all stands at `path`. A dangling link, or an entry in a folder that may not
// be searched, is something: only unreadable.
bool nothingAt(const QString& path);
// The user's configuration folder of an installed program.
QString userConfigFolder();
