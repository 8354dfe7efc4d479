#include "ui/dieline_view.h"

#include "base/errors.h"
#include "base/number_format.h"
#include "box/dieline_paint.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {
const QColor kDimensionColour(0x4A, 0x6B, 0x3C);
const QColor kMessageColour(0x9A, 0x2A, 0x2A);
constexpr int kPadding = 14;
constexpr int kLegendHeight = 26;

QString size3(const BoxSizeMm& s) {
    return QStringLiteral("%1 × %2 × %3")
        .arg(formatLocaleNumber(s.length), formatLocaleNumber(s.width),
             formatLocaleNumber(s.height));
}

// `taken`: where figures are written already; a figure that would cover one of them is left out
// (a small drawing keeps its lines, and the sizes are written under it too).
void drawDimension(QPainter& p, QPointF a, QPointF b, const QString& text,
                   std::vector<QRectF>& taken) {
    const bool vertical = qFuzzyCompare(a.x(), b.x());
    p.drawLine(a, b);
    const QPointF tick = vertical ? QPointF(4, 0) : QPointF(0, 4);
    p.drawLine(a - tick, a + tick);
    p.drawLine(b - tick, b + tick);
    const QPointF mid = (a + b) / 2;
    const QFontMetricsF fm(p.font());
    const double w = fm.horizontalAdvance(text), h = fm.height();
    p.save();
    p.translate(mid);
    if (vertical)
        p.rotate(-90);
    // The text sits beside the line past its ticks, on the side away from the blank.
    const QRectF box(-w / 2, tick.manhattanLength() + 1, w, h);
    const QRectF onScreen = p.transform().mapRect(box);
    // Figures closer than a blank's width would read as one.
    const double gap = fm.horizontalAdvance(u' ');
    const QRectF kept = onScreen.adjusted(-gap, -gap, gap, gap);
    if (std::none_of(taken.begin(), taken.end(),
                     [&](const QRectF& r) { return r.intersects(kept); })) {
        p.drawText(box, Qt::AlignCenter, text);
        taken.push_back(onScreen);
    }
    p.restore();
}
} // namespace

DielineCanvas::DielineCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 160);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void DielineCanvas::show(const Dieline& dieline) {
    m_dieline = dieline;
    m_message.clear();
    update();
}

void DielineCanvas::showMessage(const QString& message) {
    m_dieline.reset();
    m_message = message;
    update();
}

void DielineCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_dieline) {
        p.setPen(kMessageColour);
        p.drawText(rect().adjusted(kPadding, kPadding, -kPadding, -kPadding),
                   Qt::AlignCenter | Qt::TextWordWrap, m_message);
        return;
    }
    const Dieline& d = *m_dieline;

    // Legend.
    const QFontMetrics fm(font());
    int x = kPadding;
    const int y = kPadding + fm.ascent() / 2;
    const auto legend = [&](const QPen& pen, const QString& text) {
        p.setPen(pen);
        p.drawLine(x, y, x + 28, y);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(x + 34, kPadding + fm.ascent() - 1, text);
        x += 34 + fm.horizontalAdvance(text) + 22;
    };
    QPen crease(kCreaseColour, 1.5, Qt::CustomDashLine);
    crease.setDashPattern(kCreaseDashes);
    legend(QPen(kCutColour, 1.5), QStringLiteral("рез"));
    legend(crease, QStringLiteral("биговка"));
    legend(QPen(kDimensionColour, 1), QStringLiteral("размеры, мм"));

    // The blank scaled to fit below the legend, with room for two rows of dimension lines below
    // it and two columns to its right. Those lie a fixed number of pixels away whatever the
    // scale, so their texts never run into each other.
    QFont small = font();
    small.setPointSizeF(std::max(7.0, font().pointSizeF() - 1));
    const double step = QFontMetricsF(small).height() + 10;
    const QRectF area(kPadding, kPadding + kLegendHeight, width() - 2 * kPadding,
                      height() - 2 * kPadding - kLegendHeight);
    const double room = 2 * step + 4;
    const double scale =
        std::min((area.width() - room) / d.lengthMm, (area.height() - room) / d.widthMm);
    if (scale <= 0)
        return;
    const double left = area.left() + (area.width() - room - d.lengthMm * scale) / 2;
    const double top = area.top() + (area.height() - room - d.widthMm * scale) / 2;
    // A dimension's points in millimetres; those below or right of the blank are rows or
    // columns numbered by their distance (20 mm a row in the dieline).
    const auto toScreen = [&](double mmX, double mmY) {
        const double x = mmX > d.lengthMm ? left + d.lengthMm * scale +
                                                std::round((mmX - d.lengthMm) / 20) * step
                                          : left + mmX * scale;
        const double y = mmY < 0 ? top + d.widthMm * scale + std::round(-mmY / 20) * step
                                 : top + (d.widthMm - mmY) * scale;
        return QPointF(x, y);
    };

    p.save();
    p.translate(left, top + d.widthMm * scale);
    p.scale(scale, -scale);
    // As wide as the legend's samples at every scale of the drawing and of the screen (a cosmetic
    // pen is one device pixel: faint on a screen of twice the pixels).
    paintDielineLines(p, d, 1.5 / scale);
    p.restore();

    p.setFont(small);
    p.setPen(QPen(kDimensionColour, 1));
    std::vector<QRectF> taken;
    // On screen the sizes read as the rest of the window does (191,5 in Russian); the files
    // keep the point.
    for (const DielineDimension& m : d.dimensions)
        drawDimension(p, toScreen(m.x1, m.y1), toScreen(m.x2, m.y2),
                      QString(m.text).replace(u'.', localeDecimalPoint()), taken);
}

DielineView::DielineView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 0, 0); // apart from the splitter handle
    column->setSpacing(6);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    column->addLayout(bar);
    bar->addWidget(new QLabel(QStringLiteral("Профиль:"), this));
    FProfileChooser = new QComboBox(this);
    FProfileChooser->setObjectName(QStringLiteral("FProfileChooser"));
    FProfileChooser->setMinimumWidth(70);
    bar->addWidget(FProfileChooser);
    BBoardProfiles = new QPushButton(QStringLiteral("Профили картона…"), this);
    BBoardProfiles->setObjectName(QStringLiteral("BBoardProfiles"));
    bar->addWidget(BBoardProfiles);
    bar->addStretch(1);
    bar->addWidget(new QLabel(QStringLiteral("Экспорт:"), this));
    const auto exportButton = [this, bar](const char* name, const char* text, const char* format) {
        auto* b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        // As wide as the format's name: the bar leaves its room to the profile controls.
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 28);
        b->setToolTip(
            QStringLiteral("Сохранить развёртку в %1 (1:1, мм)").arg(QLatin1String(text)));
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                [this, format] { emit exportRequested(QLatin1String(format)); });
        return b;
    };
    BExportSvg = exportButton("BExportSvg", "SVG", "svg");
    BExportPdf = exportButton("BExportPdf", "PDF", "pdf");
    BExportDxf = exportButton("BExportDxf", "DXF", "dxf");
    BExportCf2 = exportButton("BExportCf2", "CF2", "cf2");

    FDielineCanvas = new DielineCanvas(this);
    FDielineCanvas->setObjectName(QStringLiteral("FDielineCanvas"));
    column->addWidget(FDielineCanvas, 1);
    FBlankFigures = new QLabel(this);
    FBlankFigures->setTextFormat(Qt::PlainText);
    FBlankFigures->setObjectName(QStringLiteral("FBlankFigures"));
    FBlankFigures->setWordWrap(true);
    FBlankFigures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(FBlankFigures);

    // Until the view is first shown and laid out, its buttons keep the size they are built with:
    // make that their whole caption.
    for (QPushButton* b : {BBoardProfiles, BExportSvg, BExportPdf, BExportDxf, BExportCf2})
        b->resize(b->sizeHint());

    connect(FProfileChooser, &QComboBox::currentTextChanged, this, [this] { refresh(); });
    connect(BBoardProfiles, &QPushButton::clicked, this, [this] { emit editProfilesRequested(); });
    refresh();
}

void DielineView::setProfiles(const std::vector<BoardProfile>& profiles) {
    const QString chosen = currentFlute();
    m_profiles = profiles;
    {
        const QSignalBlocker block(FProfileChooser);
        FProfileChooser->clear();
        for (const BoardProfile& p : m_profiles)
            FProfileChooser->addItem(p.flute);
        int index = FProfileChooser->findText(chosen);
        if (index < 0)
            index = FProfileChooser->findText(QString::fromUtf16(kDefaultFlute));
        FProfileChooser->setCurrentIndex(std::max(0, index));
    }
    refresh();
}

void DielineView::setBox(const std::optional<SelectedBox>& box) {
    m_box = box;
    refresh();
}

QString DielineView::currentFlute() const {
    return FProfileChooser->currentText();
}

void DielineView::refresh() {
    m_geometry.reset();
    m_problem.clear();
    if (!m_box) {
        m_problem = QStringLiteral("Выберите ящик");
    } else if (const auto profile = findBoardProfile(m_profiles, currentFlute()); !profile) {
        m_problem = QStringLiteral("Нет профилей картона");
    } else {
        try {
            m_geometry =
                computeBlankGeometry({m_box->length, m_box->width, m_box->height}, *profile);
        } catch (const Exception& e) {
            m_problem = withLocaleDecimals(e.message());
        }
    }
    for (QPushButton* b : {BExportSvg, BExportPdf, BExportDxf, BExportCf2})
        b->setEnabled(m_geometry.has_value());
    if (m_geometry) {
        FDielineCanvas->show(buildDieline(*m_geometry));
        FBlankFigures->setText(blankFiguresText(*m_geometry));
    } else {
        FDielineCanvas->showMessage(m_box ? QStringLiteral("Развёртку не построить: ") + m_problem
                                          : m_problem);
        FBlankFigures->clear();
    }
}

QString blankFiguresText(const BlankGeometry& g) {
    return QStringLiteral(
               "Внутри %1 мм   •   снаружи %2 мм   •   заготовка %3 × %4 мм (с толщиной картона)\n"
               "Площадь заготовки %5 м²   •   картон на 1000 ящиков %6 м²   •   "
               "профиль %7, t = %8 мм")
        .arg(size3(g.inner), size3(g.outer), formatLocaleNumber(g.blankLengthMm),
             formatLocaleNumber(g.blankWidthMm), formatLocaleFixed(g.blankAreaM2, 4),
             formatLocaleFixed(g.blankAreaM2 * 1000, 1), g.flute,
             formatLocaleNumber(g.thicknessMm));
}
