/*
 * Builds a command server for the socket and a command service wired to the application's stores,
 * each on demand, and routes every server request through the static handle() to the service.
 * commandServer() and commandService() each create their object on the first call and keep it.
 * start() and listenAgainWhenOrphaned() store the latest listening failure in m_failure, which
 * failure() returns. The server's handler holds the channel through a QPointer, so a request that
 * arrives after the channel is destroyed gets an "app_unavailable" answer instead of reaching the
 * service.
 */
#include "AppCommandChannel.h"

#include "Commands/QuillstemCommandFailure.h"
#include "Commands/QuillstemCommandServer.h"
#include "Commands/QuillstemCommandService.h"
#include "Commands/QuillstemSocketPaths.h"
#include "Platform/SystemLog.h"
#include "Services/QuillstemPreferences.h"
#include "Services/SimulatorService.h"

// Only copies what the environment and sources hold; neither the server nor the service exists
// until something asks for it.
AppCommandChannel::AppCommandChannel(const AppEnvironment &environment,
                                     Sources sources,
                                     QObject *parent)
    : QObject(parent)
    , m_paths(environment.paths)
    , m_systemPaths(environment.systemPaths)
    , m_bundle(environment.bundle)
    , m_processEnvironment(environment.processEnvironment)
    , m_sources(std::move(sources))
{ }

AppCommandChannel::~AppCommandChannel() = default;

QuillstemCommandService *AppCommandChannel::commandService()
{
    if (!m_commandService) {
        QuillstemCommandService::Services services;
        services.configurationStore = m_sources.configurationStore;
        // runCoordinator and operationStore are functions, called here, so the first service
        // creation also builds whatever those sources create lazily.
        services.runCoordinator = m_sources.runCoordinator();
        services.logStore = m_sources.logStore;
        services.operationStore = m_sources.operationStore();
        services.xcodeDiscovery = XcodeDiscoveryService(m_systemPaths);
        services.simulatorService = m_sources.simulatorService;
        // Both the preferences and the channel are held weakly: once either is destroyed the test
        // answers false, so command-line control is refused rather than read from a deleted
        // object.
        services.allowsCommandLineControl
                = [preferences = QPointer<QuillstemPreferences>(m_sources.preferences),
                   self = QPointer<AppCommandChannel>(this)] {
                      return self && preferences && preferences->allowsCommandLineControl();
                  };
        // The bundle, and below it the process environment, are captured by value when the service
        // is built; every call answers those copies.
        services.mainBundle = [bundle = m_bundle] {
            return bundle;
        };
        services.appPaths = m_paths;
        services.environment = [environment = m_processEnvironment] {
            return environment;
        };
        services.systemPaths = m_systemPaths;
        m_commandService = std::make_unique<QuillstemCommandService>(std::move(services));
    }
    return m_commandService.get();
}

QuillstemCommandServer *AppCommandChannel::commandServer()
{
    if (!m_commandServer) {
        // The path comes from the app paths and the process environment and is fixed for the
        // server's whole life.
        const QString socketPath = QuillstemSocketPaths::socketPath(m_paths, m_processEnvironment);
        m_commandServer = std::make_unique<QuillstemCommandServer>(
                socketPath,
                [self = QPointer<AppCommandChannel>(this)](QuillstemCommandRequest request,
                                                           std::stop_token callerLeft) {
                    return handle(self, std::move(request), std::move(callerLeft));
                });
    }
    return m_commandServer.get();
}

void AppCommandChannel::start()
{
    // A failed start only records and logs its reason; the application goes on without the socket.
    const auto started = commandServer()->start();
    if (!started) {
        m_failure = started.error().description();
        SystemLog::write(QStringLiteral("Quillstem command server unavailable: ") + *m_failure);
    }
}

bool AppCommandChannel::listenAgainWhenOrphaned()
{
    QuillstemCommandServer *server = commandServer();
    // A server that already listens is only asked to listen anew when orphaned; one that never
    // listened tries a full start again.
    const auto listening
            = server->isListening() ? server->listenAgainWhenOrphaned() : server->start();
    if (listening) {
        m_failure.reset();
        return true;
    }
    // Tried again at every check while the cause stays: said once per cause.
    const QString reason = listening.error().description();
    // Comparing the optional with the reason is true when there was no failure or a different one.
    // For example, two checks failing for the same reason log once; a success in between resets
    // m_failure, so the same reason afterwards logs again.
    if (m_failure != reason)
        SystemLog::write(QStringLiteral("Quillstem command server unavailable: ") + reason);
    m_failure = reason;
    return false;
}

QCoro::Task<QuillstemCommandResponse> AppCommandChannel::handle(QPointer<AppCommandChannel> channel,
                                                                QuillstemCommandRequest request,
                                                                std::stop_token callerLeft)
{
    // The channel is gone, so there is no service to ask; the answer still carries the request's
    // id and invocation id so the client can match it.
    if (!channel) {
        co_return QuillstemCommandResponse::failure(
                request.id,
                request.invocationID,
                QuillstemCommandFailure{QStringLiteral("app_unavailable"),
                                        QStringLiteral("Quillstem is shutting down."),
                                        {},
                                        std::nullopt});
    }
    // The service is built by the first request that reaches it.
    QuillstemCommandService *service = channel->commandService();
    // Suspends the handler until the service answers.
    co_return co_await service->handle(std::move(request), std::move(callerLeft));
}
