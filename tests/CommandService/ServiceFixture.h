/*
 * Builds a command service over real configuration, log and operation stores under a temporary
 * folder, plus a real RunCoordinator, so tests can send requests and then inspect the stores. The
 * constructor first assembles the coordinator's services, either fakes or a real build service and
 * ApplicationRunDriver, and then calls makeService. makeService can be called again to rebuild the
 * service over another store or other system paths. The callbacks handed to the service read
 * allowsControl, environment and bundle each time they run, so a test may change these fields
 * after construction. send drives the service's coroutine to its end and turns a missing answer
 * into a failure.
 */
#pragma once

#include "Commands/QuillstemCommandService.h"
#include "Execution/ApplicationRunDriver.h"
#include "Execution/ExecutionDriverRegistry.h"
#include "Platform/LinuxWorkspace.h"
#include "RunCoordinator/ExecutionFakes.h"
#include "Services/BuildService.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "Services/SchemeSettingsReader.h"
#include "support/CoroutineTest.h"
#include "support/StandinRoot.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

// A command service over real stores in a temporary application folder and a real run
// coordinator. Its build and launch are fakes the test steers, or with Engine::standin the real
// build service and run driver over the stand-in toolchain. Xcode questions go to the stand-in
// of `root` when one is given, else to an empty system root.
struct ServiceFixture
{
    enum class Engine { fakes, standin };

    // Declared first because members are built in declaration order: paths and every store below
    // take their locations from this folder, and it is destroyed only after all of them.
    QTemporaryDir folder;
    AppPaths paths{folder.filePath(QStringLiteral("Quillstem"))};
    // Read by the configuration store's writer on every write; setting it makes each later write
    // fail with a disk-full WriteError without touching the disk.
    bool writesFail = false;
    ConfigurationStore configurationStore{
            paths,
            nullptr,
            [this](const QByteArray &data,
                   const QString &path) -> std::expected<void, PrivateFiles::WriteError> {
                if (writesFail)
                    return std::unexpected(PrivateFiles::WriteError{
                            path, QStringLiteral("No space left on device")});
                return PrivateFiles::writeFile(path, data);
            }};
    RunLogStore logStore{paths};
    RunnerOperationStore operationStore{paths};
    std::shared_ptr<FakeBuildService> build = std::make_shared<FakeBuildService>();
    std::shared_ptr<FakeExecutionDriver> driver = std::make_shared<FakeExecutionDriver>();
    // Opens the Mac applications of real runs; outlives the coordinator.
    std::unique_ptr<LinuxWorkspace> workspace;
    // Declared after workspace, so it is destroyed before it; this reverse destruction order is
    // what keeps the workspace alive for the coordinator's whole life.
    std::unique_ptr<RunCoordinator> runCoordinator;
    bool allowsControl = true;
    // Counts the calls to the allowsCommandLineControl callback, so a test can check how often a
    // request consulted it.
    int controlChecks = 0;
    QProcessEnvironment environment;
    // Empty means the service sees MainBundle::current().
    std::optional<MainBundle> bundle;
    // Declared last, so it is destroyed first, before the coordinator and stores it points to.
    std::unique_ptr<QuillstemCommandService> service;

    explicit ServiceFixture(const StandinRoot *root = nullptr, Engine kind = Engine::fakes)
    {
        RunCoordinator::Services engine;
        engine.logStore = &logStore;
        engine.operationStore = &operationStore;
        // The real engine is used only when both the kind and a root are given; Engine::standin
        // with a null root still gets the fakes.
        if (kind == Engine::standin && root) {
            workspace = std::make_unique<LinuxWorkspace>();
            ApplicationRunDriver::Collaborators collaborators;
            collaborators.workspace = workspace.get();
            collaborators.commandFactory = ExecutionCommandFactory(root->systemPaths());
            engine.buildService = std::make_shared<BuildService>(paths);
            engine.launchSettingsReader = [](const QString &path,
                                             ProjectContainerKind containerKind,
                                             const QString &scheme) {
                return SchemeSettingsReader().launchSettings(path, containerKind, scheme);
            };
            engine.driverRegistry = std::make_shared<ExecutionDriverRegistry>(
                    QList<std::shared_ptr<ExecutionDriver>>{
                            std::make_shared<ApplicationRunDriver>(std::move(collaborators))});
        } else {
            engine.buildService = build;
            engine.launchSettingsReader
                    = [](const QString &, ProjectContainerKind, const QString &) {
                          return LaunchSettings{};
                      };
            engine.driverRegistry = std::make_shared<ExecutionDriverRegistry>(
                    QList<std::shared_ptr<ExecutionDriver>>{driver});
        }
        engine.notificationService = std::make_shared<FakeUserNotifications>();
        // Returning false keeps runs from posting failure notifications to the fake notification
        // service.
        engine.failureNotificationsEnabled = [] {
            return false;
        };
        runCoordinator = std::make_unique<RunCoordinator>(std::move(engine));
        // Without a root, system paths point at a "root" path inside the temporary folder, which
        // this code never creates.
        makeService(root ? root->systemPaths()
                         : SystemPaths(folder.filePath(QStringLiteral("root"))));
    }

    // Over another configuration store when one is given.
    void makeService(const SystemPaths &systemPaths, ConfigurationStore *store = nullptr)
    {
        QuillstemCommandService::Services services;
        // Another store, such as one still loading on a worker, takes the place of the fixture's;
        // save() still writes to the fixture's own configurationStore.
        services.configurationStore = store ? store : &configurationStore;
        services.runCoordinator = runCoordinator.get();
        services.logStore = &logStore;
        services.operationStore = &operationStore;
        services.xcodeDiscovery = XcodeDiscoveryService(systemPaths, std::nullopt);
        services.allowsCommandLineControl = [this] {
            ++controlChecks;
            return allowsControl;
        };
        services.mainBundle = [this] {
            // Evaluated on each call, so a bundle set after makeService still counts.
            return bundle.value_or(MainBundle::current());
        };
        services.appPaths = paths;
        services.environment = [this] {
            return environment;
        };
        services.systemPaths = systemPaths;
        // Assigning a new service destroys the previous one.
        service = std::make_unique<QuillstemCommandService>(std::move(services));
    }

    static QuillstemCommandRequest request(QuillstemCommandName command)
    {
        return QuillstemCommandRequest::forCommand(command);
    }

    // The service's answer; a failure "test_timeout" when it did not come in time.
    QuillstemCommandResponse send(const QuillstemCommandRequest &request) const
    {
        std::optional<QuillstemCommandResponse> response
                = QuillstemTest::runTask(service->handle(request));
        if (!response)
            return QuillstemCommandResponse::failure(
                    request.id,
                    request.invocationID,
                    QuillstemCommandFailure{QStringLiteral("test_timeout"), {}, {}, {}});
        return *response;
    }
    QuillstemCommandResponse send(QuillstemCommandName command) const
    {
        return send(request(command));
    }

    // The wire form of a response, to look at its keys.
    static QJsonObject wire(const QuillstemCommandResponse &response)
    {
        // QJsonObject::keys() returns its keys sorted, which lets tests compare whole key lists.
        return QJsonDocument::fromJson(*response.encode()).object();
    }

    RunnerConfiguration save(RunnerConfiguration configuration, bool activate = false)
    {
        return configurationStore.save(configuration, activate);
    }
};

// "code: message" of a failed response, or "ok" for a success: one comparison per expectation.
inline QString outcome(const QuillstemCommandResponse &response)
{
    if (response.ok)
        return QStringLiteral("ok");
    // For example, a failure with code "unsupported_protocol" gives "unsupported_protocol: "
    // followed by its message; a failure that carries no error gives "no error".
    return response.error ? response.error->code + QStringLiteral(": ") + response.error->message
                          : QStringLiteral("no error");
}
