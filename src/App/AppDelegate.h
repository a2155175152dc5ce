#pragma once

#include "App/AppEnvironment.h"
#include "App/RunnerMenuController.h"
#include "Platform/ApplicationPresenceController.h"
#include "Platform/InstanceLock.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class AppCoordinator;
class QFileSystemWatcher;
class QTimer;
class QuillstemPreferences;

// Turns the application's life events into calls on the one application coordinator: made and
// started when launching has finished, stopped when the application terminates. It also keeps
// this copy the only one over its application folder (InstanceLock): starting Quillstem again is
// how the user reopens it here. Main thread only.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // The coordinator will be made over these; the preferences outlive the delegate.
    AppDelegate(QuillstemPreferences *preferences,
                ApplicationPresenceController applicationPresenceController,
                AppEnvironment environment,
                QObject *parent = nullptr);
    ~AppDelegate() override;

    // Before the event loop: the Dock presence the preferences ask for. A refused change falls
    // back to accessory silently; the preference is left for the coordinator to correct.
    static void applyLaunchPresence(const QuillstemPreferences &preferences,
                                    const ApplicationPresenceController &presence);

    // What launching came to: whether this copy goes on, or is to quit and with what status.
    enum class Launch {
        running,
        // Another copy holds the application folder and was handed this launch.
        deferred,
        // Started for a command, and its socket cannot be served, or the application folder
        // cannot be locked; the system log says why.
        unserved,
    };
    Q_ENUM(Launch)

    // Under a test host ("XCTestConfigurationFilePath" set) nothing starts. Otherwise claims the
    // application folder, and when another copy holds it, writes so (naming the socket that copy
    // serves) to the system log, hands that copy a reopen unless started for a command, and starts
    // nothing; a folder that cannot be claimed starts nothing either. Else starts the crash
    // reporting, makes and starts the coordinator and tells later copies where it answers;
    // onboarding is offered unless an argument is exactly "--quillstem-cli-launch".
    Launch applicationDidFinishLaunching(const QProcessEnvironment &environment,
                                         const QStringList &arguments);
    // Stops the coordinator when there is one.
    void applicationWillTerminate();
    // Always false; with no window visible it first opens the configuration (or onboarding) window.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Whether the application shows a window now (menus, tooltips and the status item's own
    // window do not count).
    static bool hasVisibleWindows();
    // The Dock menu, once the coordinator has its status item controller.
    std::optional<RunnerMenuController::BuiltMenu> applicationDockMenu() const;

    AppCoordinator *coordinator() const { return m_coordinator.get(); }
    QuillstemPreferences *preferences() const { return m_preferences; }

Q_SIGNALS:
    // The application folder was moved, replaced or deleted while this copy held it: it has
    // stopped answering and is to quit, ending what runs with its records in the folder it holds,
    // so that a new copy can serve the path.
    void applicationFolderLost();

private:
    // Nothing when this copy holds the folder and may start; otherwise how launching ends: another
    // copy holds it, or the folder cannot be locked (the system log says why, and nothing is
    // made: a copy that cannot be sure it is the only one must not touch the stores).
    std::optional<Launch> claimApplicationFolder(bool commandLineLaunch);
    // Turns a reopen another copy asked for into the reopen handling.
    void followReopenRequests();
    // Watches whether the folder this copy holds stays at its path.
    void followApplicationFolder();
    QStringList applicationFolderWatched() const;
    static void watchAgain(QFileSystemWatcher *watcher, const QStringList &paths);
    // Checks what holding the folder takes at every event that may have changed it and on a slow
    // timer besides, as an event can be missed (a rename further up, a watch that went with what
    // it watched). Events only make the check come sooner.
    void followHolding();
    // The one check: the path still leads to the folder held (a link to it counts; away for a
    // moment is not yet lost), the lock file is the holder's, and the socket at its path is ours
    // and listening, made again when it is not.
    void checkHolding();
    void serveSocket();
    // Says what happened, stops answering and ending what runs, and asks to quit.
    void leaveLostApplicationFolder();

    QuillstemPreferences *m_preferences = nullptr;
    ApplicationPresenceController m_applicationPresenceController;
    AppEnvironment m_environment;
    std::optional<InstanceLock> m_instance;
    QFileSystemWatcher *m_reopenRequests = nullptr;
    QFileSystemWatcher *m_applicationFolder = nullptr;
    QFileSystemWatcher *m_socketFolder = nullptr;
    QTimer *m_check = nullptr;
    // How often the check runs without an event, and how long the path may lead elsewhere before
    // the folder counts as lost; the environment may set both (in milliseconds) for tests.
    std::chrono::milliseconds m_checkPeriod{1000};
    std::chrono::milliseconds m_settle{500};
    // Since when the path has led elsewhere.
    std::optional<QDeadlineTimer> m_folderAway;
    // What instance.lock says now, so that it is written only when that changes.
    bool m_servedSocketRecorded = false;
    QString m_unservedRecorded;
    bool m_folderLost = false;
    bool m_terminating = false;
    std::unique_ptr<AppCoordinator> m_coordinator;
};
