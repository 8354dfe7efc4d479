// The window's controls, created in one fixed order with their geometry, colours and texts.
#include "db/db_backend.h"
#include "db/db_query.h"
#include "ui/boxes_model.h"
#include "ui/elided_label.h"
#include "ui/main_form.h"
#include "ui/standards_list_box.h"
#include "ui/text_width.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QColor kTeal(0x16, 0x6A, 0x6D);
const QColor kGreyText(0x6D, 0x6D, 0x6D);

void fill(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void textColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

QFont fontOf(const QWidget* w, int points, bool bold) {
    QFont f = w->font();
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect bounds,
                    int tag = 0) {
    auto* b = named(new QPushButton(text, parent), name);
    b->setGeometry(bounds);
    b->setProperty("tag", tag);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QPoint at) {
    auto* l = named(new QLabel(text, parent), name);
    l->setTextFormat(Qt::PlainText); // catalogue texts such as "1<b>2</b>" shown as written
    l->move(at);
    return l;
}

// Keeps children at their distance from the right edge of their parent as it is resized.
class RightAnchors : public QObject {
public:
    explicit RightAnchors(QWidget* parent) : QObject(parent), m_parent(parent) {
        parent->installEventFilter(this);
    }
    // `fromRight`: the child's left edge lies this far from the parent's right edge.
    void add(QWidget* child, int fromRight) {
        m_children.append({child, fromRight});
        place();
    }
    // The child's right edge lies at least `rightMargin` from the parent's right edge.
    void limitWidth(QWidget* child, int rightMargin) {
        m_limited.append({child, rightMargin});
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_parent && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    void place() {
        for (const auto& [child, fromRight] : m_children)
            child->move(m_parent->width() - fromRight, child->y());
        for (const auto& [child, rightMargin] : m_limited) {
            child->setMaximumWidth(qMax(0, m_parent->width() - rightMargin - child->x()));
            child->adjustSize();
        }
    }
    QWidget* m_parent;
    QList<QPair<QWidget*, int>> m_children;
    QList<QPair<QWidget*, int>> m_limited;
};

QVBoxLayout* column(QWidget* w, QMargins margins = {}) {
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return layout;
}
} // namespace

void TStandardsMainForm::BuildInterface() {
    auto* root = column(this);

    // 1. Header.
    FHeaderPanel = named(new QWidget(this), "FHeaderPanel");
    FHeaderPanel->setFixedHeight(76);
    fill(FHeaderPanel, Qt::white);
    root->addWidget(FHeaderPanel);
    FTitle = label(FHeaderPanel, "FTitle", QStringLiteral("Veltara"), {28, 14});
    FTitle->setFont(fontOf(this, 20, true));
    textColour(FTitle, QColor(0x29, 0x33, 0x3B));
    FTitle->adjustSize();
    // The subtitle (later a standard's title) may be long: it ends in "…" before the API label.
    FSubtitle = named(new ElidedLabel(backendTexts(backendOf(FSettings)).subtitle, FHeaderPanel),
                      "FSubtitle");
    FSubtitle->move(30, 48);
    textColour(FSubtitle, kGreyText);
    FSubtitle->adjustSize();
    FApiState = label(FHeaderPanel, "FApiState", QStringLiteral("JSON API запускается…"), {0, 48});
    FApiState->resize(300, 20);
    FApiState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    textColour(FApiState, kTeal);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);

    // 2. List panel.
    FListPanel = named(new QWidget(this), "FListPanel");
    fill(FListPanel, QColor(0xE1, 0xE9, 0xED));
    FListPanel->setMinimumWidth(240);
    FListPanel->setMaximumWidth(620);
    auto* list = column(FListPanel, {14, 14, 14, 14});
    FSearch = named(new QLineEdit(FListPanel), "FSearch");
    FSearch->setFixedHeight(32);
    FSearch->setPlaceholderText(QStringLiteral("Поиск по номеру или названию"));
    list->addWidget(FSearch);
    FToolbar = named(new QWidget(FListPanel), "FToolbar");
    FToolbar->setFixedHeight(42);
    list->addWidget(FToolbar);
    BAll = button(FToolbar, "BAll", QStringLiteral("Все"), {0, 7, 70, 28}, 0);
    BDimensional =
        button(FToolbar, "BDimensional", QStringLiteral("Размерные"), {74, 7, 105, 28}, 1);
    BDocuments = button(FToolbar, "BDocuments", QStringLiteral("Документы"), {183, 7, 103, 28}, 2);
    for (QPushButton* b : {BAll, BDimensional, BDocuments})
        b->setCheckable(true); // the filter in force shows pressed
    FStandardsHeader = named(new QPushButton(QStringLiteral("ГОСТ / Наименование ▲"), FListPanel),
                             "FStandardsHeader");
    FStandardsHeader->setFixedHeight(26);
    list->addWidget(FStandardsHeader);
    FIntegrationPanel = named(new QWidget(FListPanel), "FIntegrationPanel");
    FIntegrationPanel->setFixedHeight(FPickerMode ? 42 : 176);
    fill(FIntegrationPanel, QColor(0xE1, 0xE9, 0xED));
    BSelectBox =
        button(FIntegrationPanel, "BSelectBox", QStringLiteral("Выбрать ящик"), {0, 2, 286, 34});
    BSelectBox->setFont(fontOf(this, 10, true));
    FList = named(new StandardsListBox(FListPanel), "FList");
    list->addWidget(FList, 1);
    list->addWidget(FIntegrationPanel);

    // 3.–5. Splitter between the list panel and the content; neither side collapses.
    FMainSplitter = named(new QSplitter(Qt::Horizontal, this), "FMainSplitter");
    FMainSplitter->setHandleWidth(9);
    FMainSplitter->setChildrenCollapsible(false);
    FMainSplitter->setOpaqueResize(true);
    FMainSplitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: #166A6D; }"));
    body->addWidget(FMainSplitter);
    FContent = named(new QWidget(this), "FContent");
    fill(FContent, Qt::white);
    FContent->setMinimumWidth(240);
    FMainSplitter->addWidget(FListPanel);
    FMainSplitter->addWidget(FContent);
    FMainSplitter->setStretchFactor(0, 0);
    FMainSplitter->setStretchFactor(1, 1);
    FMainSplitter->setSizes({315, qMax(240, width() - 315 - 9)});
    FMainSplitter->handle(1)->setToolTip(QStringLiteral("Изменить ширину списка ГОСТов"));
    FMainSplitter->handle(1)->setCursor(Qt::SplitHCursor);

    // 6. Content: the standard's status and notes, view buttons, grid or PDF, formula strip.
    auto* content = column(FContent);
    FStandardInfo = named(new QWidget(FContent), "FStandardInfo");
    fill(FStandardInfo, QColor(0xF7, 0xF8, 0xF1));
    auto* info = column(FStandardInfo, {20, 8, 20, 8});
    info->setSpacing(2);
    FStandardStatus = named(new QLabel(FStandardInfo), "FStandardStatus");
    FStandardStatus->setTextFormat(Qt::PlainText);
    FStandardStatus->setFont(fontOf(this, 10, true));
    FStandardStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info->addWidget(FStandardStatus);
    FStandardNotes = named(new QLabel(FStandardInfo), "FStandardNotes");
    FStandardNotes->setTextFormat(Qt::PlainText);
    FStandardNotes->setWordWrap(true);
    FStandardNotes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textColour(FStandardNotes, QColor(0x45, 0x4F, 0x56));
    info->addWidget(FStandardNotes);
    content->addWidget(FStandardInfo);
    FViewToolbar = named(new QWidget(FContent), "FViewToolbar");
    FViewToolbar->setFixedHeight(44);
    fill(FViewToolbar, Qt::white);
    BViewSizes = button(FViewToolbar, "BViewSizes", QStringLiteral("Размеры"), {20, 8, 110, 28}, 0);
    BViewPdf = button(FViewToolbar, "BViewPdf", QStringLiteral("PDF"), {136, 8, 110, 28}, 1);
    content->addWidget(FViewToolbar);

    FFormulaPanel = named(new QWidget(FContent), "FFormulaPanel");
    FFormulaPanel->setFixedHeight(86);
    fill(FFormulaPanel, QColor(0xF7, 0xF8, 0xF1));
    FBlank = label(FFormulaPanel, "FBlank", QStringLiteral("Выберите ящик"), {22, 16});
    FBlank->setFont(fontOf(this, 12, true));
    FBlank->adjustSize();
    FArea = label(FFormulaPanel, "FArea",
                  QStringLiteral("FEFCO 0201: [2 × (L + B) + 40] × (H + B)"), {22, 46});
    textColour(FArea, kTeal);
    FArea->adjustSize();

    FGridPanel = named(new QWidget(FContent), "FGridPanel");
    auto* grid = column(FGridPanel, {20, 14, 20, 14});
    FBoxSearch = named(new QLineEdit(FGridPanel), "FBoxSearch");
    FBoxSearch->setFixedHeight(32);
    FBoxSearch->setPlaceholderText(QStringLiteral("Поиск ящика"));
    grid->addWidget(FBoxSearch);
    FGrid = named(new QTableView(FGridPanel), "FGrid");
    FGrid->setFont(unshapedFont(FGrid->font()));
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setTabKeyNavigation(false); // Tab moves on to the next control
    FGrid->setShowGrid(true);
    FGrid->setWordWrap(false);
    FGrid->horizontalHeader()->setSectionsClickable(true);
    FGrid->horizontalHeader()->setHighlightSections(false);
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FGrid->horizontalHeader()->setDefaultSectionSize(110);
    FGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FGrid->verticalHeader()->setDefaultSectionSize(24);
    FGrid->verticalHeader()->setFixedWidth(14);
    grid->addWidget(FGrid, 1);
    content->addWidget(FGridPanel, 1);
    // An empty grid says why it is empty, over its empty rows.
    FGridNote = named(new QLabel(FGrid->viewport()), "FGridNote");
    FGridNote->setTextFormat(Qt::PlainText);
    FGridNote->setAlignment(Qt::AlignCenter);
    FGridNote->setWordWrap(true);
    FGridNote->setMargin(24);
    FGridNote->setFont(fontOf(this, 11, false));
    textColour(FGridNote, kGreyText);
    FGridNote->setAttribute(Qt::WA_TransparentForMouseEvents);

    FBoxesSource = new BoxesModel(this);
    FGrid->setModel(FBoxesSource);
    ACopySizes = named(new QAction(QStringLiteral("Копировать размеры"), FGrid), "ACopySizes");
    ACopySizes->setShortcut(QKeySequence::Copy);
    ACopySizes->setShortcutContext(Qt::WidgetShortcut);
    ACopyJson = named(new QAction(QStringLiteral("Копировать JSON"), FGrid), "ACopyJson");
    FGrid->addActions({ACopySizes, ACopyJson});
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);

    FPdfPanel = named(new QWidget(FContent), "FPdfPanel");
    fill(FPdfPanel, Qt::white);
    auto* pdf = column(FPdfPanel);
    FDocumentHint = named(new QLabel(FPdfPanel), "FDocumentHint");
    FDocumentHint->setTextFormat(Qt::PlainText);
    FDocumentHint->setText(
        QStringLiteral("PDF для выбранного ГОСТа пока не прикреплен.\r\n"
                       "Используйте кнопку «Прикрепить PDF» или откройте официальный источник."));
    FDocumentHint->setAlignment(Qt::AlignCenter);
    FDocumentHint->setWordWrap(true);
    fill(FDocumentHint, Qt::white);
    FDocumentHint->setFont(fontOf(this, 12, false));
    textColour(FDocumentHint, kTeal);
    FDocumentHint->setCursor(Qt::PointingHandCursor);
    pdf->addWidget(FDocumentHint);
    content->addWidget(FPdfPanel, 1);
    content->addWidget(FFormulaPanel);

    // 7. Header buttons, right-anchored like FApiState: 20 pixels from the edge, 8 between them.
    // Each is as wide as its layout says, or wider where the font needs it for its caption.
    BSource = button(FHeaderPanel, "BSource", QStringLiteral("Источник"), {0, 8, 100, 32});
    BPdf = button(FHeaderPanel, "BPdf", QStringLiteral("Прикрепить PDF"), {0, 8, 112, 32});
    BImport = button(FHeaderPanel, "BImport", QStringLiteral("Импорт Excel"), {0, 8, 122, 32});
    // What the box must carry: the fit search in the header (any standard), left of the import;
    // the strength panel and the pallet view of the current box beside the view buttons.
    BFitBox = button(FHeaderPanel, "BFitBox", QStringLiteral("Подобрать ящик"), {0, 8, 130, 32});
    auto* anchors = new RightAnchors(FHeaderPanel);
    anchors->add(FApiState, 320);
    int fromRight = 20;
    for (QPushButton* b : {BSource, BPdf, BImport, BFitBox}) {
        b->resize(qMax(b->width(), b->sizeHint().width()), b->height());
        fromRight += b->width();
        anchors->add(b, fromRight);
        fromRight += 8;
    }
    anchors->limitWidth(FSubtitle, 330);
    // (after "Развёртка", the third view button at 252)
    BStrength =
        button(FViewToolbar, "BStrength", QStringLiteral("Прочность штабеля"), {378, 8, 150, 28});
    BPallet = button(FViewToolbar, "BPallet", QStringLiteral("Паллета"), {534, 8, 96, 28});

    BuildBlankView();
    // The initial state of what the operations own.
    ShowViewControls();
    ShowDocumentHint(QString());
    ShowStandardInfo(QString(), QString());
    ShowGridNote();
    UpdateCopyActions();
    updateMinimumWidth();

    bindEvents();
}

void TStandardsMainForm::updateMinimumWidth() {
    // Nothing in the header may overlap: the title (at least a long designation) stays left of the
    // header buttons, and the list and the content keep their least widths.
    const QFontMetrics title(FTitle->font());
    const int titleWidth = qMax(title.horizontalAdvance(FTitle->text()),
                                title.horizontalAdvance(QStringLiteral("ГОСТ Р 00000-0000")));
    const int buttons =
        20 + BSource->width() + 8 + BPdf->width() + 8 + BImport->width() + 8 + BFitBox->width();
    const int header = FTitle->x() + titleWidth + 16 + buttons;
    // The content keeps every view button in reach, with the toolbar's margin after the last.
    int viewButtons = 0;
    for (const QPushButton* b : FViewToolbar->findChildren<QPushButton*>())
        viewButtons = qMax(viewButtons, b->geometry().right() + 1);
    FContent->setMinimumWidth(qMax(240, viewButtons + 20));
    // The narrowest window still shows the filter buttons whole; a drag of the splitter may still
    // narrow the list to its least width where the window is wider.
    const QMargins listMargins = FListPanel->layout()->contentsMargins();
    const int filters =
        BDocuments->geometry().right() + 1 + listMargins.left() + listMargins.right();
    const int body = qMax(FListPanel->minimumWidth(), filters) + FMainSplitter->handleWidth() +
                     FContent->minimumWidth();
    setMinimumWidth(qMax(header, body));
}

void TStandardsMainForm::bindEvents() {
    const auto on = [this](auto* sender, auto signal, auto operation) {
        connect(sender, signal, this, [this, operation] { handle([operation] { operation(); }); });
    };
    on(FSearch, &QLineEdit::textChanged, [this] { LoadStandards(); });
    for (QPushButton* b : {BAll, BDimensional, BDocuments})
        on(b, &QPushButton::clicked, [this, b] { FilterClick(b); });
    on(FStandardsHeader, &QPushButton::clicked, [this] { ToggleStandardsSort(); });
    on(BSelectBox, &QPushButton::clicked, [this] { SelectBoxClick(); });
    connect(FList, &StandardsListBox::rowChosen, this,
            [this](int step) { handle([this, step] { ShowSelectedStandard(step); }); });
    for (QPushButton* b : {BViewSizes, BViewPdf})
        on(b, &QPushButton::clicked, [this, b] { ViewModeClick(b); });
    on(FBoxSearch, &QLineEdit::textChanged, [this] { LoadBoxes(); });
    on(FGrid, &QTableView::doubleClicked, [this] { SelectBoxClick(); });
    connect(FGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { handle([this, column] { BoxTitleClick(column); }); });
    // The grid's current row is the query's current row.
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (FBoxesQuery && current.isValid())
                    handle([this, current] { FBoxesQuery->moveTo(current.row()); });
            });
    on(FBoxesSource, &BoxesModel::modelReset, [this] { ShowGridNote(); });
    on(ACopySizes, &QAction::triggered, [this] { CopyBoxSizes(); });
    on(ACopyJson, &QAction::triggered, [this] { CopyBoxJson(); });
    FGrid->installEventFilter(this);
    FGrid->viewport()->installEventFilter(this);
    on(BSource, &QPushButton::clicked, [this] { OpenSource(); });
    on(BPdf, &QPushButton::clicked, [this] { AttachPdf(); });
    on(BImport, &QPushButton::clicked, [this] { ImportExcel(); });
    on(BFitBox, &QPushButton::clicked, [this] { ShowFitDialog(); });
    on(BStrength, &QPushButton::clicked, [this] { ShowStrengthPanel(); });
    on(BPallet, &QPushButton::clicked, [this] { ShowPalletView(); });
    FPdfPanel->installEventFilter(this);
    FDocumentHint->installEventFilter(this);
}

bool TStandardsMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FPdfPanel && event->type() == QEvent::Resize) {
        handle([this] { PdfPanelResize(); });
    } else if (watched == FDocumentHint && event->type() == QEvent::MouseButtonRelease) {
        handle([this] { DocumentHintClick(); });
    } else if (watched == FGrid->viewport() && event->type() == QEvent::Resize) {
        FGridNote->setGeometry(FGrid->viewport()->rect());
    } else if (watched == FGrid && event->type() == QEvent::KeyPress && FPickerMode) {
        // In a picker Enter on a row picks it, as a double click does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            handle([this] { SelectBoxClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TStandardsMainForm::keyPressEvent(QKeyEvent* event) {
    // Esc leaves a picker without a choice: nothing is written and the program ends with 1.
    if (FPickerMode && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
