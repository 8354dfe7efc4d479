#include "app/entry.h"

#include "app/import_command.h"
#include "app/splash.h"
#include "app/translations.h"
#include "base/atomic_file.h"
#include "base/command_line.h"
#include "base/errors.h"
#include "base/program_folder.h"
#include "base/startup_log.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScopeGuard>
#include <cstdio>

std::unique_ptr<TStandardsMainForm> startMainWindow(const QStringList& arguments,
                                                    unsigned splashMinimumMs) {
    const bool pickerSwitch = isPickerCommandLine(arguments);
    std::unique_ptr<TStandardsMainForm> form;
    {
        Splash splash;
        const auto closeSplash = qScopeGuard([&] {
            if (splash.window) {
                splash.window->hide();
                splash.window.reset();
            }
        });
        if (!pickerSwitch)
            splash = ShowSplash();
        form = std::make_unique<TStandardsMainForm>(nullptr, arguments);
        if (splash.window) {
            StartupLog::append(QStringLiteral("Главная форма создана, завершается заставка"));
            WaitSplash(splash.startTime, splashMinimumMs);
        }
    }
    form->show();
    form->raise();
    form->activateWindow();
    form->repaint();
    if (!isPickerCommandLine(arguments))
        StartupLog::append(QStringLiteral("Заставка закрыта"));
    return form;
}

int runVeltara(int argc, char** argv) {
    if (isImportCommand(argc, argv))
        return runImportCommand(argc, argv); // no window: not even a QApplication
    QApplication app(argc, argv);
    // No display name: Qt would add it to every caption ("Veltara — выбор ящика — Veltara").
    QApplication::setApplicationName(QStringLiteral("Veltara"));
    installRussianTranslations(app);
    // The desktop entry's name lets a Wayland desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELTARA_APP_ID));
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    for (const char* folder : {"data", "data/pdfs"})
        removeStaleTemporaryFiles(writablePath(QString::fromLatin1(folder)));
    std::unique_ptr<TStandardsMainForm> form;
    try {
        form = startMainWindow(QApplication::arguments().mid(1));
    } catch (const std::exception& e) {
        // The window could not be built (for example no folder for the start-up log can be made).
        const FailureText failure = describeFailure(e);
        std::fprintf(stderr, "Veltara: %s: %s\n", qPrintable(failure.kind),
                     qPrintable(failure.message));
        QMessageBox::critical(nullptr, QStringLiteral("Veltara"), failure.message);
        return 1;
    }
    const int code = app.exec();
    const int status = code != 0 ? code : form->ExitStatus(); // a picker closed without a pick: 1
    form.reset(); // the API stops before anything else of the window goes
    return status;
}
