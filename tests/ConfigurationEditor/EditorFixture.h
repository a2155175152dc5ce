#pragma once

#include "ScriptedEditorServices.h"
#include "Services/ConfigurationStore.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "support/CoroutineTest.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Holds the store's writes on the writer's thread until the test opens it: a slow disk the test
// controls. A write waits at most a minute, so that a main thread that waits for it fails its
// test (the write then ends before the test expected it to) instead of hanging it.
class WriteGate
{
public:
    void hold()
    {
        const std::lock_guard lock(m_mutex);
        m_isHeld = true;
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_isHeld = false;
        }
        m_opened.notify_all();
    }
    // On the writer's thread, before each write.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_opened.wait_for(lock, std::chrono::minutes(1), [this] { return !m_isHeld; });
        --m_waiting;
    }
    // On the writer's thread, after each write.
    void passed() { ++m_ended; }

    int waiting() const
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    int ended() const { return m_ended; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_isHeld = false;
    int m_waiting = 0;
    std::atomic<int> m_ended = 0;
};

// A configuration store in a temporary application folder, scripted services, and editors over
// them. Writes of the store fail while writesFail is set, as on a full disk, and wait while the
// gate is held.
struct EditorFixture
{
    QTemporaryDir folder;
    bool writesFail = false;
    int writes = 0;
    WriteGate gate;
    ConfigurationStore store{AppPaths(folder.filePath(QStringLiteral("Quillstem"))),
                             nullptr,
                             [this](const QByteArray &data, const QString &path)
                                     -> std::expected<void, PrivateFiles::WriteError> {
                                 ++writes;
                                 gate.pass();
                                 std::expected<void, PrivateFiles::WriteError> written;
                                 if (writesFail)
                                     written = std::unexpected(PrivateFiles::WriteError{
                                             path, QStringLiteral("No space left on device")});
                                 else
                                     written = PrivateFiles::writeFile(path, data);
                                 gate.passed();
                                 return written;
                             }};
    std::shared_ptr<ScriptedEditorServices> scripted = std::make_shared<ScriptedEditorServices>();

    // A test that failed with its gate held still lets the store write what it was given.
    ~EditorFixture() { gate.open(); }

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
