/*
 * Assembles an AppCoordinator over a temporary folder, with real preferences, user defaults and
 * socket path alongside recorded fakes. environment() wires each desktop side effect (beeps,
 * activation, reveals, detached launches, trust alerts, system log) into counters and lists the
 * test reads back. FakePresence hands out a controller whose getter and setter share one policy,
 * so the test can refuse chosen policies and see every request. make() or started() creates the
 * coordinator. The destructor tears it down before restoring the log sink.
 */
#pragma once

#include "App/AppCoordinator.h"
#include "App/AppEnvironment.h"
#include "App/InertKeyboardShortcutListener.h"
#include "Execution/ExecutionDriverRegistry.h"
#include "Platform/ApplicationPresenceController.h"
#include "Platform/SystemLog.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "RecordingWindows.h"
#include "RunCoordinator/ExecutionFakes.h"
#include "Services/ConfigurationStore.h"
#include "Services/QuillstemPreferences.h"
#include "support/ConfigurationFixtures.h"
#include "support/CoroutineTest.h"
#include "support/FakeWorkspace.h"

#include <QList>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A Dock presence that refuses what the test says, and counts the setter's calls.
struct FakePresence
{
    // Shared with the controller's lambdas, so the policy the setter stores is what the getter and
    // the test both see.
    std::shared_ptr<ActivationPolicy> policy
            = std::make_shared<ActivationPolicy>(ActivationPolicy::regular);
    std::shared_ptr<QList<ActivationPolicy>> requests = std::make_shared<QList<ActivationPolicy>>();
    std::shared_ptr<QList<ActivationPolicy>> refused = std::make_shared<QList<ActivationPolicy>>();

    ApplicationPresenceController controller() const
    {
        return ApplicationPresenceController{
                [policy = policy] { return *policy; },
                [policy = policy, requests = requests, refused = refused](ActivationPolicy wanted) {
                    requests->append(wanted);
                    if (refused->contains(wanted))
                        return false;
                    *policy = wanted;
                    return true;
                },
        };
    }
};

// Everything an application coordinator needs, in a temporary folder: real stores, user
// defaults and socket; recorded windows, desktop effects and trust answers; a run engine of
// fakes (the build and driver hold when asked to).
struct AppShellFixture
{
    QTemporaryDir folder;
    // Initialised from folder, so folder must stay declared before it; members are built in
    // declaration order.
    UserDefaults defaults{folder.filePath(QStringLiteral("Quillstem.conf"))};
    QuillstemPreferences preferences{&defaults};
    FakePresence presence;
    std::shared_ptr<RecordingWindows> windows = std::make_shared<RecordingWindows>();
    std::shared_ptr<FakeBuildService> build = std::make_shared<FakeBuildService>();
    std::shared_ptr<FakeExecutionDriver> driver = std::make_shared<FakeExecutionDriver>();
    std::shared_ptr<FakeUserNotifications> notifications
            = std::make_shared<FakeUserNotifications>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();

    // Raised by the beep and activateApplication callbacks that environment() installs.
    int beeps = 0;
    int activations = 0;
    QStringList revealed;
    struct Launch
    {
        QString program;
        QStringList arguments;
        QProcessEnvironment environment;
    };
    QList<Launch> launches;
    // What launchDetached reports, after it has recorded the launch either way.
    bool launchSucceeds = true;
    // Returned to every trust alert, which also counts into trustQuestions.
    ModalAlertResponse trustAnswer{ModalAlertResponse::firstButton, false};
    int trustQuestions = 0;
    QStringList systemLog;
    // The sink that was active before the fixture, saved by the constructor and put back by the
    // destructor.
    SystemLog::Sink previousSink;

    std::unique_ptr<AppCoordinator> coordinator;

    AppShellFixture()
    {
        previousSink = SystemLog::setSink([this](const QString &line) { systemLog.append(line); });
    }
    ~AppShellFixture()
    {
        // The coordinator goes first, so whatever it logs while being destroyed still reaches
        // systemLog, and no callback capturing this outlives the fixture's use.
        coordinator.reset();
        SystemLog::setSink(previousSink);
    }

    QString applicationFolder() const { return folder.filePath(QStringLiteral("Quillstem")); }
    AppPaths paths() const { return AppPaths(applicationFolder()); }
    QString socketPath() const { return folder.filePath(QStringLiteral("q.sock")); }

    // Builds a new environment on each call. Its callbacks capture this, so the fixture must
    // outlive any coordinator made from it.
    AppEnvironment environment()
    {
        AppEnvironment environment;
        environment.paths = paths();
        environment.systemPaths = SystemPaths(folder.filePath(QStringLiteral("root")));
        environment.bundle
                = MainBundle(folder.filePath(QStringLiteral("Quillstem.app")),
                             folder.filePath(QStringLiteral("Quillstem.app/Contents/Resources")),
                             MainBundle::builtInInfoDictionary());
        environment.processEnvironment = QProcessEnvironment::systemEnvironment();
        // Points the coordinator at a socket inside the temporary folder rather than the process's
        // usual one.
        environment.processEnvironment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"),
                                              socketPath());
        environment.defaults = &defaults;
        environment.showsStatusItem = false;
        environment.windows = windows->table();
        environment.trustAlertPresenter = [this](const ModalAlert &) {
            ++trustQuestions;
            return trustAnswer;
        };
        environment.shortcutListener = std::make_shared<InertKeyboardShortcutListener>();
        environment.workspace = workspace;
        environment.buildService = build;
        // The registry holds only the fake driver, so every run goes through it.
        environment.driverRegistry = std::make_shared<ExecutionDriverRegistry>(
                QList<std::shared_ptr<ExecutionDriver>>{driver});
        environment.notificationService = notifications;
        environment.beep = [this] {
            ++beeps;
        };
        environment.activateApplication = [this] {
            ++activations;
        };
        environment.revealInFileManager = [this](const QString &path) {
            revealed.append(path);
        };
        environment.launchDetached = [this](const QString &program,
                                            const QStringList &arguments,
                                            const QProcessEnvironment &processEnvironment) {
            launches.append({program, arguments, processEnvironment});
            return launchSucceeds;
        };
        return environment;
    }

    // Replaces any coordinator made before, destroying the old one.
    AppCoordinator *make()
    {
        coordinator = std::make_unique<AppCoordinator>(
                &preferences, presence.controller(), environment());
        return coordinator.get();
    }

    AppCoordinator *started(bool showOnboardingIfNeeded = true)
    {
        start(make(), showOnboardingIfNeeded);
        return coordinator.get();
    }

    // Starts it and waits until its configuration store has read its file on a worker: what
    // start() decides from the configurations follows that.
    static void start(AppCoordinator *coordinator, bool showOnboardingIfNeeded)
    {
        coordinator->start(showOnboardingIfNeeded);
        // Being a QVERIFY in a void function, a timeout records the failure and returns early.
        QVERIFY(QuillstemTest::waitUntil(
                [coordinator] { return coordinator->configurationStore()->isLoaded(); }));
    }
};
