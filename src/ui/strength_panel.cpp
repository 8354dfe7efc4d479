#include "ui/strength_panel.h"

#include "base/number_format.h"
#include "base/text_rules.h"
#include "ui/decimal_spin_box.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {
QString newtons(const std::optional<double>& v) {
    return v ? formatLocaleFixed(*v, 0) + QStringLiteral(" Н") : QStringLiteral("—");
}
} // namespace

void fillProfileChooser(QComboBox* box, const std::vector<BoardProfile>& profiles) {
    const QString current = box->count() ? box->currentText() : QString::fromUtf16(kDefaultFlute);
    box->blockSignals(true);
    box->clear();
    for (const BoardProfile& p : profiles)
        box->addItem(p.flute);
    const int at = box->findText(current);
    box->setCurrentIndex(at >= 0 ? at : box->findText(QString::fromUtf16(kDefaultFlute)));
    box->blockSignals(false);
}

void fillGradeChooser(QComboBox* chooser, const LoadSnapshot& snapshot, int& shownBoxId) {
    const int boxId = snapshot.selected ? snapshot.selected->boxId : 0;
    const QString kept = boxId == shownBoxId && chooser->currentIndex() > 0
                             ? chooser->currentData().toString()
                             : QString();
    shownBoxId = boxId;
    chooser->blockSignals(true);
    chooser->clear();
    const QString own = snapshot.selected ? trimControl(snapshot.selected->boardGrade) : QString();
    chooser->addItem(own.isEmpty() ? QStringLiteral("у ящика не указана — выберите")
                                   : QStringLiteral("как у ящика (%1)").arg(own),
                     QString());
    if (snapshot.grades)
        for (const BoardGrade& g : *snapshot.grades)
            chooser->addItem(g.grade, g.grade);
    chooser->setCurrentIndex(kept.isEmpty() ? 0 : std::max(0, chooser->findData(kept)));
    chooser->blockSignals(false);
}

CatalogBox withChosenGrade(const QComboBox* chooser, CatalogBox box) {
    if (chooser->currentIndex() > 0)
        box.boardGrade = chooser->currentData().toString();
    return box;
}

void closeWithKeys(QWidget* window) {
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        auto* shortcut = new QShortcut(keys, window);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

StrengthPanel::StrengthPanel(QWidget* parent) : QWidget(parent, Qt::Window) {
    closeWithKeys(this);
    setObjectName(QStringLiteral("FStrengthPanel"));
    setWindowTitle(QStringLiteral("Прочность штабеля"));
    Dialogs::resizeWithinScreen(this, 560, 520);
    auto* root = new QVBoxLayout(this);
    FStrengthBox = new QLabel(QStringLiteral("Выберите ящик"), this);
    FStrengthBox->setTextFormat(Qt::PlainText);
    FStrengthBox->setObjectName(QStringLiteral("FStrengthBox"));
    FStrengthBox->setWordWrap(true);
    QFont bold = FStrengthBox->font();
    bold.setBold(true);
    FStrengthBox->setFont(bold);
    root->addWidget(FStrengthBox);

    auto* form = new QFormLayout;
    FStrengthProfile = new QComboBox(this);
    FStrengthProfile->setObjectName(QStringLiteral("FStrengthProfile"));
    form->addRow(QStringLiteral("Профиль картона"), FStrengthProfile);
    FStrengthGrade = new QComboBox(this);
    FStrengthGrade->setObjectName(QStringLiteral("FStrengthGrade"));
    form->addRow(QStringLiteral("Марка картона"), FStrengthGrade);
    FStrengthMass = new DecimalSpinBox(this);
    FStrengthMass->setObjectName(QStringLiteral("FStrengthMass"));
    FStrengthMass->setRange(0, kMaxBoxMassKg);
    FStrengthMass->setDecimals(2);
    FStrengthMass->setSuffix(QStringLiteral(" кг"));
    form->addRow(QStringLiteral("Масса ящика с товаром"), FStrengthMass);
    FStrengthStackHeight = new DecimalSpinBox(this);
    FStrengthStackHeight->setObjectName(QStringLiteral("FStrengthStackHeight"));
    FStrengthStackHeight->setRange(1, 100000);
    FStrengthStackHeight->setDecimals(0);
    FStrengthStackHeight->setSuffix(QStringLiteral(" мм"));
    FStrengthStackHeight->setValue(2500);
    form->addRow(QStringLiteral("Высота штабеля с паллетой"), FStrengthStackHeight);
    FStrengthDays = new WholeSpinBox(this);
    FStrengthDays->setObjectName(QStringLiteral("FStrengthDays"));
    FStrengthDays->setRange(-1, 100000);
    FStrengthDays->setSpecialValueText(QStringLiteral("не указан"));
    FStrengthDays->setSuffix(QStringLiteral(" сут"));
    FStrengthDays->setValue(-1);
    form->addRow(QStringLiteral("Срок хранения"), FStrengthDays);
    FStrengthHumidity = new DecimalSpinBox(this);
    FStrengthHumidity->setObjectName(QStringLiteral("FStrengthHumidity"));
    FStrengthHumidity->setRange(-1, 100);
    FStrengthHumidity->setDecimals(0);
    FStrengthHumidity->setSpecialValueText(QStringLiteral("не учитывать"));
    FStrengthHumidity->setSuffix(QStringLiteral(" %"));
    FStrengthHumidity->setValue(-1);
    form->addRow(QStringLiteral("Относительная влажность"), FStrengthHumidity);
    FStrengthPrint = new DecimalSpinBox(this);
    FStrengthPrint->setObjectName(QStringLiteral("FStrengthPrint"));
    FStrengthPrint->setRange(0, 100);
    FStrengthPrint->setDecimals(0);
    FStrengthPrint->setSpecialValueText(QStringLiteral("нет"));
    FStrengthPrint->setSuffix(QStringLiteral(" %"));
    form->addRow(QStringLiteral("Запечатка"), FStrengthPrint);
    root->addLayout(form);

    FStrengthResult = new QLabel(this);
    FStrengthResult->setObjectName(QStringLiteral("FStrengthResult"));
    FStrengthResult->setWordWrap(true);
    FStrengthResult->setTextFormat(Qt::PlainText);
    FStrengthResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    root->addWidget(FStrengthResult, 1);

    auto* buttons = new QHBoxLayout;
    BGrades = new QPushButton(QStringLiteral("Марки картона…"), this);
    BGrades->setObjectName(QStringLiteral("BGrades"));
    BFactors = new QPushButton(QStringLiteral("Коэффициенты…"), this);
    BFactors->setObjectName(QStringLiteral("BFactors"));
    buttons->addWidget(BGrades);
    buttons->addWidget(BFactors);
    buttons->addStretch(1);
    root->addLayout(buttons);

    for (QComboBox* c : {FStrengthProfile, FStrengthGrade})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { recalculate(); });
    for (QDoubleSpinBox* b :
         {FStrengthMass, FStrengthStackHeight, FStrengthHumidity, FStrengthPrint})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { recalculate(); });
    connect(FStrengthDays, &QSpinBox::valueChanged, this, [this] { recalculate(); });
    connect(BGrades, &QPushButton::clicked, this, &StrengthPanel::gradesRequested);
    connect(BFactors, &QPushButton::clicked, this, &StrengthPanel::factorsRequested);
}

void StrengthPanel::setSnapshot(const LoadSnapshot& snapshot) {
    m_snapshot = snapshot;
    fillProfileChooser(FStrengthProfile,
                       m_snapshot.profiles ? *m_snapshot.profiles : std::vector<BoardProfile>{});
    fillGradeChooser(FStrengthGrade, m_snapshot, m_gradeBoxId);
    recalculate();
}

std::optional<StrengthInput> StrengthPanel::input() const {
    if (!m_snapshot.selected || !m_snapshot.profiles)
        return std::nullopt;
    const auto profile = findBoardProfile(*m_snapshot.profiles, FStrengthProfile->currentText());
    if (!profile)
        return std::nullopt;
    const std::vector<BoardGrade> none;
    StrengthInput in = strengthInputFor(withChosenGrade(FStrengthGrade, *m_snapshot.selected),
                                        *profile, m_snapshot.grades ? *m_snapshot.grades : none);
    in.massKg = FStrengthMass->value();
    in.stackHeightMm = FStrengthStackHeight->value();
    if (FStrengthDays->value() >= 0)
        in.storageDays = FStrengthDays->value();
    if (FStrengthHumidity->value() >= 0)
        in.humidityPercent = FStrengthHumidity->value();
    if (FStrengthPrint->value() > 0)
        in.printCoveragePercent = FStrengthPrint->value();
    return in;
}

void StrengthPanel::recalculate() {
    const std::optional<StrengthInput> in = input();
    if (!in) {
        FStrengthBox->setText(QStringLiteral("Выберите ящик"));
        FStrengthResult->setText(QString());
        return;
    }
    const CatalogBox& box = *m_snapshot.selected;
    FStrengthBox->setText(
        QStringLiteral("%1, ящик №%2, марка %3; наружные размеры %4 × %5 × %6 мм")
            .arg(box.gost, box.number,
                 box.boardGrade.isEmpty() ? QStringLiteral("не указана") : box.boardGrade,
                 formatLocaleNumber(in->outerLengthMm), formatLocaleNumber(in->outerWidthMm),
                 formatLocaleNumber(in->outerHeightMm)));
    // A profile whose thickness was cleared in the catalogue gives no outer sizes: name the
    // missing figure, not sizes of 0.
    const QString invalid = in->thicknessMm
                                ? strengthInputError(*in)
                                : QStringLiteral("у профиля %1 не указана толщина картона")
                                      .arg(FStrengthProfile->currentText());
    if (!invalid.isEmpty()) {
        FStrengthResult->setText(QStringLiteral("Проверка невозможна: ") + invalid);
        return;
    }
    const StrengthResult r = checkStackStrength(*in, m_snapshot.factors ? *m_snapshot.factors
                                                                        : defaultStrengthFactors());
    QStringList lines;
    lines << QStringLiteral("Ящиков над нижним: %1; нагрузка на нижний: %2")
                 .arg(r.boxesAbove)
                 .arg(newtons(r.loadN));
    lines << QStringLiteral("BCT по Мак-Ки: %1").arg(newtons(r.bctN));
    if (r.effectiveBctN && r.bctN && *r.effectiveBctN != *r.bctN)
        lines << QStringLiteral("BCT с учётом влажности и запечатки: %1")
                     .arg(newtons(r.effectiveBctN));
    lines << QStringLiteral("Требуемая прочность (нагрузка × K): %1").arg(newtons(r.requiredN));
    if (r.pass) {
        lines << QStringLiteral("Запас: %1 %")
                     .arg(r.marginPercent ? formatLocaleFixed(*r.marginPercent, 1)
                                          : QStringLiteral("—"));
        lines << (*r.pass ? QStringLiteral("Выдерживает") : QStringLiteral("Не выдерживает"));
        if (r.maxStackHeightMm)
            lines << QStringLiteral("Наибольшая высота штабеля: %1 мм (ящиков в штабеле: %2)")
                         .arg(formatLocaleFixed(*r.maxStackHeightMm, 0),
                              formatLocaleFixed(*r.maxStackBoxes, 0));
        if (r.maxMassKg)
            lines << QStringLiteral("Наибольшая масса ящика: %1 кг")
                         .arg(formatLocaleFixed(std::floor(*r.maxMassKg * 100) / 100, 2));
    }
    if (!r.missing.empty())
        lines << QStringLiteral("Не хватает данных: ") +
                     missingText(r.missing, localeDecimalPoint());
    FStrengthResult->setText(lines.join(u'\n'));
}
