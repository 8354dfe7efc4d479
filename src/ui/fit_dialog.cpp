#include "ui/fit_dialog.h"

#include "base/number_format.h"
#include "ui/decimal_spin_box.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Rows shown at most; the status line says how many boxes were found in all.
constexpr int kShownRows = 500;

QDoubleSpinBox* sizeBox(QWidget* parent, const char* name, double value) {
    auto* box = new DecimalSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, 100000);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" мм"));
    box->setValue(value);
    // The list follows every keystroke (the search takes milliseconds), so a typed size shows
    // its boxes without Enter or leaving the field.
    box->setKeyboardTracking(true);
    return box;
}

QSpinBox* countBox(QWidget* parent, const char* name) {
    auto* box = new WholeSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(1, kMaxProductsPerSide);
    box->setKeyboardTracking(true);
    return box;
}
} // namespace

FitBoxDialog::FitBoxDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FFitDialog"));
    setWindowTitle(QStringLiteral("Подбор ящика"));
    Dialogs::resizeWithinScreen(this, 820, 560);
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* sizes = new QHBoxLayout;
    FFitLength = sizeBox(this, "FFitLength", 0);
    FFitWidth = sizeBox(this, "FFitWidth", 0);
    FFitHeight = sizeBox(this, "FFitHeight", 0);
    for (QDoubleSpinBox* b : {FFitLength, FFitWidth, FFitHeight})
        sizes->addWidget(b);
    form->addRow(QStringLiteral("Товар: длина, ширина, высота"), sizes);
    FFitClearance = sizeBox(this, "FFitClearance", kDefaultClearanceMm);
    FFitClearance->setRange(0, 1000);
    form->addRow(QStringLiteral("Зазор с каждой стороны"), FFitClearance);
    FFitTipping = new QCheckBox(QStringLiteral("Товар можно класть на бок"), this);
    FFitTipping->setObjectName(QStringLiteral("FFitTipping"));
    form->addRow(QString(), FFitTipping);
    auto* grid = new QHBoxLayout;
    FFitAlongLength = countBox(this, "FFitAlongLength");
    FFitAlongWidth = countBox(this, "FFitAlongWidth");
    FFitAlongHeight = countBox(this, "FFitAlongHeight");
    for (QSpinBox* b : {FFitAlongLength, FFitAlongWidth, FFitAlongHeight})
        grid->addWidget(b);
    form->addRow(QStringLiteral("Товаров в ящике: по длине × ширине × высоте"), grid);
    root->addLayout(form);

    FFitStatus = new QLabel(QStringLiteral("Введите размеры товара"), this);
    FFitStatus->setTextFormat(Qt::PlainText);
    FFitStatus->setObjectName(QStringLiteral("FFitStatus"));
    root->addWidget(FFitStatus);
    FFitResults = new QTableWidget(0, 7, this);
    FFitResults->setTabKeyNavigation(false); // Tab moves on to the next control
    FFitResults->setObjectName(QStringLiteral("FFitResults"));
    FFitResults->setHorizontalHeaderLabels(
        {QStringLiteral("ГОСТ"), QStringLiteral("Номер"), QStringLiteral("Длина, мм"),
         QStringLiteral("Ширина, мм"), QStringLiteral("Высота, мм"),
         QStringLiteral("Заполнение, %"), QStringLiteral("Товар в ящике (Д × Ш × В)")});
    FFitResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FFitResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    FFitResults->setSelectionMode(QAbstractItemView::SingleSelection);
    FFitResults->verticalHeader()->hide();
    FFitResults->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(FFitResults, 1);

    for (QDoubleSpinBox* b : {FFitLength, FFitWidth, FFitHeight, FFitClearance})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { search(); });
    for (QSpinBox* b : {FFitAlongLength, FFitAlongWidth, FFitAlongHeight})
        connect(b, &QSpinBox::valueChanged, this, [this] { search(); });
    connect(FFitTipping, &QCheckBox::toggled, this, [this] { search(); });
    // A double click or Enter (eventFilter) opens the row's box. Not "activated": on a desktop
    // set to single clicks that would open a box as soon as a row is selected.
    connect(FFitResults, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { openRow(index.row()); });
    FFitResults->installEventFilter(this);
}

void FitBoxDialog::openRow(int row) {
    if (m_boxes && row >= 0 && row < int(m_found.size())) {
        const CatalogBox& box = (*m_boxes)[std::size_t(m_found[std::size_t(row)].index)];
        emit boxChosen(box.standardId, box.boxId);
    }
}

bool FitBoxDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FFitResults && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openRow(FFitResults->currentIndex().row()); // no current row: -1, nothing opens
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FitBoxDialog::setBoxes(std::shared_ptr<const std::vector<CatalogBox>> boxes) {
    m_boxes = std::move(boxes);
    search();
}

FitRequest FitBoxDialog::request() const {
    FitRequest r;
    r.length = FFitLength->value();
    r.width = FFitWidth->value();
    r.height = FFitHeight->value();
    r.clearance = FFitClearance->value();
    r.allowTipping = FFitTipping->isChecked();
    r.alongLength = FFitAlongLength->value();
    r.alongWidth = FFitAlongWidth->value();
    r.alongHeight = FFitAlongHeight->value();
    return r;
}

void FitBoxDialog::search() {
    const FitRequest r = request();
    const QString error = fitRequestError(r);
    m_found = error.isEmpty() && m_boxes ? searchFits(*m_boxes, r) : std::vector<FitResult>{};
    FFitResults->setRowCount(0);
    if (!error.isEmpty()) {
        FFitStatus->setText(QStringLiteral("Введите размеры товара: ") + error);
        return;
    }
    // A catalogue that never opened (or has not been read yet) is no catalogue without a fit.
    if (!m_boxes) {
        FFitStatus->setText(QStringLiteral("Справочник не открыт: ящики не прочитаны"));
        return;
    }
    const int shown = std::min(int(m_found.size()), kShownRows);
    FFitResults->setRowCount(shown);
    for (int row = 0; row < shown; ++row) {
        const FitResult& f = m_found[std::size_t(row)];
        const CatalogBox& b = (*m_boxes)[std::size_t(f.index)];
        const QStringList cells{b.gost,
                                b.number,
                                formatLocaleNumber(b.length),
                                formatLocaleNumber(b.width),
                                formatLocaleNumber(b.height),
                                formatLocaleFixed(f.fillPercent, 1),
                                orientationText(f)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Sizes and fill are figures: right-aligned as in the box grid.
            if (c >= 2 && c <= 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            FFitResults->setItem(row, c, item);
        }
    }
    FFitResults->resizeColumnsToContents();
    if (m_found.empty())
        FFitStatus->setText(QStringLiteral("Ни один ящик каталога не вмещает товар"));
    else if (shown < int(m_found.size()))
        FFitStatus->setText(QStringLiteral("Подходит ящиков: %1; показаны первые %2")
                                .arg(m_found.size())
                                .arg(shown));
    else
        FFitStatus->setText(QStringLiteral("Подходит ящиков: %1. Двойной щелчок открывает ящик.")
                                .arg(m_found.size()));
}
