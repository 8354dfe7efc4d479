// Importing box sizes from a workbook into the current standard.
#include "base/errors.h"
#include "db/db_connection.h"
#include "db/sql_dialect.h"
#include "import/box_import.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QtConcurrent>
#include <optional>

namespace {
// The user closed the progress window ("Отмена", Esc or its close button): the import's
// transaction is rolled back. No Exception, so that nothing on its way adds a file or sheet to it.
struct ImportCancelled {};

// A modal progress dialog that appears only once the import has run for half a second.
// Cancelling hides it, which would free the window behind while clicks queued during the read
// are still to be delivered inside the import's transaction: the window is disabled instead
// until the import has ended (the caller enables it again).
std::unique_ptr<QProgressDialog> importProgress(QWidget* parent) {
    auto dialog = std::make_unique<QProgressDialog>(QStringLiteral("Чтение книги Excel…"),
                                                    QStringLiteral("Отмена"), 0, 0, parent);
    dialog->setWindowTitle(QStringLiteral("Импорт Excel"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(500);
    dialog->setValue(0); // starts the half second (a fresh dialog would wait four)
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // Esc only hides a dialog: it must cancel, or the window behind would take input while the
    // import still runs.
    QObject::connect(dialog.get(), &QDialog::rejected, dialog.get(), &QProgressDialog::cancel);
    const auto freeze = [parent] { parent->setEnabled(false); };
    QObject::connect(dialog.get(), &QProgressDialog::canceled, parent, freeze);
    QObject::connect(dialog.get(), &QDialog::rejected, parent, freeze);
    return dialog;
}

struct ReadResult {
    Worksheet sheet;
    std::exception_ptr failure;
};

// Reads the workbook on a worker thread; the window keeps painting but takes no input meanwhile.
Worksheet readWorkbook(const QString& file) {
    QFutureWatcher<ReadResult> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<ReadResult>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([file] {
        ReadResult r;
        try {
            r.sheet = readFirstWorksheet(file);
        } catch (...) {
            r.failure = std::current_exception(); // the reader's own message reaches the user
        }
        return r;
    }));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    ReadResult r = watcher.future().takeResult();
    if (r.failure)
        std::rethrow_exception(r.failure);
    return std::move(r.sheet);
}
} // namespace

void TStandardsMainForm::ShowImportProgress(QProgressDialog& progress, int done, int total) {
    // A click on "Отмена" (or Esc) waiting since the last report is taken now; the dialog is
    // modal, so the window behind takes none.
    if (progress.isVisible())
        QCoreApplication::processEvents();
    // The last report comes after the commit: a cancel then is too late, and the rows are in.
    if (progress.wasCanceled() && done < total)
        throw ImportCancelled{};
    if (done == kCommitting)
        return;
    if (done == kWaitingForAnother) {
        progress.setLabelText(
            QStringLiteral("Ожидание: в этот ГОСТ сейчас импортирует другое рабочее место…"));
        progress.show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    progress.setLabelText(QStringLiteral("Импорт строк…"));
    progress.setMaximum(qMax(total, 1));
    progress.setValue(qMin(done, qMax(total, 1)));
}

void TStandardsMainForm::ImportExcel() {
    if (!FCurrentIsDimensional || FCurrentStandardId <= 0) {
        Dialogs::showInformation(this, QStringLiteral("Выберите размерный ГОСТ в списке."));
        return;
    }
    const QString file =
        Dialogs::getOpenFileName(this, QStringLiteral("Excel (*.xlsx;*.xls)|*.xlsx;*.xls"));
    if (file.isEmpty())
        return;
    if (!FConnection || !FDialect)
        throw DatabaseError(QStringLiteral("Нет подключения к базе данных"));
    ImportResult result;
    try {
        // Before any message: a box over a disabled window could not be answered.
        const auto enable = qScopeGuard([this] {
            setEnabled(true);
            FImporting = false;
        });
        FImporting = true;
        auto progress = importProgress(this);
        const Worksheet sheet = readWorkbook(file);
        result =
            importBoxes(*FConnection, *FDialect, FCurrentStandardId, sheet,
                        [&](int done, int total) { ShowImportProgress(*progress, done, total); });
    } catch (const ImportCancelled&) {
        Dialogs::showInformation(this, QStringLiteral("Импорт отменён: справочник не изменён."));
        return;
    }
    // The rows are in: a catalogue that cannot be read again right after the commit (the server
    // gone) must not make the import look failed.
    QString text = importResultText(result);
    try {
        RefreshLoadBoxes();
        LoadBoxes();
    } catch (const std::exception& e) {
        text += QStringLiteral("\n\nОкно не обновлено: ") + describeFailure(e).message;
    }
    Dialogs::showInformation(this, text);
}
