#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class IniFile;

// One external calculation tool.
struct TIntegration {
    QString Key;        // fixed key, also its section in integrations.ini
    QString Caption;    // button text
    QString Executable; // path after expansion; empty when not configured
    QString Arguments;  // command-line template with placeholders
};

// The five fixed keys, in button order.
const QStringList& integrationKeys();
// --box-json="{json}" --length={length} --width={width} --height={height} --gost="{gost}"
// --number="{number}"
QString defaultToolArguments();

// Reads integrations.ini: one entry per fixed key, in key order, with its defaults, the fixed
// caption of Brunsel and the Quellow executable under LOCALAPPDATA when it is there.
// A file that is there but cannot be read gives no tools, and says why in `error`.
QVector<TIntegration> loadIntegrationSettings(const QString& iniPath, QString* error = nullptr);
QVector<TIntegration> loadIntegrationSettings(const IniFile& ini);

// Replaces %LOCALAPPDATA% and then %USERPROFILE% (any letter case) by their environment values.
QString expandPathVariables(const QString& text);

// Joins two path parts: an empty first part gives the second, an absolute second part is taken
// as it is, otherwise one separator between them.
QString joinPathParts(const QString& first, const QString& second);

// A value put inside a double-quoted Windows command-line argument: quotes get a backslash, and
// backslashes before a quote or at the end are doubled.
QString escapeQuotedArgument(const QString& value);

struct ToolValues {
    QString jsonPath;
    double length = 0;
    double width = 0;
    double height = 0;
    QString gost;
    QString number;
};

// The template with its placeholders replaced in the fixed order; numbers in the user's locale.
QString buildToolParameters(const QString& argumentsTemplate, const ToolValues& values);

// Whether a tool's executable is there (an empty path never is).
bool toolExecutableExists(const QString& executable);
