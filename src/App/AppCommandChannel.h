#pragma once

#include "App/AppEnvironment.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class ConfigurationStore;
class QuillstemCommandServer;
class QuillstemCommandService;
class QuillstemPreferences;
class RunCoordinator;
class RunLogStore;
class RunnerOperationStore;
class SimulatorService;

// The command channel: the socket's requests reach the command service on the main thread.
// The server is made the first time something asks for it, the service by the first request
// that reaches it; both are kept. Main thread only.
class AppCommandChannel final : public QObject
{
    Q_OBJECT

public:
    // What the service works with; the stores and the preferences outlive the channel. The run
    // engine is made when the service is.
    struct Sources
    {
        ConfigurationStore *configurationStore = nullptr;
        RunLogStore *logStore = nullptr;
        QuillstemPreferences *preferences = nullptr;
        std::shared_ptr<SimulatorService> simulatorService;
        std::function<RunCoordinator *()> runCoordinator;
        std::function<RunnerOperationStore *()> operationStore;
    };

    AppCommandChannel(const AppEnvironment &environment,
                      Sources sources,
                      QObject *parent = nullptr);
    ~AppCommandChannel() override;

    QuillstemCommandService *commandService();
    QuillstemCommandServer *commandServer();

    // Opens the socket; when it cannot, the application goes on without it and the system log
    // says why.
    void start();
    // Why the socket is not served, when start() or a later listening anew failed.
    std::optional<QString> failure() const { return m_failure; }
    // Listens anew when the socket's file disappeared or was replaced, or when it never could
    // (what stood in the way may be gone); false when it had to and could not (the system log
    // says why, once per reason).
    bool listenAgainWhenOrphaned();

    // The server's handler: the command service's answer, or "app_unavailable" once the channel
    // is gone. `callerLeft` is stopped when the client closes before its answer.
    static QCoro::Task<QuillstemCommandResponse> handle(QPointer<AppCommandChannel> channel,
                                                        QuillstemCommandRequest request,
                                                        std::stop_token callerLeft = {});

private:
    AppPaths m_paths;
    SystemPaths m_systemPaths;
    MainBundle m_bundle;
    QProcessEnvironment m_processEnvironment;
    Sources m_sources;
    std::optional<QString> m_failure;

    std::unique_ptr<QuillstemCommandService> m_commandService;
    // Last: stopped and gone before anything its requests reach.
    std::unique_ptr<QuillstemCommandServer> m_commandServer;
};
