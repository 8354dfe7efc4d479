// The document view: the embedded PDF viewer or its hint, attaching a PDF, the source link.
#include "base/errors.h"
#include "base/startup_log.h"
#include "db/db_connection.h"
#include "db/sql_dialect.h"
#include "documents/pdf_store.h"
#include "documents/source_link.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace {
// Said of a file that does not begin as a PDF, whether chosen to attach or stored.
QString notPdfMessage(const QString& file) {
    return QStringLiteral("Файл «%1» не является документом PDF: в его начале нет признака %PDF-.")
        .arg(QDir::toNativeSeparators(file));
}

QString noPdfHint() {
    return QStringLiteral("PDF для выбранного ГОСТа пока не прикреплен.\r\n"
                          "Используйте кнопку «Прикрепить PDF» или откройте официальный источник.");
}

QString notEmbeddedHint() {
#ifdef Q_OS_WIN
    return QStringLiteral(
        "Windows не смог встроить просмотр этого PDF.\r\n"
        "Щелкните здесь, чтобы открыть документ в установленной программе просмотра.");
#else
    return QStringLiteral(
        "Не удалось встроить просмотр этого PDF.\r\n"
        "Щелкните здесь, чтобы открыть документ в установленной программе просмотра.");
#endif
}
} // namespace

bool TStandardsMainForm::FetchSharedPdf() {
    if (FCurrentPdfPath.isEmpty() || FCurrentStandardId <= 0 || !FConnection || !FDialect)
        return false;
    // The path is shared data that any desktop can set: the catalogue's copy is written only as
    // this desktop's own store file of the standard, never wherever the path points.
    const QString local = resolveStoredPdfPath(FCurrentPdfPath);
    if (local != resolveStoredPdfPath(storedPdfPath(FCurrentStandardId)))
        return false;
    try {
        const Dialogs::BusyCursor busy;
        return FSharedPdfs.fetch(*FConnection, *FDialect, FCurrentStandardId, local);
    } catch (const std::exception& e) {
        // The copy this desktop has, if any, is shown; the user learns why it may be an old one.
        Dialogs::showError(this,
                           QStringLiteral("Не удалось получить PDF из общей базы данных:\r\n") +
                               describeFailure(e).message);
        return false;
    }
}

void TStandardsMainForm::ShowPdf() {
    UnloadPdfPreview();
    FetchSharedPdf();
    QString hint = noPdfHint();
    if (!FCurrentPdfPath.isEmpty()) {
        const QString file = resolveStoredPdfPath(FCurrentPdfPath);
        if (QFileInfo(file).isFile()) {
            if (TryEmbedPdfPreview(file)) {
                ShowDocumentHint(QString());
                return;
            }
            hint = notEmbeddedHint();
        }
    }
    ShowDocumentHint(hint);
}

void TStandardsMainForm::ShowDocumentHint(const QString& text) {
    if (text.isEmpty()) {
        FDocumentHint->hide(); // keeps its last text
        return;
    }
    FDocumentHint->setText(text);
    FDocumentHint->show();
    FDocumentHint->raise();
}

bool TStandardsMainForm::TryEmbedPdfPreview(const QString& fullPath) {
    for (const PdfPreviewCandidate& candidate : pdfPreviewCandidates()) {
        try {
            FPdfPreview = candidate.create(FPdfPanel, fullPath);
            FPdfPreview->setRect(FPdfPanel->rect());
            return true;
        } catch (const std::exception& e) {
            FPdfPreview.reset();
            const FailureText failure = describeFailure(e);
            StartupLog::append(QStringLiteral("PDF preview ") + candidate.identifier +
                               QStringLiteral(": ") + failure.kind + QStringLiteral(": ") +
                               failure.message);
        }
    }
    return false;
}

void TStandardsMainForm::UnloadPdfPreview() {
    if (!FPdfPreview)
        return;
    try {
        FPdfPreview->unload();
    } catch (...) {
        // A viewer that fails to unload is dropped all the same.
    }
    FPdfPreview.reset();
}

void TStandardsMainForm::PdfPanelResize() {
    if (!FPdfPreview)
        return;
    try {
        FPdfPreview->setRect(FPdfPanel->rect());
    } catch (...) {
        UnloadPdfPreview();
    }
}

void TStandardsMainForm::DocumentHintClick() {
    if (FCurrentPdfPath.isEmpty()) {
        OpenSource();
        return;
    }
    const QString file = resolveStoredPdfPath(FCurrentPdfPath);
    if (!QFileInfo(file).isFile())
        return;
    // The stored path is shared data on a server catalogue: only a PDF is handed to the
    // desktop's programs, never a program or a launcher another desktop named there.
    if (!hasPdfSignature(file)) {
        Dialogs::showError(this, notPdfMessage(file));
        return;
    }
    // The desktop picks the program by the name's ending, so the name must say PDF too.
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        Dialogs::showError(this, QStringLiteral("Файл «%1» не открыт: имя документа PDF должно "
                                                "оканчиваться на .pdf.")
                                     .arg(QDir::toNativeSeparators(file)));
        return;
    }
    Dialogs::openUrl(this, QUrl::fromLocalFile(file), [this, file] {
        Dialogs::showUnopened(this,
                              QStringLiteral("Не удалось открыть документ в программе "
                                             "просмотра PDF:"),
                              QDir::toNativeSeparators(file));
    });
}

void TStandardsMainForm::AttachPdf() {
    if (FCurrentStandardId <= 0) {
        Dialogs::showInformation(this, QStringLiteral("Выберите ГОСТ в списке."));
        return;
    }
    const QString source = Dialogs::getOpenFileName(this, QStringLiteral("PDF (*.pdf)|*.pdf"));
    if (source.isEmpty())
        return;
    // Checked before anything is copied: a file that is no PDF changes nothing.
    if (!hasPdfSignature(source)) {
        Dialogs::showError(this, notPdfMessage(source));
        return;
    }
    if (!FConnection || !FDialect)
        throw DatabaseError(QStringLiteral("Нет подключения к базе данных"));
    const QString stored = storedPdfPath(FCurrentStandardId);
    {
        // The path, the shared copy and the notice to other desktops take effect together.
        const Dialogs::BusyCursor busy;
        DbTransaction transaction(*FConnection);
        FDialect->lockForPdfAttach(*FConnection, FCurrentStandardId);
        copyPdfIntoStore(source, FCurrentStandardId);
        FConnection->execSql(FDialect->attachPdf(), {stored, FCurrentStandardId});
        FSharedPdfs.store(*FConnection, *FDialect, FCurrentStandardId,
                          resolveStoredPdfPath(stored));
        FDialect->announcePdfAttached(*FConnection, FCurrentStandardId);
        transaction.commit();
    }
    FCurrentPdfPath = stored;
    ShowPdf();
}

void TStandardsMainForm::OpenSource() {
    const QUrl address = sourceAddress(FCurrentSourceUrl, FTitle->text(),
                                       FSettings.catalogSearchHost, FSettings.protectedViewerHost);
    // Without a browser nothing would happen: the address is shown so it can be copied instead.
    Dialogs::openUrl(this, address, [this, address] {
        Dialogs::showUnopened(this, QStringLiteral("Не удалось открыть адрес в браузере:"),
                              address.toString());
    });
}
