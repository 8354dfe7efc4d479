// The "Развёртка" view: the current box's dieline, the board profiles and the dieline's exports.
#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/number_format.h"
#include "box/dieline.h"
#include "box/dieline_cf2.h"
#include "box/dieline_dxf.h"
#include "box/dieline_pdf.h"
#include "box/dieline_svg.h"
#include "db/db_query.h"
#include "db/sql_dialect.h"
#include "handoff/blank_routes.h"
#include "profiles/board_profile_store.h"
#include "ui/board_profiles_dialog.h"
#include "ui/dialogs.h"
#include "ui/dieline_view.h"
#include "ui/main_form.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

void TStandardsMainForm::BuildBlankView() {
    BViewBlank = new QPushButton(QStringLiteral("Развёртка"), FViewToolbar);
    BViewBlank->setObjectName(QStringLiteral("BViewBlank"));
    BViewBlank->setGeometry(252, 8, 110, 28);
    BViewBlank->setProperty("tag", 2);

    // The grid and the drawing side by side: the drawing follows the grid's current row.
    auto* gridLayout = qobject_cast<QVBoxLayout*>(FGridPanel->layout());
    FBlankSplitter = new QSplitter(Qt::Horizontal, FGridPanel);
    FBlankSplitter->setObjectName(QStringLiteral("FBlankSplitter"));
    FBlankSplitter->setChildrenCollapsible(false);
    delete gridLayout->replaceWidget(FGrid, FBlankSplitter);
    FBlankSplitter->addWidget(FGrid);
    FDielinePanel = new DielineView(FBlankSplitter);
    FDielinePanel->setObjectName(QStringLiteral("FDielinePanel"));
    FBlankSplitter->addWidget(FDielinePanel);
    FBlankSplitter->setStretchFactor(0, 1);
    FBlankSplitter->setStretchFactor(1, 2);
    FDielinePanel->hide();

    connect(BViewBlank, &QPushButton::clicked, this,
            [this] { handle([this] { ViewModeClick(BViewBlank); }); });
    connect(FDielinePanel, &DielineView::exportRequested, this,
            [this](const QString& format) { handle([this, format] { ExportDieline(format); }); });
    connect(FDielinePanel, &DielineView::editProfilesRequested, this,
            [this] { handle([this] { EditBoardProfiles(); }); });
}

void TStandardsMainForm::LoadBoardProfiles() {
    std::vector<BoardProfile> profiles = loadBoardProfiles(*FConnection);
    if (profiles.empty())
        profiles = defaultBoardProfiles(); // the catalogue could not store them yet
    FDielinePanel->setProfiles(profiles);
    {
        QMutexLocker lock(&FBlankSnapshotLock);
        FBlankSnapshot.profiles = profiles;
    }
    // The stack strength and pallet views compute outer sizes from the same profiles.
    auto shared = std::make_shared<const std::vector<BoardProfile>>(std::move(profiles));
    FLoadSnapshot.update([&](LoadSnapshot& s) { s.profiles = shared; });
    RefreshLoadViews();
}

void TStandardsMainForm::UpdateDieline(const std::optional<SelectedBox>& box) {
    FDielinePanel->setBox(box);
    QMutexLocker lock(&FBlankSnapshotLock);
    FBlankSnapshot.box = box;
}

void TStandardsMainForm::ShowDielinePanel(bool visible) {
    FDielinePanel->setVisible(visible);
    // A panel hidden when the splitter was laid out comes back with no width: the drawing takes
    // two thirds, the grid a third with its number column in view (the current box's sizes are
    // written under the drawing).
    const QList<int> sizes = FBlankSplitter->sizes();
    if (visible && sizes.value(1) < FDielinePanel->minimumSizeHint().width()) {
        const int total = sizes.value(0) + sizes.value(1);
        FBlankSplitter->setSizes({total / 3, total - total / 3});
    }
    // The number column first, once the narrower grid is laid out.
    if (visible)
        QTimer::singleShot(0, FGrid, [this] { FGrid->horizontalScrollBar()->setValue(0); });
}

BlankRouteSnapshot TStandardsMainForm::BlankSnapshot() const {
    QMutexLocker lock(&FBlankSnapshotLock);
    return FBlankSnapshot;
}

void TStandardsMainForm::EditBoardProfiles() {
    if (!FConnection)
        throw Exception(QStringLiteral("Справочник не открыт"));
    // `loaded` stays empty when the catalogue holds no profiles yet: a save then stores them all.
    const std::vector<BoardProfile> loaded = loadBoardProfiles(*FConnection);
    auto* dialog = new BoardProfilesDialog(
        loaded.empty() ? defaultBoardProfiles() : loaded,
        [this, loaded](const std::vector<BoardProfile>& profiles) {
            saveBoardProfiles(*FConnection, profiles, loaded,
                              [this] { FDialect->announceFiguresChanged(*FConnection); });
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Read again after Cancel too: the dialog showed what another desktop may have saved.
    connect(dialog, &QDialog::finished, this, [this] { handle([this] { LoadBoardProfiles(); }); });
    dialog->open();
}

void TStandardsMainForm::ExportDieline(const QString& format) {
    // Copies: the save dialog runs events, and another desktop's import may redraw the view
    // meanwhile; the file must hold the blank that was on screen when the button was pressed.
    const std::optional<BlankGeometry> geometry = FDielinePanel->blankGeometry();
    if (!geometry || !FDielinePanel->box()) {
        Dialogs::showInformation(this, FDielinePanel->box()
                                           ? QStringLiteral("Развёртку не построить: ") +
                                                 FDielinePanel->problem()
                                           : QStringLiteral("Выберите ящик."));
        return;
    }
    const QString name = dielineFileBaseName(*FDielinePanel->box(), geometry->flute);
    const QString title = dielineTitle(*FDielinePanel->box(), geometry->flute);
    const QString extension = format.toLower();
    const Dieline dieline = buildDieline(*geometry);
    // Said before the file is asked for, with the formats that take the blank.
    if (extension == QLatin1String("pdf"))
        if (const QString problem = dielinePdfProblem(dieline); !problem.isEmpty()) {
            Dialogs::showInformation(this, withLocaleDecimals(problem) +
                                               QStringLiteral(".\nВ натуральную величину её "
                                                              "сохраняют SVG, DXF и CF2."));
            return;
        }
    const QString folder = FLastExportFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : FLastExportFolder;
    const QString path =
        Dialogs::getSaveFileName(this, QStringLiteral("%1 (*.%2)").arg(format.toUpper(), extension),
                                 QDir(folder).filePath(name + u'.' + extension));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    if (extension == QLatin1String("pdf")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        writeDielinePdf(dieline, title, &buffer);
    } else if (extension == QLatin1String("svg")) {
        bytes = dielineSvg(dieline, title);
    } else if (extension == QLatin1String("dxf")) {
        bytes = dielineDxf(dieline);
    } else {
        bytes = dielineCf2(dieline, title);
    }
    saveFileAtomically(path, bytes);
    FLastExportFolder = QFileInfo(path).absolutePath();
}
