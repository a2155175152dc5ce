#pragma once

#include "EditorFixture.h"
#include "Platform/UserDefaults.h"
#include "RunCoordinator/CoordinatorFixture.h"
#include "ViewModels/Configuration/ConfigurationRunControlModel.h"
#include "Views/Configuration/ConfigurationDetailView.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "support/GalleryWriter.h"
#include "support/RecordingAppActions.h"

#include <QListWidget>

// The configuration window over a real store in a temporary folder, scripted toolchain
// services, a temporary defaults file, a real run coordinator (fake build, held until stopped)
// and application actions that record what the window asked for; a stop reaches the coordinator.
struct ConfigurationWindowFixture : EditorFixture
{
    UserDefaults defaults{folder.filePath(QStringLiteral("Quillstem.conf"))};
    CoordinatorFixture coordinator;
    RecordingAppActions actions;
    int settingsShown = 0;
    std::unique_ptr<ConfigurationWindowController> controller;

    ConfigurationWindowFixture()
    {
        coordinator.build->holds = true;
        actions.onStopOperation = [this](const QUuid &operationID) {
            coordinator->stop(operationID);
        };
    }

    ~ConfigurationWindowFixture()
    {
        coordinator->stop();
        coordinator.waitUntilIdle();
    }

    std::unique_ptr<ConfigurationWindowController> makeController()
    {
        ConfigurationWindowController::Actions windowActions;
        windowActions.showSettings = [this] {
            ++settingsShown;
        };
        std::unique_ptr<ConfigurationEditorModel> editor = makeEditor();
        auto runControl = std::make_unique<ConfigurationRunControlModel>(
                editor.get(), coordinator.coordinator.get(), actions.weak());
        return std::make_unique<ConfigurationWindowController>(
                std::move(editor), std::move(runControl), &defaults, std::move(windowActions));
    }

    // Shows the window and waits for the model's first load.
    ConfigurationWindowController &open()
    {
        controller = makeController();
        controller->showWindow();
        settle(*model());
        // A loaded machine can take longer than settle() waits to find the installations, and
        // until the active configuration is shown the form takes no input.
        (void)QuillstemTest::waitUntil([this] { return !model()->isAwaitingConfiguration(); },
                                       std::chrono::seconds(30));
        return *controller;
    }

    ConfigurationEditorModel *model() const { return controller->model(); }
    // Waits until a click on Run has seen its configuration written (or refused).
    bool runSettled() const
    {
        return QuillstemTest::waitUntil(
                [this] { return !controller->runControl()->isAwaitingWrite(); });
    }
    ConfigurationView *window() const { return controller->window(); }
    ConfigurationStatusBar *statusBar() const { return window()->detail()->statusBar(); }

    template<typename Widget>
    Widget *find(const QString &objectName) const
    {
        return window()->findChild<Widget *>(objectName);
    }

    // The texts of the list's rows, top to bottom: a section header's title, or the name on a
    // configuration's row.
    QStringList sidebarRows() const;
};
