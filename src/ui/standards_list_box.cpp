#include "ui/standards_list_box.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // No width of its own: a row is as wide as the list and a long title ends in "…".
        Q_UNUSED(option);
        Q_UNUSED(index);
        return {1, 28};
    }
};
} // namespace

StandardsListBox::StandardsListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new FixedHeightDelegate(this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
}

void StandardsListBox::mousePressEvent(QMouseEvent* event) {
    // Only the left button chooses a row; a right or middle press leaves the marked row alone,
    // so the list never marks one standard while the window shows another.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    m_rowAtPress = currentRow();
    QListWidget::mousePressEvent(event);
}

void StandardsListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void StandardsListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    // A click on a row, or a press dragged elsewhere once it moved the marked row.
    if (event->button() == Qt::LeftButton &&
        (itemAt(event->position().toPoint()) || currentRow() != m_rowAtPress))
        emit rowChosen(1);
}

void StandardsListBox::keyPressEvent(QKeyEvent* event) {
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before)
        emit rowChosen(currentRow() < before ? -1 : 1);
}

bool StandardsListBox::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QListWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QListWidgetItem* row = itemAt(help->pos());
    // The text is drawn with a few pixels of margin on either side.
    constexpr int kTextMargins = 12;
    if (row && viewport()->fontMetrics().horizontalAdvance(row->text()) + kTextMargins >
                   visualItemRect(row).width())
        QToolTip::showText(help->globalPos(), row->text(), viewport(), visualItemRect(row));
    else
        QToolTip::hideText();
    return true;
}
