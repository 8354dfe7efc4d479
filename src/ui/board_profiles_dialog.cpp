#include "ui/board_profiles_dialog.h"

#include "base/errors.h"
#include "base/number_format.h"
#include "base/text_rules.h"
#include "box/blank_geometry.h"
#include "ui/dialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The figure columns after the flute, in table order, with their titles.
enum Column {
    Flute,
    Thickness,
    Panel1,
    Panel2,
    Panel3,
    Panel4,
    End,
    Flap,
    Glue,
    Slot,
    Source,
    ColumnCount
};
const char16_t* const kTitles[ColumnCount] = {u"Профиль",
                                              u"Толщина\nt, мм",
                                              u"Прибавка к\nпанели 1 (L), мм",
                                              u"Прибавка к\nпанели 2 (B), мм",
                                              u"Прибавка к\nпанели 3 (L), мм",
                                              u"Прибавка к\nпанели 4 (B), мм",
                                              u"Дно/крышка\n(×2), мм",
                                              u"Клапан\n(B/2 +), мм",
                                              u"Клеевой\nклапан, мм",
                                              u"Паз, мм",
                                              u"Источник"};

double* figureOf(BoardProfile& p, int column) {
    switch (column) {
    case Thickness:
        return &p.thicknessMm;
    case Panel1:
    case Panel2:
    case Panel3:
    case Panel4:
        return &p.panelAllowanceMm[size_t(column - Panel1)];
    case End:
        return &p.endAllowanceMm;
    case Flap:
        return &p.flapAllowanceMm;
    case Glue:
        return &p.glueFlapMm;
    case Slot:
        return &p.slotMm;
    default:
        return nullptr;
    }
}
} // namespace

BoardProfilesDialog::BoardProfilesDialog(const std::vector<BoardProfile>& profiles, Save save,
                                         QWidget* parent)
    : QDialog(parent), m_save(std::move(save)) {
    setObjectName(QStringLiteral("FBoardProfilesDialog"));
    setWindowTitle(QStringLiteral("Профили картона"));
    auto* column = new QVBoxLayout(this);
    auto* note = new QLabel(
        QStringLiteral("Прибавки в миллиметрах: к панелям от линии биговки до линии биговки, к "
                       "высоте корпуса на каждую закрываемую сторону (дно и крышку), к клапану "
                       "сверх половины "
                       "ширины B. Пустая ячейка — значение не задано: профиль сохраняется, "
                       "только когда заданы все размеры."),
        this);
    note->setWordWrap(true);
    column->addWidget(note);
    FProfilesTable = new QTableWidget(int(profiles.size()), ColumnCount, this);
    FProfilesTable->setTabKeyNavigation(false); // Tab moves on to the next control
    FProfilesTable->setObjectName(QStringLiteral("FProfilesTable"));
    QStringList titles;
    for (const char16_t* t : kTitles)
        titles << QString::fromUtf16(t);
    FProfilesTable->setHorizontalHeaderLabels(titles);
    FProfilesTable->verticalHeader()->hide();
    for (int r = 0; r < int(profiles.size()); ++r) {
        BoardProfile p = profiles[size_t(r)];
        auto* flute = new QTableWidgetItem(p.flute);
        flute->setFlags(flute->flags() & ~Qt::ItemIsEditable); // a row is a flute
        FProfilesTable->setItem(r, Flute, flute);
        for (int c = Thickness; c <= Slot; ++c) {
            const double v = *figureOf(p, c);
            FProfilesTable->setItem(
                r, c, new QTableWidgetItem(std::isfinite(v) ? formatLocaleNumber(v) : QString()));
        }
        auto* source = new QTableWidgetItem(p.source);
        source->setToolTip(p.source);
        FProfilesTable->setItem(r, Source, source);
    }
    FProfilesTable->resizeColumnsToContents();
    // The sources are long: they get what width is left, and a tooltip shows each whole, so
    // that every figure's column stays in view.
    FProfilesTable->setColumnWidth(Source, std::min(FProfilesTable->columnWidth(Source), 240));
    FProfilesTable->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(FProfilesTable, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("FProfilesButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &BoardProfilesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BoardProfilesDialog::reject);
    column->addWidget(buttons);
    // Wide enough for every column where the screen allows.
    Dialogs::resizeWithinScreen(this, FProfilesTable->horizontalHeader()->length() + 48, 320);
}

std::vector<BoardProfile> BoardProfilesDialog::editedProfiles() const {
    std::vector<BoardProfile> profiles;
    for (int r = 0; r < FProfilesTable->rowCount(); ++r) {
        BoardProfile p;
        p.flute = trimControl(FProfilesTable->item(r, Flute)->text());
        for (int c = Thickness; c <= Slot; ++c) {
            const QString text = trimControl(FProfilesTable->item(r, c)->text());
            double v = std::numeric_limits<double>::quiet_NaN();
            if (!text.isEmpty() && !parseTypedNumber(text, v))
                throw Exception(
                    QStringLiteral("Профиль %1, «%2»: «%3» — не число")
                        .arg(p.flute, QString::fromUtf16(kTitles[c]).replace(u'\n', u' '), text));
            *figureOf(p, c) = v;
        }
        p.source = trimControl(FProfilesTable->item(r, Source)->text());
        profiles.push_back(p);
    }
    return profiles;
}

void BoardProfilesDialog::accept() {
    try {
        const std::vector<BoardProfile> profiles = editedProfiles();
        // A figure out of range is named here, in the window's decimal form; the save checks
        // the same again for every other caller.
        for (const BoardProfile& p : profiles)
            if (const QString problem = boardProfileProblem(p); !problem.isEmpty()) {
                Dialogs::showError(this, withLocaleDecimals(problem));
                return;
            }
        m_save(profiles);
    } catch (const std::exception& e) {
        Dialogs::showError(this, describeFailure(e).message);
        return;
    }
    QDialog::accept();
}
