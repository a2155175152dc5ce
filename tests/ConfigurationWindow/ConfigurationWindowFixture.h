#pragma once

#include "EditorFixture.h"
#include "Platform/UserDefaults.h"
#include "Views/Configuration/ConfigurationDetailView.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "support/GalleryWriter.h"

#include <QListWidget>

// The configuration window over a real store in a temporary folder, scripted toolchain
// services, a temporary defaults file, and actions that record what the window asked for.
struct ConfigurationWindowFixture : EditorFixture
{
    UserDefaults defaults{folder.filePath(QStringLiteral("Quillstem.conf"))};
    QList<RunnerConfiguration> runs;
    QList<QUuid> stops;
    int settingsShown = 0;
    std::unique_ptr<ConfigurationWindowController> controller;

    std::unique_ptr<ConfigurationWindowController> makeController()
    {
        ConfigurationWindowController::Actions actions;
        actions.run = [this](const RunnerConfiguration &configuration) {
            runs.append(configuration);
        };
        actions.stop = [this](const QUuid &id) {
            stops.append(id);
        };
        actions.showSettings = [this] {
            ++settingsShown;
        };
        return std::make_unique<ConfigurationWindowController>(
                makeEditor(), nullptr, &defaults, std::move(actions));
    }

    // Shows the window and waits for the model's first load.
    ConfigurationWindowController &open()
    {
        controller = makeController();
        controller->showWindow();
        settle(*model());
        return *controller;
    }

    ConfigurationEditorModel *model() const { return controller->model(); }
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
