#include "ui/main_form.h"
#include "ui/boxes_model.h"

#include "base/command_line.h"
#include "base/errors.h"
#include "base/startup_log.h"
#include "base/window_state.h"
#include "box/selected_box_json.h"
#include "db/catalog_bootstrap.h"
#include "db/catalogue_watcher.h"
#include "db/db_backend.h"
#include "db/db_connection.h"
#include "db/db_query.h"
#include "db/seed_loader.h"
#include "db/sql_dialect.h"
#include "handoff/json_api_server.h"
#include "handoff/load_routes.h"
#include "ui/dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

quint16 TStandardsMainForm::s_apiPort = 8092;

TStandardsMainForm::TStandardsMainForm(QWidget* owner, std::optional<QStringList> arguments)
    : QWidget(owner, Qt::Window),
      m_arguments(arguments ? *arguments : QCoreApplication::arguments().mid(1)) {
    StartupLog::begin(QStringLiteral("Начало запуска"));

    setWindowTitle(QStringLiteral("Veltara"));
    resize(1280, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(initialWindowGeometry(size(), screen->availableGeometry()));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xEF, 0xF4, 0xF6));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont font;
    // Segoe UI where it is installed; otherwise a sans font that has Cyrillic.
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    setFont(font);

    FStandardIds.clear();
    FSelectedJson = kEmptySelectedJson;
    FStandardsSortAscending = true;
    FBoxSortAscending = true;
    FShowPdf = false;
    FBoxSortField.clear();
    FSettings = loadSettings();

    ParseCommandLine();
    FFilter = FPickerMode ? QStringLiteral("1") : QStringLiteral("0");
    BuildInterface();
    StartupLog::append(QStringLiteral("Интерфейс создан"));
    RestoreWindowState();

    const BackendTexts backend = backendTexts(backendOf(FSettings));
    try {
        StartupLog::append(backend.connectingLine);
        ConnectDatabase();
        StartupLog::append(backend.connectedLine);
        if (!FPickerMode)
            LoadIntegrations();
        LoadStandards();
        if (FPickerMode)
            FApiState->setText(QStringLiteral("Режим выбора для внешней программы"));
        else
            StartJsonApi();
        StartupLog::append(QStringLiteral("Главное окно подготовлено"));
    } catch (const std::exception& e) {
        const FailureText failure = describeFailure(e);
        StartupLog::append(QStringLiteral("ОШИБКА: ") + failure.kind + QStringLiteral(": ") +
                           failure.message);
        Dialogs::showError(nullptr,
                           QStringLiteral("Не удалось открыть справочник:\r\n") + failure.message);
    }
}

TStandardsMainForm::~TStandardsMainForm() {
    FCatalogueWatcher.reset();
    // No request may be served while the window is torn down.
    if (FHttp)
        FHttp->stop();
    UnloadPdfPreview();
    if (FBoxesQuery)
        FBoxesQuery->disconnect(this);
}

void TStandardsMainForm::ParseCommandLine() {
    const PickerCommandLine parsed = parseCommandLine(m_arguments, QDir::currentPath());
    FPickerMode = parsed.pickerMode;
    FPickerOutputPath = parsed.outputPath;
    if (FPickerMode)
        setWindowTitle(QStringLiteral("Veltara — выбор ящика"));
}

void TStandardsMainForm::ConnectDatabase() {
    FConnection = std::make_unique<DbConnection>();
    connectCatalog(*FConnection, FSettings);
    FDialect = std::make_unique<SqlDialect>(FConnection->backend());
    runSchemaScript(*FConnection, *FDialect);
    ensureSeedData(*FConnection, *FDialect);
    LoadBoardProfiles();
    FStandardsQuery = new DbQuery(FConnection.get(), this);
    FBoxesQuery = new DbQuery(FConnection.get(), this);
    FBoxesSource->setQuery(FBoxesQuery);
    connect(FBoxesQuery, &DbQuery::dataChanged, this,
            [this] { handle([this] { UpdateSelectedBox(); }); });
    WatchCatalogue();
    LoadCatalogForLoad();
}

void TStandardsMainForm::StartJsonApi() {
    FHttp = std::make_unique<JsonApiServer>(
        [this] { return SelectedJson(); },
        healthBody(backendTexts(FConnection->backend()).healthDatabase));
    addBlankRoutes(*FHttp, [this] { return BlankSnapshot(); });
    addLoadRoutes(*FHttp, FLoadSnapshot);
    try {
        FHttp->start(s_apiPort);
    } catch (...) {
        // Another copy of the program, or another program, holds the port: the API stays off.
        FApiState->setText(QStringLiteral("JSON API не запущен"));
        throw;
    }
    FApiState->setText(QStringLiteral("JSON API: http://127.0.0.1:%1").arg(FHttp->port()));
}

int TStandardsMainForm::ExitStatus() const {
    return FPickerMode && !FPickWritten ? 1 : 0;
}

void TStandardsMainForm::closeEvent(QCloseEvent* event) {
    // A close the import's progress does not hold back (a compositor's, a session manager's)
    // would end the program with the rows committed and the message never shown.
    if (FImporting) {
        event->ignore();
        return;
    }
    SaveWindowState();
    QWidget::closeEvent(event);
}

QByteArray TStandardsMainForm::SelectedJson() const {
    QMutexLocker lock(&FSelectedJsonLock);
    return FSelectedJson;
}

void TStandardsMainForm::setSelectedJson(const QByteArray& json) {
    QMutexLocker lock(&FSelectedJsonLock);
    FSelectedJson = json;
}

void TStandardsMainForm::handle(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        Dialogs::showError(this, failureSentence(describeFailure(e).message));
    }
}
