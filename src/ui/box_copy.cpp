// The current box to the clipboard: its row as spreadsheet cells, or its selected-box document.
#include "base/text_rules.h"
#include "db/db_query.h"
#include "ui/boxes_model.h"
#include "ui/main_form.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

namespace {
// The columns of the copied line, in this order.
const char16_t* const kCopiedColumns[] = {u"Номер",      u"Длина, мм", u"Ширина, мм", u"Высота, мм",
                                          u"Объем, дм3", u"Масса, кг", u"Картон"};
} // namespace

void TStandardsMainForm::CopyBoxSizes() {
    if (!FBoxesQuery || !FBoxesQuery->hasCurrentRow())
        return;
    const int row = FBoxesQuery->currentRow();
    QStringList cells;
    for (const char16_t* name : kCopiedColumns) {
        QString cell;
        for (int c = 0; c < FBoxesSource->columnCount(); ++c)
            if (FBoxesSource->columnName(c) == QStringView(name))
                cell = FBoxesSource->index(row, c).data(Qt::DisplayRole).toString();
        cells << cell; // as the grid shows it, numbers in the user's locale
    }
    QGuiApplication::clipboard()->setText(tabSeparatedLine(cells));
}

void TStandardsMainForm::CopyBoxJson() {
    if (!FBoxesQuery || !FBoxesQuery->hasCurrentRow())
        return;
    QGuiApplication::clipboard()->setText(QString::fromLatin1(SelectedJson()));
}

void TStandardsMainForm::UpdateCopyActions() {
    const bool box = FBoxesQuery && FBoxesQuery->hasCurrentRow();
    ACopySizes->setEnabled(box);
    ACopyJson->setEnabled(box);
}
