// The command channel: the socket's requests reach the command service on the main thread.

#include "AppCoordinator.h"
#include "Commands/QuillstemCommandFailure.h"
#include "Commands/QuillstemCommandService.h"
#include "Services/QuillstemPreferences.h"
#include "Services/SimulatorService.h"

// Builds the service on the first call and keeps it; asking for the run coordinator here makes the
// run engine as well.
QuillstemCommandService *AppCoordinator::commandService()
{
    if (!m_commandService) {
        QuillstemCommandService::Services services;
        services.configurationStore = m_configurationStore.get();
        services.runCoordinator = runCoordinator();
        services.logStore = m_logStore.get();
        services.operationStore = m_operationStore.get();
        services.xcodeDiscovery = XcodeDiscoveryService(m_environment.systemPaths);
        services.simulatorService = m_simulatorService;
        // The preference is read through the coordinator on each call, so the answer follows later
        // changes; it is false once the coordinator is gone.
        services.allowsCommandLineControl = [self = QPointer<AppCoordinator>(this)] {
            return self && self->preferences()->allowsCommandLineControl();
        };
        services.mainBundle = [bundle = m_environment.bundle] {
            return bundle;
        };
        services.appPaths = m_environment.paths;
        services.environment = [environment = m_environment.processEnvironment] {
            return environment;
        };
        services.systemPaths = m_environment.systemPaths;
        m_commandService = std::make_unique<QuillstemCommandService>(std::move(services));
    }
    return m_commandService.get();
}

QCoro::Task<QuillstemCommandResponse> AppCoordinator::handleCommandRequest(
        QPointer<AppCoordinator> coordinator, QuillstemCommandRequest request)
{
    // A request that arrives after the coordinator is destroyed gets "app_unavailable", still
    // carrying its id and invocation id.
    if (!coordinator) {
        co_return QuillstemCommandResponse::failure(
                request.id,
                request.invocationID,
                QuillstemCommandFailure{QStringLiteral("app_unavailable"),
                                        QStringLiteral("Quillstem is shutting down."),
                                        {},
                                        std::nullopt});
    }
    // The service is built by the first request that reaches it.
    QuillstemCommandService *service = coordinator->commandService();
    // The request is moved into the service, and the handler resumes with its answer; no stop
    // token is passed here.
    co_return co_await service->handle(std::move(request));
}
