#include "ui/dialogs.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

namespace Dialogs {

Hooks& hooks() {
    static Hooks h;
    return h;
}

namespace {
void message(QWidget* parent, QMessageBox::Icon icon, const QString& iconName, const QString& text,
             bool selectable = false) {
    if (hooks().message) {
        hooks().message(iconName, text);
        return;
    }
    QMessageBox box(icon, QStringLiteral("Veltara"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // file names and catalogue texts as written, never markup
    if (selectable)
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Above the splash window at start-up, also when the window it belongs to is not shown yet.
    if (!parent || !parent->window()->isVisible())
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
} // namespace

void showError(QWidget* parent, const QString& text) {
    message(parent, QMessageBox::Critical, QStringLiteral("error"), text);
}

void showInformation(QWidget* parent, const QString& text) {
    message(parent, QMessageBox::Information, QStringLiteral("information"), text);
}

void resizeWithinScreen(QWidget* window, int width, int height) {
    const QWidget* anchor = window->parentWidget() ? window->parentWidget() : window;
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    QSize size(width, height);
    // Room for the frame and title bar a window manager adds.
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    window->resize(size);
}

QString qtFileFilter(const QString& filter) {
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    QString description = filter.left(bar).trimmed();
    const qsizetype paren = description.lastIndexOf(u'(');
    if (paren > 0)
        description = description.left(paren).trimmed();
    QString patterns = filter.mid(bar + 1);
    patterns.replace(u';', u' ');
    return description + QStringLiteral(" (") + patterns.simplified() + u')';
}

QString getOpenFileName(QWidget* parent, const QString& filter) {
    const QString qtFilter = qtFileFilter(filter);
    if (hooks().openFileName)
        return hooks().openFileName(qtFilter);
    return QFileDialog::getOpenFileName(parent, QString(), QString(), qtFilter);
}

QString getSaveFileName(QWidget* parent, const QString& qtFilter, const QString& suggested) {
    if (hooks().saveFileName)
        return hooks().saveFileName(qtFilter, suggested);
    return QFileDialog::getSaveFileName(parent, QString(), suggested, qtFilter);
}

void openUrl(QObject* context, const QUrl& url, const std::function<void()>& failed) {
    if (hooks().openUrl) {
        if (!hooks().openUrl(url))
            failed();
        return;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt hands the address to xdg-open and counts it opened as soon as xdg-open has started; a
    // desktop without a browser or viewer says so only in xdg-open's exit status. Inside a
    // sandbox Qt goes through the desktop portal instead, which answers for itself.
    const bool sandboxed =
        QFile::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!sandboxed && !launcher.isEmpty()) {
        auto* process = new QProcess(context);
        // xdg-open may run the browser in the foreground: its output must not pile up here.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, context,
                         [process, failed](int code, QProcess::ExitStatus status) {
                             process->deleteLater();
                             // Only xdg-open's own verdict counts: one killed as the window
                             // closes says nothing about the address.
                             if (status == QProcess::NormalExit && code != 0)
                                 failed();
                         });
        QObject::connect(process, &QProcess::errorOccurred, context,
                         [process, failed](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart)
                                 return;
                             process->deleteLater();
                             failed();
                         });
        process->start(launcher,
                       {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
        return;
    }
#endif
    if (!QDesktopServices::openUrl(url))
        failed();
}

void showUnopened(QWidget* parent, const QString& what, const QString& address) {
    message(parent, QMessageBox::Information, QStringLiteral("information"),
            what + QStringLiteral("\n") + address, true);
}

bool startDetached(const QString& program, const QStringList& arguments,
                   const QString& workingFolder) {
    if (hooks().startDetached)
        return hooks().startDetached(program, arguments, workingFolder);
    return QProcess::startDetached(program, arguments, workingFolder);
}

BusyCursor::BusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace Dialogs
