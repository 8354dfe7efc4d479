#include "ui/pallet_view.h"

#include "base/errors.h"
#include "base/number_format.h"
#include "base/text_rules.h"
#include "ui/decimal_spin_box.h"
#include "ui/dialogs.h"
#include "ui/strength_panel.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
QDoubleSpinBox* millimetres(QWidget* parent, const char* name, double value, double max = 100000) {
    auto* box = new DecimalSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, max);
    box->setDecimals(0);
    box->setSuffix(QStringLiteral(" мм"));
    box->setValue(value);
    box->setKeyboardTracking(false);
    return box;
}

QDoubleSpinBox* kilograms(QWidget* parent, const char* name, const QString& none) {
    auto* box = new DecimalSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, 100000);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral(" кг"));
    box->setSpecialValueText(none);
    box->setKeyboardTracking(false);
    return box;
}
} // namespace

PalletPicture::PalletPicture(QWidget* parent, Painter painter)
    : QWidget(parent), m_painter(std::move(painter)) {
    setMinimumSize(240, 180);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void PalletPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_painter(painter, QRectF(rect()).adjusted(8, 8, -8, -8));
}

PalletView::PalletView(QString* exportFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_exportFolder(exportFolder) {
    closeWithKeys(this);
    setObjectName(QStringLiteral("FPalletView"));
    setWindowTitle(QStringLiteral("Паллета"));
    Dialogs::resizeWithinScreen(this, 1100, 680);
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    FPalletSize = new QComboBox(this);
    FPalletSize->setObjectName(QStringLiteral("FPalletSize"));
    FPalletSize->addItem(QStringLiteral("1200 × 800"), QSizeF(1200, 800));
    FPalletSize->addItem(QStringLiteral("1200 × 1000"), QSizeF(1200, 1000));
    FPalletSize->addItem(QStringLiteral("Другой размер"));
    form->addRow(QStringLiteral("Паллета"), FPalletSize);
    auto* own = new QHBoxLayout;
    FPalletLength = millimetres(this, "FPalletLength", 1200);
    FPalletWidth = millimetres(this, "FPalletWidth", 800);
    own->addWidget(FPalletLength);
    own->addWidget(FPalletWidth);
    form->addRow(QStringLiteral("Длина × ширина"), own);
    FPalletMaxHeight = millimetres(this, "FPalletMaxHeight", 1800);
    form->addRow(QStringLiteral("Высота груза с паллетой"), FPalletMaxHeight);
    FPalletHeight = millimetres(this, "FPalletHeight", kDefaultPalletHeightMm, 1000);
    form->addRow(QStringLiteral("Высота паллеты"), FPalletHeight);
    FPalletOverhang = millimetres(this, "FPalletOverhang", 0, 1000);
    FPalletOverhang->setSpecialValueText(QStringLiteral("без свеса"));
    form->addRow(QStringLiteral("Свес с каждой стороны"), FPalletOverhang);
    FPalletBoxMass = kilograms(this, "FPalletBoxMass", QStringLiteral("не указана"));
    form->addRow(QStringLiteral("Масса ящика с товаром"), FPalletBoxMass);
    FPalletMaxLoad = kilograms(this, "FPalletMaxLoad", QStringLiteral("без ограничения"));
    form->addRow(QStringLiteral("Наибольшая масса груза"), FPalletMaxLoad);
    FPalletProfile = new QComboBox(this);
    FPalletProfile->setObjectName(QStringLiteral("FPalletProfile"));
    form->addRow(QStringLiteral("Профиль картона"), FPalletProfile);
    FPalletGrade = new QComboBox(this);
    FPalletGrade->setObjectName(QStringLiteral("FPalletGrade"));
    form->addRow(QStringLiteral("Марка картона"), FPalletGrade);
    left->addLayout(form);
    FPalletSummary = new QLabel(this);
    FPalletSummary->setTextFormat(Qt::PlainText);
    FPalletSummary->setObjectName(QStringLiteral("FPalletSummary"));
    FPalletSummary->setWordWrap(true);
    FPalletSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The figures wrap within the width the fields above give the column: a longer line must not
    // widen it and move the drawings sideways.
    FPalletSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    left->addWidget(FPalletSummary, 1);
    auto* buttons = new QHBoxLayout;
    BPalletSvg = new QPushButton(QStringLiteral("Слой в SVG…"), this);
    BPalletSvg->setObjectName(QStringLiteral("BPalletSvg"));
    BPalletPdf = new QPushButton(QStringLiteral("Слой в PDF…"), this);
    BPalletPdf->setObjectName(QStringLiteral("BPalletPdf"));
    buttons->addWidget(BPalletSvg);
    buttons->addWidget(BPalletPdf);
    left->addLayout(buttons);
    root->addLayout(left, 0);

    auto* pictures = new QVBoxLayout;
    auto* topTitle =
        new QLabel(QStringLiteral("Слой сверху (голубые ящики повёрнуты поперёк)"), this);
    pictures->addWidget(topTitle);
    FPalletTop = new PalletPicture(this, [this](QPainter& p, const QRectF& r) {
        if (m_valid)
            paintLayerTop(p, r, m_drawing);
    });
    FPalletTop->setObjectName(QStringLiteral("FPalletTop"));
    pictures->addWidget(FPalletTop, 3);
    pictures->addWidget(new QLabel(
        QStringLiteral("Груз сбоку вдоль длины паллеты (каждый второй слой повёрнут)"), this));
    FPalletSide = new PalletPicture(this, [this](QPainter& p, const QRectF& r) {
        if (m_valid)
            paintLoadSide(p, r, m_drawing);
    });
    FPalletSide->setObjectName(QStringLiteral("FPalletSide"));
    pictures->addWidget(FPalletSide, 2);
    root->addLayout(pictures, 1);

    connect(FPalletSize, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant size = FPalletSize->currentData();
        const bool own = !size.isValid();
        FPalletLength->setEnabled(own);
        FPalletWidth->setEnabled(own);
        if (!own) {
            FPalletLength->blockSignals(true);
            FPalletWidth->blockSignals(true);
            FPalletLength->setValue(size.toSizeF().width());
            FPalletWidth->setValue(size.toSizeF().height());
            FPalletLength->blockSignals(false);
            FPalletWidth->blockSignals(false);
        }
        recalculate();
    });
    FPalletLength->setEnabled(false);
    FPalletWidth->setEnabled(false);
    for (QDoubleSpinBox* b : {FPalletLength, FPalletWidth, FPalletMaxHeight, FPalletHeight,
                              FPalletOverhang, FPalletBoxMass, FPalletMaxLoad})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { recalculate(); });
    for (QComboBox* c : {FPalletProfile, FPalletGrade})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { recalculate(); });
    connect(BPalletSvg, &QPushButton::clicked, this, [this] { exportLayer(false); });
    connect(BPalletPdf, &QPushButton::clicked, this, [this] { exportLayer(true); });
}

void PalletView::setSnapshot(const LoadSnapshot& snapshot) {
    m_snapshot = snapshot;
    fillProfileChooser(FPalletProfile,
                       m_snapshot.profiles ? *m_snapshot.profiles : std::vector<BoardProfile>{});
    fillGradeChooser(FPalletGrade, m_snapshot, m_gradeBoxId);
    recalculate();
}

void PalletView::recalculate() {
    m_valid = false;
    const auto profile = m_snapshot.profiles
                             ? findBoardProfile(*m_snapshot.profiles, FPalletProfile->currentText())
                             : std::nullopt;
    if (!m_snapshot.selected || !profile) {
        FPalletSummary->setText(QStringLiteral("Выберите ящик"));
    } else {
        PalletRequest r = palletRequestFor(*m_snapshot.selected, *profile);
        r.palletLength = FPalletLength->value();
        r.palletWidth = FPalletWidth->value();
        r.maxHeightMm = FPalletMaxHeight->value();
        r.palletHeightMm = FPalletHeight->value();
        r.overhangMm = FPalletOverhang->value();
        if (FPalletBoxMass->value() > 0)
            r.boxMassKg = FPalletBoxMass->value();
        if (FPalletMaxLoad->value() > 0)
            r.maxLoadKg = FPalletMaxLoad->value();
        if (!(profile->thicknessMm > 0)) {
            // Cleared in the catalogue: no outer sizes, and the missing figure is named.
            FPalletSummary->setText(
                QStringLiteral("Раскладка невозможна: у профиля %1 не указана толщина картона")
                    .arg(profile->flute));
        } else if (const auto fault = palletRequestFault(r)) {
            FPalletSummary->setText(QStringLiteral("Раскладка невозможна: ") + fault->message);
        } else if (PalletPlan planned = planPallet(r); planned.layer.boxes.empty()) {
            // Nothing to draw or export: say why instead of a layer of no boxes.
            FPalletSummary->setText(
                QStringLiteral("Ящик %1 × %2 мм не помещается на паллету%3 %4 × %5 мм ни вдоль, "
                               "ни поперёк")
                    .arg(formatLocaleNumber(r.boxLength), formatLocaleNumber(r.boxWidth),
                         r.overhangMm > 0 ? QStringLiteral(" со свесом") : QString(),
                         formatLocaleNumber(r.palletLength + 2 * r.overhangMm),
                         formatLocaleNumber(r.palletWidth + 2 * r.overhangMm)));
        } else {
            m_drawing.plan = std::move(planned);
            m_drawing.palletLength = r.palletLength;
            m_drawing.palletWidth = r.palletWidth;
            m_drawing.palletHeight = r.palletHeightMm;
            m_drawing.boxHeight = r.boxHeight;
            m_valid = true;
            const PalletPlan& plan = m_drawing.plan;
            const CatalogBox& box = *m_snapshot.selected;
            QStringList lines;
            lines << QStringLiteral("%1, ящик №%2: наружные размеры %3 × %4 × %5 мм (профиль %6)")
                         .arg(box.gost, box.number, formatLocaleNumber(r.boxLength),
                              formatLocaleNumber(r.boxWidth), formatLocaleNumber(r.boxHeight),
                              profile->flute);
            lines << QStringLiteral("Ящиков в слое: %1 (раскладка %2; блоками — %3, предел по "
                                    "площади — %4)")
                         .arg(plan.layer.boxes.size())
                         .arg(plan.layer.method)
                         .arg(plan.blockOnly)
                         .arg(plan.bound);
            lines << QStringLiteral("Слоёв: %1%2; ящиков на паллете: %3")
                         .arg(plan.layers)
                         .arg(plan.limitedByMass ? QStringLiteral(" (ограничено массой)")
                                                 : QString())
                         .arg(plan.boxesPerPallet);
            lines << QStringLiteral("Использование площади: %1 %; высота груза: %2 мм")
                         .arg(formatLocaleFixed(plan.areaUsePercent, 1),
                              formatLocaleFixed(plan.loadHeightMm, 0));
            if (plan.totalMassKg)
                lines << QStringLiteral("Масса груза: %1 кг")
                             .arg(formatLocaleFixed(*plan.totalMassKg, 1));
            if (r.boxMassKg && plan.layers > 0) {
                const std::vector<BoardGrade> none;
                StrengthInput in = strengthInputFor(withChosenGrade(FPalletGrade, box), *profile,
                                                    m_snapshot.grades ? *m_snapshot.grades : none);
                in.massKg = *r.boxMassKg;
                in.boxesAbove = plan.layers - 1;
                const QString invalid = strengthInputError(in);
                const StrengthResult s =
                    invalid.isEmpty()
                        ? checkStackStrength(in, m_snapshot.factors ? *m_snapshot.factors
                                                                    : defaultStrengthFactors())
                        : StrengthResult{};
                if (!invalid.isEmpty())
                    lines << QStringLiteral("Прочность нижнего ящика: проверка невозможна: ") +
                                 withLocaleDecimals(invalid);
                else if (s.pass)
                    lines << QStringLiteral("Нижний ящик: %1 (запас %2 %)")
                                 .arg(*s.pass ? QStringLiteral("выдерживает")
                                              : QStringLiteral("не выдерживает"),
                                      s.marginPercent ? formatLocaleFixed(*s.marginPercent, 1)
                                                      : QStringLiteral("—"));
                if (!s.missing.empty())
                    lines << QStringLiteral("Прочность нижнего ящика: не хватает данных: ") +
                                 missingText(s.missing, localeDecimalPoint());
            }
            FPalletSummary->setText(lines.join(u'\n'));
        }
    }
    BPalletSvg->setEnabled(m_valid);
    BPalletPdf->setEnabled(m_valid);
    FPalletTop->update();
    FPalletSide->update();
}

void PalletView::exportLayer(bool pdf) {
    if (!m_valid || !m_snapshot.selected)
        return;
    // Named after the box and the pallet, in the folder of the last export, as the dieline is.
    const CatalogBox& box = *m_snapshot.selected;
    QString name = box.gost;
    if (const QString number = trimControl(box.number); !number.isEmpty())
        name += QStringLiteral(" №") + number;
    name +=
        QStringLiteral(" — паллета %1 × %2")
            .arg(QString::number(FPalletLength->value()), QString::number(FPalletWidth->value()));
    const QString folder =
        m_exportFolder && !m_exportFolder->isEmpty()
            ? *m_exportFolder
            : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(folder).filePath(
        safeFileName(name) + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".svg")));
    const QString file = Dialogs::getSaveFileName(
        this, pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("SVG (*.svg)"), suggested);
    if (file.isEmpty())
        return;
    try {
        if (pdf)
            exportLayerPdf(file, m_drawing);
        else
            exportLayerSvg(file, m_drawing);
        if (m_exportFolder)
            *m_exportFolder = QFileInfo(file).absolutePath();
    } catch (const std::exception& e) {
        Dialogs::showError(this, describeFailure(e).message);
    }
}
