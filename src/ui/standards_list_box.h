#pragma once

#include <QListWidget>

// The standards list. It reports a row choice only when the user makes it — a mouse click on a
// row, or a key that moves the current row — so selecting a row from code never loads it twice.
// A row whose text does not fit shows the whole text as its tooltip.
class StandardsListBox : public QListWidget {
    Q_OBJECT
public:
    explicit StandardsListBox(QWidget* parent = nullptr);

signals:
    // `step`: -1 when a key moved the current row up, +1 when it moved down or for a click.
    void rowChosen(int step);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int m_rowAtPress = -1;
};
