#pragma once

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class QRect;
class QWidget;

// A viewer hosted in the PDF panel, showing one file.
class PdfPreviewHandler {
public:
    virtual ~PdfPreviewHandler() = default;
    virtual void setRect(const QRect& rect) = 0;
    virtual void unload() = 0;
    virtual QWidget* widget() const = 0;
};

// One embedded viewer the platform offers, named by the identifier used in the start-up log.
// `create` shows the file in the panel or throws (the failure's kind and message are logged).
struct PdfPreviewCandidate {
    QString identifier;
    std::function<std::unique_ptr<PdfPreviewHandler>(QWidget* panel, const QString& file)> create;
};

// The viewers tried in order. On Linux: Qt PDF.
QVector<PdfPreviewCandidate>& pdfPreviewCandidates();
