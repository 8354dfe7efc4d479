#include "ui/load_dialogs.h"

#include "base/errors.h"
#include "base/number_format.h"
#include "base/text_rules.h"
#include "ui/decimal_spin_box.h"
#include "ui/dialogs.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
QString figureText(const std::optional<double>& v) {
    return v ? formatLocaleNumber(*v) : QString();
}

QString cellText(const QTableWidget* t, int row, int column) {
    const QTableWidgetItem* item = t->item(row, column);
    return item ? trimControl(item->text()) : QString();
}

// An empty cell is an empty figure; anything else must be a number in the user's locale.
std::optional<double> cellFigure(const QTableWidget* t, int row, int column) {
    const QString text = cellText(t, row, column);
    if (text.isEmpty())
        return std::nullopt;
    double v = 0;
    if (!parseTypedNumber(text, v))
        throw Exception(QStringLiteral("Строка %1, столбец «%2»: «%3» — не число")
                            .arg(row + 1)
                            .arg(t->horizontalHeaderItem(column)->text(), text));
    return v;
}

void addButtons(QDialog* dialog, QVBoxLayout* root, QTableWidget* table) {
    auto* add = new QPushButton(QStringLiteral("Добавить строку"), dialog);
    add->setObjectName(QStringLiteral("BAddRow"));
    QObject::connect(add, &QPushButton::clicked, dialog,
                     [table] { table->insertRow(table->rowCount()); });
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->addButton(add, QDialogButtonBox::ActionRole);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    root->addWidget(box);
}

// Kinds of the factors table's rows.
const QString kStorage = QStringLiteral("Срок хранения, сут");
const QString kUnstated = QStringLiteral("Срок хранения не указан");
const QString kHumidity = QStringLiteral("Влажность, %");
const QString kPrint = QStringLiteral("Запечатка, %");
} // namespace

BoardGradesDialog::BoardGradesDialog(const std::vector<BoardGrade>& grades, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FGradesDialog"));
    setWindowTitle(QStringLiteral("Марки картона"));
    Dialogs::resizeWithinScreen(this, 900, 560);
    auto* root = new QVBoxLayout(this);
    FGradesTable = new QTableWidget(int(grades.size()), 6, this);
    FGradesTable->setTabKeyNavigation(false); // Tab moves on to the next control
    FGradesTable->setObjectName(QStringLiteral("FGradesTable"));
    FGradesTable->setHorizontalHeaderLabels({QStringLiteral("Марка"), QStringLiteral("Класс"),
                                             QStringLiteral("Гофр"), QStringLiteral("ECT, кН/м"),
                                             QStringLiteral("Продавливание, МПа"),
                                             QStringLiteral("Источник")});
    FGradesTable->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < int(grades.size()); ++row) {
        const BoardGrade& g = grades[std::size_t(row)];
        const QStringList cells{
            g.grade, g.gradeClass, g.flute, figureText(g.ectKnPerM), figureText(g.burstMpa),
            g.source};
        for (int c = 0; c < cells.size(); ++c)
            FGradesTable->setItem(row, c, new QTableWidgetItem(cells[c]));
        // Grades are stored by name and the boxes name them: a renamed row would be a new grade
        // beside the old one, so a stored name stays as it is.
        QTableWidgetItem* name = FGradesTable->item(row, 0);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    }
    FGradesTable->resizeColumnsToContents();
    root->addWidget(FGradesTable, 1);
    addButtons(this, root, FGradesTable);
}

std::vector<BoardGrade> BoardGradesDialog::grades() const {
    std::vector<BoardGrade> list;
    for (int row = 0; row < FGradesTable->rowCount(); ++row) {
        BoardGrade g;
        g.grade = cellText(FGradesTable, row, 0);
        bool empty = true;
        for (int c = 0; c < FGradesTable->columnCount(); ++c)
            empty = empty && cellText(FGradesTable, row, c).isEmpty();
        if (empty)
            continue; // an added row left empty
        if (g.grade.isEmpty())
            throw Exception(
                QStringLiteral("Строка %1: не указано название марки картона").arg(row + 1));
        g.gradeClass = cellText(FGradesTable, row, 1);
        g.flute = cellText(FGradesTable, row, 2);
        g.ectKnPerM = cellFigure(FGradesTable, row, 3);
        g.burstMpa = cellFigure(FGradesTable, row, 4);
        g.source = cellText(FGradesTable, row, 5);
        list.push_back(g);
    }
    return list;
}

StrengthFactorsDialog::StrengthFactorsDialog(const StrengthFactors& f, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FFactorsDialog"));
    setWindowTitle(QStringLiteral("Коэффициенты прочности"));
    Dialogs::resizeWithinScreen(this, 860, 480);
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    FMckeeConstant = new DecimalSpinBox(this);
    FMckeeConstant->setObjectName(QStringLiteral("FMckeeConstant"));
    FMckeeConstant->setRange(0.01, 100);
    FMckeeConstant->setDecimals(3);
    FMckeeConstant->setValue(f.mckeeConstant);
    m_mckeeAsRead = f.mckeeConstant;
    // Stepped, or typed (even the figure shown, 100 where the file says 150): the user's figure.
    connect(FMckeeConstant, &QDoubleSpinBox::valueChanged, this, [this] { m_mckeeEdited = true; });
    if (auto* edit = FMckeeConstant->findChild<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, [this] { m_mckeeEdited = true; });
    form->addRow(QStringLiteral("Постоянная формулы Мак-Ки"), FMckeeConstant);
    FMckeeSource = new QLineEdit(f.mckeeSource, this);
    FMckeeSource->setObjectName(QStringLiteral("FMckeeSource"));
    FMckeeSource->setCursorPosition(0); // a long source reads from its start
    FMckeeSource->setToolTip(f.mckeeSource);
    form->addRow(QStringLiteral("Источник"), FMckeeSource);
    root->addLayout(form);

    FFactorsTable = new QTableWidget(0, 5, this);
    FFactorsTable->setTabKeyNavigation(false); // Tab moves on to the next control
    FFactorsTable->setObjectName(QStringLiteral("FFactorsTable"));
    FFactorsTable->setHorizontalHeaderLabels({QStringLiteral("Вид"), QStringLiteral("От"),
                                              QStringLiteral("До"), QStringLiteral("Коэффициент"),
                                              QStringLiteral("Источник")});
    FFactorsTable->horizontalHeader()->setStretchLastSection(true);
    const auto addRow = [this](const QString& kind, const QString& from, const QString& to,
                               const std::optional<double>& factor, const QString& source) {
        const int row = FFactorsTable->rowCount();
        FFactorsTable->insertRow(row);
        const QStringList cells{kind, from, to, figureText(factor), source};
        for (int c = 0; c < cells.size(); ++c)
            FFactorsTable->setItem(row, c, new QTableWidgetItem(cells[c]));
    };
    const auto addBands = [&](const QString& kind, const std::vector<FactorBand>& bands) {
        for (const FactorBand& b : bands)
            addRow(kind, formatLocaleNumber(b.from), formatLocaleNumber(b.to), b.factor, b.source);
    };
    addBands(kStorage, f.storage);
    addRow(kUnstated, QString(), QString(), f.storageUnstated, f.storageUnstatedSource);
    addBands(kHumidity, f.humidity);
    addBands(kPrint, f.printCoverage);
    FFactorsTable->resizeColumnsToContents();
    root->addWidget(FFactorsTable, 1);
    auto* hint = new QLabel(
        QStringLiteral("Вид строки: «%1», «%2», «%3» или «%4». Коэффициент запаса K умножает "
                       "нагрузку; коэффициенты влажности и запечатки умножают BCT. Пустая ячейка "
                       "— коэффициент не задан, проверка назовёт его.")
            .arg(kStorage, kUnstated, kHumidity, kPrint),
        this);
    hint->setWordWrap(true);
    root->addWidget(hint);
    addButtons(this, root, FFactorsTable);
}

StrengthFactors StrengthFactorsDialog::factors() const {
    StrengthFactors f;
    f.mckeeConstant = m_mckeeEdited ? FMckeeConstant->value() : m_mckeeAsRead;
    f.mckeeSource = trimControl(FMckeeSource->text());
    for (int row = 0; row < FFactorsTable->rowCount(); ++row) {
        const QString kind = cellText(FFactorsTable, row, 0);
        const std::optional<double> factor = cellFigure(FFactorsTable, row, 3);
        const QString source = cellText(FFactorsTable, row, 4);
        if (kind == kUnstated) {
            f.storageUnstated = factor;
            f.storageUnstatedSource = source;
            continue;
        }
        std::vector<FactorBand>* bands = kind == kStorage    ? &f.storage
                                         : kind == kHumidity ? &f.humidity
                                         : kind == kPrint    ? &f.printCoverage
                                                             : nullptr;
        if (!bands) {
            if (kind.isEmpty() && cellText(FFactorsTable, row, 1).isEmpty() && !factor)
                continue; // an added row left empty
            throw Exception(QStringLiteral("Строка %1: вид «%2» неизвестен")
                                .arg(QString::number(row + 1), kind));
        }
        const std::optional<double> from = cellFigure(FFactorsTable, row, 1);
        const std::optional<double> to = cellFigure(FFactorsTable, row, 2);
        if (!from || !to)
            throw Exception(QStringLiteral("Строка %1: укажите границы «От» и «До»").arg(row + 1));
        bands->push_back(FactorBand{*from, *to, factor, source});
    }
    const QString invalid = strengthFactorsError(f);
    if (!invalid.isEmpty())
        throw Exception(QStringLiteral("Коэффициенты: ") + invalid);
    return f;
}
