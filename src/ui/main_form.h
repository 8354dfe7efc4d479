#pragma once

#include "base/settings.h"
#include "documents/pdf_preview.h"
#include "handoff/blank_routes.h"
#include "handoff/integrations.h"
#include "load/load_snapshot.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class DbConnection;
struct SelectedBox;
class DbQuery;
class JsonApiServer;
class BoxesModel;
class DielineView;
class SqlDialect;
class StandardsListBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class FitBoxDialog;
class PalletView;
class StrengthPanel;

// The main window: it holds every piece of the program's state and owns every control. Its
// operations are split over the files of src/ui by subject; the logic that needs no widget lives
// in the subsystem folders and is called from here.
class TStandardsMainForm : public QWidget {
    Q_OBJECT
public:
    // `arguments` are the command-line arguments after the program name; by default those of
    // the running application.
    explicit TStandardsMainForm(QWidget* owner = nullptr,
                                std::optional<QStringList> arguments = std::nullopt);
    ~TStandardsMainForm() override;

    // Start-up and database (main_form.cpp).
    void ConnectDatabase();

    // Command line (main_form.cpp).
    void ParseCommandLine();

    // Controls (build_interface.cpp).
    void BuildInterface();

    // Standards list (standards_list.cpp).
    void LoadStandards();
    void ShowSelectedStandard();
    void ToggleStandardsSort();
    void FilterClick(QObject* sender);

    // Standard view (standard_view.cpp).
    void LoadStandard(int id);
    void ViewModeClick(QObject* sender);
    void ApplyViewMode();

    // Boxes grid (boxes_grid.cpp).
    void LoadBoxes();
    void BoxTitleClick(int column);
    void FitNumberColumn();

    // Selected box (selected_box.cpp).
    void UpdateSelectedBox();
    QByteArray BuildSelectedBoxJson() const;
    SelectedBox CurrentBox() const;  // the box of the grid's current row
    QByteArray SelectedJson() const; // a copy taken under FSelectedJsonLock

    // Documents (form_documents.cpp).
    void ShowPdf();
    bool TryEmbedPdfPreview(const QString& fullPath);
    void UnloadPdfPreview();
    void PdfPanelResize();
    void DocumentHintClick();
    void AttachPdf();
    void OpenSource();

    // Box hand-off (form_handoff.cpp).
    void SelectBoxClick();
    void WriteSelectedJson(const QString& path);
    void LoadIntegrations();
    void UpdateIntegrationButtons();
    void IntegrationClick(QObject* sender);
    void StartJsonApi();

    // Spreadsheet import (form_import.cpp).
    void ImportExcel();

    // The "Развёртка" view, board profiles and dieline exports (form_blank.cpp).
    void BuildBlankView();
    void LoadBoardProfiles();
    void UpdateDieline();
    void ShowDielinePanel(bool visible);
    void EditBoardProfiles();
    void ExportDieline(const QString& format); // "svg", "pdf", "dxf" or "cf2"
    BlankRouteSnapshot BlankSnapshot() const;  // a copy taken under FBlankSnapshotLock
    // What the box must carry (form_load.cpp): fit search, stack strength, pallet.
    void LoadCatalogForLoad();
    void RefreshLoadBoxes();
    void UpdateLoadSelection();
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

    // State (fields keep the names the rest of the documentation uses).
    std::unique_ptr<DbConnection> FConnection;
    std::unique_ptr<SqlDialect> FDialect;
    DbQuery* FStandardsQuery = nullptr;
    DbQuery* FBoxesQuery = nullptr;
    BoxesModel* FBoxesSource = nullptr;
    std::unique_ptr<JsonApiServer> FHttp;
    QByteArray FSelectedJson;
    mutable QMutex FSelectedJsonLock;
    QList<int> FStandardIds;
    std::unique_ptr<PdfPreviewHandler> FPdfPreview;
    QVector<TIntegration> FIntegrations;
    QVector<QPushButton*> FIntegrationButtons;
    int FCurrentStandardId = 0;
    bool FCurrentIsDimensional = false;
    bool FShowPdf = false;
    bool FPickerMode = false;
    QString FPickerOutputPath;
    QString FCurrentPdfPath;
    QString FCurrentSourceUrl;

    // Controls.
    StandardsListBox* FList = nullptr;
    QTableView* FGrid = nullptr;
    QWidget* FContent = nullptr;
    QWidget* FGridPanel = nullptr;
    QWidget* FPdfPanel = nullptr;
    QWidget* FToolbar = nullptr;
    QWidget* FIntegrationPanel = nullptr;
    QWidget* FViewToolbar = nullptr;
    QWidget* FFormulaPanel = nullptr;
    QSplitter* FMainSplitter = nullptr;
    QLineEdit* FSearch = nullptr;
    QLineEdit* FBoxSearch = nullptr;
    QLabel* FTitle = nullptr;
    QLabel* FSubtitle = nullptr;
    QLabel* FArea = nullptr;
    QLabel* FBlank = nullptr;
    QLabel* FApiState = nullptr;
    QLabel* FDocumentHint = nullptr;
    QPushButton* BAll = nullptr;
    QPushButton* BDimensional = nullptr;
    QPushButton* BDocuments = nullptr;
    QPushButton* BSelectBox = nullptr;
    QPushButton* BImport = nullptr;
    QPushButton* BPdf = nullptr;
    QPushButton* BSource = nullptr;
    QPushButton* BViewSizes = nullptr;
    QPushButton* BViewPdf = nullptr;
    QPushButton* FStandardsHeader = nullptr;
    QWidget* FHeaderPanel = nullptr;
    QWidget* FListPanel = nullptr;

    // The "Развёртка" view: the current box and the board profiles the blank routes of the JSON
    // API read, copied under their own lock like the selected-box document.
    bool FShowBlank = false;
    QPushButton* BViewBlank = nullptr;
    QSplitter* FBlankSplitter = nullptr;
    DielineView* FDielinePanel = nullptr;
    BlankRouteSnapshot FBlankSnapshot;
    mutable QMutex FBlankSnapshotLock;
    QString FLastExportFolder;

    QString FFilter;
    bool FStandardsSortAscending = true;
    bool FBoxSortAscending = true;
    QString FBoxSortField;

    AppSettings FSettings;

    // The API's port; tests that run windows side by side set 0 (any free port).
    static quint16 s_apiPort;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs an event handler; a failure it does not catch itself is shown in the default error box
    // and the program goes on.
    void handle(const std::function<void()>& handler);
    void bindEvents();
    void setSelectedJson(const QByteArray& json);

    QStringList m_arguments;
};
