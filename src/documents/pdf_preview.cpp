#include "documents/pdf_preview.h"

#include "base/errors.h"

#include "documents/pdf_viewer.h"

#include <QPdfDocument>
#include <QPointer>

namespace {

class PdfPreviewError : public Exception {
public:
    explicit PdfPreviewError(const QString& message)
        : Exception(message, QStringLiteral("PdfPreviewError")) {}
};

QString loadErrorText(QPdfDocument::Error e) {
    switch (e) {
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("Файл не найден");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("Файл не является документом PDF или повреждён");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("Документ защищён паролем");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("Неподдерживаемая схема защиты документа");
    case QPdfDocument::Error::DataNotYetAvailable:
        return QStringLiteral("Данные документа недоступны");
    default:
        return QStringLiteral("Неизвестная ошибка загрузки документа");
    }
}

// Qt PDF in the panel: all pages one below the other, fitted to the panel's width at first, with
// the fit, zoom and page controls of PdfViewer.
class QtPdfPreview : public PdfPreviewHandler {
public:
    QtPdfPreview(QWidget* panel, const QString& file) {
        auto document = std::make_unique<QPdfDocument>();
        const QPdfDocument::Error error = document->load(file);
        if (error != QPdfDocument::Error::None)
            throw PdfPreviewError(loadErrorText(error));
        if (document->pageCount() < 1)
            throw PdfPreviewError(QStringLiteral("В документе нет страниц"));
        m_document = std::move(document);
        m_view = new PdfViewer(m_document.get(), panel);
        m_view->setGeometry(panel->rect());
        m_view->show();
        m_view->raise();
    }
    ~QtPdfPreview() override { unload(); }

    void setRect(const QRect& rect) override {
        if (m_view)
            m_view->setGeometry(rect);
    }
    void unload() override {
        delete m_view; // before the document it shows
        m_view = nullptr;
        m_document.reset();
    }
    QWidget* widget() const override { return m_view; }

private:
    std::unique_ptr<QPdfDocument> m_document;
    QPointer<PdfViewer> m_view;
};

} // namespace

QVector<PdfPreviewCandidate>& pdfPreviewCandidates() {
    static QVector<PdfPreviewCandidate> candidates{
        {QStringLiteral("QtPdf"), [](QWidget* panel, const QString& file) {
             return std::unique_ptr<PdfPreviewHandler>(new QtPdfPreview(panel, file));
         }}};
    return candidates;
}
