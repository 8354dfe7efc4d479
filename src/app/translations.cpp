#include "app/translations.h"

#include "base/program_folder.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installRussianTranslations(QCoreApplication& app) {
    // A desktop's own file dialog (GTK, KDE) speaks the language of LANG, not Qt's translation:
    // Qt's dialog is used, so that it is Russian on every desktop.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto* translator = new QTranslator(&app);
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  resourcePath(QStringLiteral("translations"))}) {
        if (translator->load(QStringLiteral("qtbase_ru"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}
