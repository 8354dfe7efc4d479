#pragma once

#include <QListWidget>

// The standards list. It reports a row choice only when the user makes it — a mouse click on a
// row, or a key that moves the current row — so selecting a row from code never loads it twice.
class StandardsListBox : public QListWidget {
    Q_OBJECT
public:
    explicit StandardsListBox(QWidget* parent = nullptr);

signals:
    void rowChosen();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
