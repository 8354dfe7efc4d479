#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QObject;
class QWidget;

// Everything that leaves the window for the desktop — message boxes, the file-open dialog,
// opening an address or a document, starting a tool — goes through here, so tests can answer
// in place of a user and see what would have been opened.
namespace Dialogs {

// Message box with the error icon, caption "Veltara" and one OK button.
void showError(QWidget* parent, const QString& text);
// Message box with the information icon and one OK button.
void showInformation(QWidget* parent, const QString& text);
// File-open dialog with a filter written as "description|patterns" (patterns split by ';').
// Returns the chosen file, or an empty text when the user cancelled.
QString getOpenFileName(QWidget* parent, const QString& filter);
// File-save dialog with a Qt filter ("SVG (*.svg)") and a suggested file name. Returns the chosen
// file, or an empty text when the user cancelled.
QString getSaveFileName(QWidget* parent, const QString& qtFilter, const QString& suggested);
// Opens an address or a document with the desktop's associated program. The desktop may only
// know later that nothing could open it (no browser, no PDF viewer): `failed` then runs, unless
// `context` is gone by then.
void openUrl(QObject* context, const QUrl& url, const std::function<void()>& failed);
// Information box saying `what` could not be opened, with the address or path below it in text
// the user can select and copy.
void showUnopened(QWidget* parent, const QString& what, const QString& address);
// Starts a program detached, with its own arguments and working folder; no shell is involved.
bool startDetached(const QString& program, const QStringList& arguments,
                   const QString& workingFolder);

// The wait cursor over the program while a long step runs on the window's thread (a PDF sent to
// or read from the shared catalogue); the earlier cursor comes back when it goes out of scope.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Sizes a window of its own (a dialog, a load view) to `wanted`, or less where its screen (its
// parent's) is smaller, so that no control of it lies beyond the screen's edge.
void resizeWithinScreen(QWidget* window, int width, int height);

// The filter for Qt's file dialog: "Excel (*.xlsx;*.xls)|*.xlsx;*.xls" -> "Excel (*.xlsx *.xls)".
QString qtFileFilter(const QString& filter);

// Test seams: when set, they answer instead of the real dialog or desktop.
struct Hooks {
    std::function<void(const QString& icon, const QString& text)> message;
    std::function<QString(const QString& qtFilter)> openFileName;
    std::function<bool(const QUrl&)> openUrl; // true: opened
    std::function<bool(const QString&, const QStringList&, const QString&)> startDetached;
    std::function<QString(const QString& qtFilter, const QString& suggested)> saveFileName;
};
Hooks& hooks();

} // namespace Dialogs
