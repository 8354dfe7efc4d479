#pragma once

class QCoreApplication;

// Qt's own Russian texts for its standard dialogs (file dialog, message box buttons, context
// menus of edits), whatever language the system is set to: the program speaks Russian only.
// Looks in Qt's translations folder, then in "translations" beside the program. Returns false
// when no Russian translation of Qt is installed (the dialogs then stay in English).
bool installRussianTranslations(QCoreApplication& app);
