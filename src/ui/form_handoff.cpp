// Handing the selected box on: picker output and the external tools.
#include "base/command_line.h"
#include "base/errors.h"
#include "base/program_folder.h"
#include "box/box_blank.h"
#include "box/selected_box_json.h"
#include "db/db_query.h"
#include "handoff/picker_output.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

void TStandardsMainForm::SelectBoxClick() {
    if (!FPickerMode || SelectedJson() == kEmptySelectedJson || !FBoxesQuery ||
        !FBoxesQuery->hasCurrentRow())
        return;
    if (!WriteSelectedJson(FPickerOutputPath))
        return;
    FPickWritten = true; // the program now ends with status 0
    close();
}

bool TStandardsMainForm::WriteSelectedJson(const QString& path) {
    try {
        writeSelectedJsonFile(path, SelectedJson());
        return true;
    } catch (const std::exception& e) {
        // The picker's caller and a tool alike get nothing rather than a damaged document.
        Dialogs::showError(this, QStringLiteral("Не удалось передать выбранный ящик:\r\n") +
                                     describeFailure(e).message);
        return false;
    }
}

void TStandardsMainForm::UpdatePickerButton() {
    // Shown in the sizes view of a picker; usable once the grid has a current box.
    BSelectBox->setVisible(FPickerMode && FCurrentIsDimensional && !FShowPdf);
    BSelectBox->setEnabled(FBoxesQuery && FBoxesQuery->hasCurrentRow() &&
                           SelectedJson() != kEmptySelectedJson);
}

void TStandardsMainForm::LoadIntegrations() {
    QString unreadable;
    FIntegrations =
        loadIntegrationSettings(configPath(QStringLiteral("integrations.ini")), &unreadable);
    // The tools it names would be missing unexplained.
    if (!unreadable.isEmpty())
        Dialogs::showError(this,
                           unreadable + QStringLiteral("\nКнопки внешних программ не показаны."));
    qDeleteAll(FIntegrationButtons);
    FIntegrationButtons.clear();
    for (int i = 0; i < FIntegrations.size(); ++i) {
        auto* b = new QPushButton(FIntegrationPanel);
        b->setObjectName(QStringLiteral("BIntegration%1").arg(i));
        b->setGeometry(0, 2 + 34 * i, 286, 30);
        // A caption wider than the button ends in "…", the whole of it in the tool tip.
        const QString& caption = FIntegrations[i].Caption;
        const QString shown = b->fontMetrics().elidedText(caption, Qt::ElideRight, b->width() - 16);
        b->setText(shown);
        if (shown != caption)
            b->setToolTip(caption);
        b->setProperty("tag", i);
        connect(b, &QPushButton::clicked, this,
                [this, b] { handle([this, b] { IntegrationClick(b); }); });
        FIntegrationButtons.append(b);
    }
    UpdateIntegrationButtons();
}

void TStandardsMainForm::UpdateIntegrationButtons() {
    for (int i = 0; i < FIntegrations.size() && i < FIntegrationButtons.size(); ++i) {
        const bool visible = !FPickerMode && FCurrentIsDimensional && FBoxesQuery &&
                             FBoxesQuery->hasCurrentRow() &&
                             toolExecutableExists(FIntegrations[i].Executable);
        FIntegrationButtons[i]->setVisible(visible);
    }
}

void TStandardsMainForm::IntegrationClick(QObject* sender) {
    const int index = sender->property("tag").toInt();
    if (index < 0 || index >= FIntegrations.size())
        return;
    const TIntegration tool = FIntegrations[index];
    const QString jsonPath = dataFilePath(QStringLiteral("selected-box.json"));
    if (!WriteSelectedJson(jsonPath))
        return;
    if (!FBoxesQuery || !FBoxesQuery->hasCurrentRow())
        return;
    const SelectedBox box = CurrentBox();
    const ToolValues values{QFileInfo(jsonPath).absoluteFilePath(),
                            box.length,
                            box.width,
                            box.height,
                            box.designation,
                            box.number};
    const QString parameters = buildToolParameters(tool.Arguments, values);
    // The tool receives exactly the arguments a Windows tool would get from this command line.
    // A relative Path names the file its button was shown for (taken from the current folder):
    // started by that name from its own folder, it would name another file, or none.
    const QFileInfo program(tool.Executable);
    Dialogs::startDetached(program.absoluteFilePath(), splitWindowsCommandLine(parameters),
                           program.absolutePath());
}
