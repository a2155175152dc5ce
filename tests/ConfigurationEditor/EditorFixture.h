#pragma once

#include "ScriptedEditorServices.h"
#include "Services/ConfigurationStore.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "support/CoroutineTest.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// A configuration store in a temporary application folder, scripted services, and editors over
// them. Writes of the store fail while writesFail is set, as on a full disk.
struct EditorFixture
{
    QTemporaryDir folder;
    bool writesFail = false;
    int writes = 0;
    ConfigurationStore store{AppPaths(folder.filePath(QStringLiteral("Quillstem"))),
                             nullptr,
                             [this](const QByteArray &data, const QString &path)
                                     -> std::expected<void, PrivateFiles::WriteError> {
                                 ++writes;
                                 if (writesFail)
                                     return std::unexpected(PrivateFiles::WriteError{
                                             path, QStringLiteral("No space left on device")});
                                 return PrivateFiles::writeFile(path, data);
                             }};
    std::shared_ptr<ScriptedEditorServices> scripted = std::make_shared<ScriptedEditorServices>();

    std::unique_ptr<ConfigurationEditorModel> makeEditor()
    {
        return std::make_unique<ConfigurationEditorModel>(&store,
                                                          ScriptedEditorServices::over(scripted));
    }

    // Waits until the editor has no load at work and no question of a service is still
    // answering by script.
    static bool settle(const ConfigurationEditorModel &editor)
    {
        return QuillstemTest::waitUntil([&] { return !editor.isLoading(); },
                                        std::chrono::seconds(5));
    }

    // An editor that has started and loaded whatever start() loads.
    std::unique_ptr<ConfigurationEditorModel> startedEditor()
    {
        std::unique_ptr<ConfigurationEditorModel> editor = makeEditor();
        editor->start();
        settle(*editor);
        return editor;
    }

    // The open panel answers the sample project's folder, where discovery finds App.xcodeproj.
    void offerProject()
    {
        scripted->projectChoice = QUrl::fromLocalFile(QStringLiteral("/Projects/App"));
        scripted->containers.insert(*scripted->projectChoice,
                                    QList<ProjectContainer>{EditorSamples::project()});
    }
    // Chooses the offered project and waits for its schemes and destinations.
    static bool chooseProject(ConfigurationEditorModel &editor)
    {
        editor.chooseProject();
        return settle(editor);
    }

    // Stored and on disk: the store writes on a thread of its own.
    RunnerConfiguration saved(const RunnerConfiguration &configuration, bool activate = false)
    {
        const RunnerConfiguration stored = store.save(configuration, activate);
        store.waitForWrites();
        return stored;
    }

    const RunnerConfiguration *stored(const QUuid &id) const
    {
        for (const RunnerConfiguration &configuration : store.snapshot().configurations) {
            if (configuration.id == id)
                return &configuration;
        }
        return nullptr;
    }
};
