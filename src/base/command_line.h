#pragma once

#include <QString>
#include <QStringList>

// The picker switch: "--select-box-json=<path>" or "--select-box-json <path>".
struct PickerCommandLine {
    bool pickerMode = false;
    QString outputPath; // absolute; empty unless pickerMode
};

// True when any argument is a picker switch of either form, whatever follows it.
// `arguments` are those after the program name.
bool isPickerCommandLine(const QStringList& arguments);

// The first argument that is a picker switch decides: picker mode is on when its path is not
// empty. The path is made absolute against `workingDirectory`.
PickerCommandLine parseCommandLine(const QStringList& arguments, const QString& workingDirectory);

// The command-line import: "--import-boxes=<file>" and "--standard=<code>", in any order, the
// switch names in any ASCII letter case. It is recognised apart from the picker switch, whose
// recognition it leaves as it is; with both, the picker runs.
struct ImportCommandLine {
    bool present = false; // an argument is "--import-boxes" or begins with "--import-boxes="
    QString file;         // absolute; empty when not given
    QString standardCode; // empty when not given
    QString unexpected;   // the first argument that is neither switch, or repeats one
};

// True when any argument is an import switch; `arguments` are those after the program name.
bool isImportCommandLine(const QStringList& arguments);
// True when the program runs the import without a window: an import switch and no picker switch
// (a caller's picker start stays a picker start whatever else its command line holds).
bool runsImportCommand(const QStringList& arguments);

// The first of each switch counts; anything else is named in `unexpected`. The file is made
// absolute against `workingDirectory`.
ImportCommandLine parseImportCommandLine(const QStringList& arguments,
                                         const QString& workingDirectory);

// Splits a command-line text into arguments by the Windows rules: blanks separate arguments,
// double quotes group (and are dropped), backslashes are literal except before a double quote
// (2n backslashes + quote: n backslashes and a grouping quote; 2n+1: n backslashes and a literal
// quote), two quotes inside a quoted run give one literal quote, and a quoted pair with nothing
// inside ("{number}" of a box without a number) is an empty argument of its own, so the tool's
// later arguments keep their places.
QStringList splitWindowsCommandLine(const QString& text);
