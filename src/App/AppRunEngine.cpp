/*
 * Builds the run engine from the application's environment: first the operation store over the
 * environment's paths, then a RunCoordinator whose services are gathered one by one. Each service
 * the environment hands in is used as it is, and each one it leaves empty is made here. The store
 * comes first because the coordinator's services hold only a raw pointer to it. It is also
 * declared first in the header, so the coordinator is destroyed before it and never holds a
 * pointer to a store already gone.
 */
#include "AppRunEngine.h"

#include "App/AppEnvironment.h"
#include "Execution/ApplicationRunDriver.h"
#include "Execution/ExecutionDriverRegistry.h"
#include "Process/ProcessRunner.h"
#include "Services/BuildService.h"
#include "Services/RunCoordinator.h"
#include "Services/RunnerOperationStore.h"
#include "Services/SchemeSettingsReader.h"
#include "Services/UserNotificationService.h"

AppRunEngine::AppRunEngine(const AppEnvironment &environment,
                           RunLogStore *logStore,
                           std::function<bool()> failureNotificationsEnabled)
    : m_operationStore(std::make_unique<RunnerOperationStore>(environment.paths))
{
    RunCoordinator::Services services;
    services.logStore = logStore;
    services.operationStore = m_operationStore.get();
    // A build service in the environment wins; otherwise a new BuildService over the same paths is
    // made.
    services.buildService = environment.buildService
            ? environment.buildService
            : std::make_shared<BuildService>(environment.paths);
    // The reader is captured by value, so every call goes through that one copy; the lambda only
    // forwards its three arguments.
    services.launchSettingsReader = [reader = SchemeSettingsReader()](const QString &containerPath,
                                                                      ProjectContainerKind kind,
                                                                      const QString &scheme) {
        return reader.launchSettings(containerPath, kind, scheme);
    };
    // A registry handed in replaces the whole driver setup below; none handed in gives a registry
    // of exactly one ApplicationRunDriver in run mode.
    if (environment.driverRegistry) {
        services.driverRegistry = environment.driverRegistry;
    } else {
        ApplicationRunDriver::Collaborators collaborators;
        // The driver gets its own ProcessRunner, not one shared with other services.
        collaborators.pendingRunner = std::make_shared<ProcessRunner>();
        collaborators.workspace = environment.workspace.get();
        collaborators.commandFactory = ExecutionCommandFactory(environment.systemPaths);
        const QList<std::shared_ptr<ExecutionDriver>> drivers{
                std::make_shared<ApplicationRunDriver>(std::move(collaborators),
                                                       ExecutionMode::run)};
        services.driverRegistry = std::make_shared<ExecutionDriverRegistry>(drivers);
    }
    services.notificationService = environment.notificationService
            ? environment.notificationService
            : std::make_shared<UserNotificationService>();
    services.failureNotificationsEnabled = std::move(failureNotificationsEnabled);
    // Made last, once every field of the services is set.
    m_runCoordinator = std::make_unique<RunCoordinator>(std::move(services));
}

AppRunEngine::~AppRunEngine() = default;
