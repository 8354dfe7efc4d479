#pragma once

#include <QLabel>

// A one-line label that ends its text in "…" when the text is wider than the label, and shows
// the whole text as its tooltip then.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    // Plain text always: captions and names come from files and the catalogue, not markup.
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
    }
    explicit ElidedLabel(QWidget* parent = nullptr) : ElidedLabel(QString(), parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
