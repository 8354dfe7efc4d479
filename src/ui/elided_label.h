#pragma once

#include <QLabel>

// A one-line label that ends its text in "…" when the text is wider than the label, and shows
// the whole text as its tooltip then.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
