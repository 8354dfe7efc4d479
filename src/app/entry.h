#pragma once

#include <QStringList>
#include <memory>

class TStandardsMainForm;

// Start-up with a running application object: the splash window (unless the command line holds a
// picker switch), the main window, the wait for the splash minimum, then the main window shown.
// `arguments` are those after the program name. Throws when the window cannot be built.
std::unique_ptr<TStandardsMainForm> startMainWindow(const QStringList& arguments,
                                                    unsigned splashMinimumMs = 2500);

// The program: start-up, then the message loop until the main window closes. Returns the exit code.
int runVeltara(int argc, char** argv);
