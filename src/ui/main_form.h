#pragma once

#include "base/settings.h"
#include "db/shared_pdfs.h"
#include "documents/pdf_preview.h"
#include "handoff/blank_routes.h"
#include "handoff/integrations.h"
#include "load/load_snapshot.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class DbConnection;
struct SelectedBox;
class DbQuery;
class JsonApiServer;
class BoxesModel;
class CatalogueWatcher;
class DielineView;
class SqlDialect;
class StandardsListBox;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;
class QProgressDialog;
class FitBoxDialog;
class PalletView;
class StrengthPanel;

// The main window: it holds every piece of the program's state and owns every control. Its
// operations are split over the files of src/ui by subject, and so are its fields below: each
// block holds what the file named in its heading writes. Every control's visible and enabled state
// is set by one operation of its block, which BuildInterface also calls for the initial state. The
// logic that needs no widget lives in the subsystem folders and is called from here.
class TStandardsMainForm : public QWidget {
    Q_OBJECT
public:
    // `arguments` are the command-line arguments after the program name; by default those of
    // the running application.
    explicit TStandardsMainForm(QWidget* owner = nullptr,
                                std::optional<QStringList> arguments = std::nullopt);
    ~TStandardsMainForm() override;

    // ---- main_form.cpp: start-up, command line, catalogue connection, JSON API ----
    void ConnectDatabase();
    void ParseCommandLine();
    void StartJsonApi();
    // The program's exit status once the window has closed: in picker mode 1 unless a box was
    // written to the caller's file, else 0.
    int ExitStatus() const;

    std::unique_ptr<DbConnection> FConnection;
    std::unique_ptr<SqlDialect> FDialect;
    std::unique_ptr<JsonApiServer> FHttp;
    AppSettings FSettings;
    bool FPickerMode = false;
    QString FPickerOutputPath;
    QLabel* FApiState = nullptr; // text: StartJsonApi, or the picker-mode note

    // The API's port; tests that run windows side by side set 0 (any free port).
    static quint16 s_apiPort;

    // ---- build_interface.cpp: the controls and the frame that holds them ----
    void BuildInterface();

    QWidget* FHeaderPanel = nullptr;
    QWidget* FListPanel = nullptr;
    QSplitter* FMainSplitter = nullptr;
    QWidget* FContent = nullptr;

    // ---- window_state.cpp: where the user left off, restored at the next start ----
    void RestoreWindowState();
    // The row of the standard the last session ended on, or -1 (then the first one opens).
    int RememberedStandardRow();
    void SaveWindowState() const;

    int FRememberedStandardId = 0; // the standard to show again once the list is loaded
    QString FRememberedStandardCode;

    // ---- standards_list.cpp: the list of standards, its search, filter and sort ----
    void LoadStandards();
    // `step` is the direction the user moved in (-1 up, +1 down or a click): a header row is
    // skipped that way first.
    void ShowSelectedStandard(int step = 1);
    void ToggleStandardsSort();
    void FilterClick(QObject* sender);

    DbQuery* FStandardsQuery = nullptr;
    QList<int> FStandardIds;
    QString FFilter;
    bool FStandardsSortAscending = true;
    StandardsListBox* FList = nullptr;
    QLineEdit* FSearch = nullptr;
    QWidget* FToolbar = nullptr;
    QPushButton* BAll = nullptr; // checked state of the three: LoadStandards
    QPushButton* BDimensional = nullptr;
    QPushButton* BDocuments = nullptr;
    QPushButton* FStandardsHeader = nullptr;

    // ---- standard_view.cpp: the current standard and which view of it is shown ----
    void LoadStandard(int id);
    void ViewModeClick(QObject* sender);
    void ApplyViewMode();
    void ShowViewControls(); // visibility of the view's controls, from the state below
    void ShowStandardInfo(const QString& status, const QString& notes);

    int FCurrentStandardId = 0;
    bool FCurrentIsDimensional = false;
    bool FShowPdf = false;
    QLabel* FTitle = nullptr;
    QLabel* FSubtitle = nullptr;
    QWidget* FStandardInfo = nullptr; // status and notes of the catalogue: ShowStandardInfo
    QLabel* FStandardStatus = nullptr;
    QLabel* FStandardNotes = nullptr;
    QWidget* FViewToolbar = nullptr; // visibility of these six: ShowViewControls
    QPushButton* BViewSizes = nullptr;
    QPushButton* BViewPdf = nullptr;
    QWidget* FGridPanel = nullptr;
    QWidget* FFormulaPanel = nullptr;
    QWidget* FPdfPanel = nullptr;
    QPushButton* BImport = nullptr;
    QPushButton* BPdf = nullptr;

    // ---- boxes_grid.cpp: the box grid, its query, search and sort ----
    void LoadBoxes(const QVariant& keepBoxId = {}); // keepBoxId: the box to keep current
    void BoxTitleClick(int column);
    void FitNumberColumn();
    void ShowGridNote(); // what an empty grid says

    DbQuery* FBoxesQuery = nullptr;
    BoxesModel* FBoxesSource = nullptr;
    QString FBoxSortField;
    bool FBoxSortAscending = true;
    QTableView* FGrid = nullptr;
    QLineEdit* FBoxSearch = nullptr;
    QLabel* FGridNote = nullptr;
    bool FGridReadFailed = false; // the last read of the grid failed: a new session reads it again

    // ---- selected_box.cpp: the current box, its blank and the selected-box document ----
    void UpdateSelectedBox();
    QByteArray BuildSelectedBoxJson() const;
    SelectedBox CurrentBox() const;  // the box of the grid's current row
    QByteArray SelectedJson() const; // a copy taken under FSelectedJsonLock

    QByteArray FSelectedJson;
    mutable QMutex FSelectedJsonLock;
    QLabel* FBlank = nullptr;
    QLabel* FArea = nullptr;

    // ---- box_copy.cpp: the current box to the clipboard ----
    void CopyBoxSizes();
    void CopyBoxJson();
    void UpdateCopyActions();

    QAction* ACopySizes = nullptr; // enabled state of both: UpdateCopyActions
    QAction* ACopyJson = nullptr;

    // ---- form_documents.cpp: the document view, attaching a PDF, the source link ----
    void ShowPdf();
    bool TryEmbedPdfPreview(const QString& fullPath);
    void UnloadPdfPreview();
    void PdfPanelResize();
    void DocumentHintClick();
    void AttachPdf();
    void OpenSource();
    void ShowDocumentHint(const QString& text); // an empty text hides the hint

    // Brings this desktop's copy of the PDF up to the shared catalogue's (PostgreSQL).
    bool FetchSharedPdf(); // true when the catalogue's copy replaced this desktop's

    std::unique_ptr<PdfPreviewHandler> FPdfPreview;
    SharedPdfs FSharedPdfs;
    QString FCurrentPdfPath;
    QString FCurrentSourceUrl;
    QLabel* FDocumentHint = nullptr;
    QPushButton* BSource = nullptr;

    // ---- form_handoff.cpp: picker output and the external tools ----
    void SelectBoxClick();
    // Writes the selected-box document; a failure shows the hand-off error box and gives false.
    bool WriteSelectedJson(const QString& path);
    void UpdatePickerButton();
    void LoadIntegrations();
    void UpdateIntegrationButtons();
    void IntegrationClick(QObject* sender);

    bool FPickWritten = false; // the caller's file holds the chosen box
    bool FImporting = false;   // "Импорт Excel" runs: the window refuses to close meanwhile
    QVector<TIntegration> FIntegrations;
    QVector<QPushButton*> FIntegrationButtons;
    QWidget* FIntegrationPanel = nullptr;
    QPushButton* BSelectBox = nullptr; // visible and enabled: UpdatePickerButton

    // ---- form_import.cpp: box sizes from a workbook ----
    void ImportExcel();
    void ShowImportProgress(QProgressDialog& progress, int done, int total);

    // ---- form_live_refresh.cpp: changes made by other desktops on a shared catalogue ----
    void WatchCatalogue();
    void CatalogueChanged(const QString& what, int standardId);
    QString StoredPdfPath(); // of the current standard, as the catalogue holds it now
    void RecheckPdfAfterReconnect();
    std::unique_ptr<CatalogueWatcher> FCatalogueWatcher;
    // Another desktop's imports reach the fit search once a burst of notices has passed.
    QTimer* FLoadBoxesRefresh = nullptr;

    // ---- form_blank.cpp: the "Развёртка" view, board profiles, dieline exports ----
    void BuildBlankView();
    void LoadBoardProfiles();
    void UpdateDieline(const std::optional<SelectedBox>& box);
    void ShowDielinePanel(bool visible);
    void EditBoardProfiles();
    void ExportDieline(const QString& format); // "svg", "pdf", "dxf" or "cf2"
    BlankRouteSnapshot BlankSnapshot() const;  // a copy taken under FBlankSnapshotLock
    // The current box and the board profiles the blank routes of the JSON API read, copied
    // under their own lock like the selected-box document.
    bool FShowBlank = false;
    QPushButton* BViewBlank = nullptr;
    QSplitter* FBlankSplitter = nullptr;
    DielineView* FDielinePanel = nullptr;
    BlankRouteSnapshot FBlankSnapshot;
    mutable QMutex FBlankSnapshotLock;
    QString FLastExportFolder;

    // ---- form_load.cpp: what the box must carry (fit search, stack strength, pallet) ----
    void LoadCatalogForLoad();
    // Reads again what other windows may change: every standard's boxes, the board grades and
    // the board profiles.
    void RefreshLoadBoxes();
    void UpdateLoadSelection(const std::optional<SelectedBox>& box);
    void RefreshLoadViews();
    void ShowFitDialog();
    void ShowStrengthPanel();
    void ShowPalletView();
    void OpenFoundBox(int standardId, int boxId);
    void EditBoardGrades();
    void EditStrengthFactors();
    LoadSnapshotHolder FLoadSnapshot;
    FitBoxDialog* FFitDialog = nullptr;
    StrengthPanel* FStrengthPanel = nullptr;
    PalletView* FPalletView = nullptr;
    QPushButton* BFitBox = nullptr;
    QPushButton* BStrength = nullptr;
    QPushButton* BPallet = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs an event handler; a failure it does not catch itself is shown in the default error box
    // and the program goes on.
    void handle(const std::function<void()>& handler);
    void bindEvents();
    void setSelectedJson(const QByteArray& json);
    void updateMinimumWidth();
    void showStandardsSortCaption();

    QStringList m_arguments;
};
