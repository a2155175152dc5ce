#pragma once

#include "Execution/ExecutionMode.h"
#include "Execution/ExecutionPhase.h"
#include "Execution/ExecutionSession.h"
#include "Models/LaunchSettings.h"
#include "Models/ProjectContainerKind.h"
#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperation.h"
#include "Process/ProcessRunning.h"
#include "Services/AppEndText.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class BuildServicing;
class ExecutionDriverRegistry;
class RunOperationRecorder;
class RunWorkflowHost;
struct ExecutionError;

// The operation in flight: its steps up to a launched application (preparation, build, then
// install and launch through the execution driver of the mode), each stage recorded as it begins
// and ends, then the application until it exits; and the handles a stop reaches (the steps'
// stop token, the launched application's session). What it learns it reports to its host, which
// publishes it and ends the operation. Main thread only.
class RunWorkflow : public QObject
{
    Q_OBJECT

public:
    // The scheme's launch arguments and environment; empty when the scheme cannot be read.
    using LaunchSettingsReader = std::function<LaunchSettings(
            const QString &containerPath, ProjectContainerKind kind, const QString &scheme)>;

    struct Services
    {
        std::shared_ptr<BuildServicing> buildService;
        // Default: the scheme file next to the container (SchemeSettingsReader).
        LaunchSettingsReader launchSettingsReader;
        std::shared_ptr<ExecutionDriverRegistry> driverRegistry;
    };

    // The host and the recorder must outlive the workflow.
    RunWorkflow(Services services, RunWorkflowHost *host, RunOperationRecorder *recorder);

    bool hasServices() const { return m_buildService && m_driverRegistry; }

    // Walks a committed operation through its steps, beginning from the event loop; ends quietly
    // once the workflow is gone or the operation is no longer current.
    void start(const QUuid &operationID,
               const RunnerConfiguration &configuration,
               RunnerWorkflowKind kind,
               ExecutionMode mode);
    // The steps are still under way (not yet handed over to a launched application).
    bool hasStepsInFlight() const { return m_steps.has_value(); }
    // The launched application's session, once handed over.
    std::shared_ptr<ExecutionSession> session() const { return m_session; }
    // Cancels the step in flight: the build or the driver's step ends as cancelled.
    void cancelSteps();
    // Completes the operation as stopped once the session has stopped, if it is still stopping.
    void stopSession(std::shared_ptr<ExecutionSession> session, std::optional<QUuid> token);
    // Lets go of the current operation's steps, session and exit watch.
    void release();
    // Ends a session forcibly without waiting for it; for a force stop, which completes at once.
    static void forceStopInBackground(std::shared_ptr<ExecutionSession> session);

    // The launch environment without names no child can be given: empty, or holding "=" or NUL.
    static QMap<QString, QString> launchEnvironment(const LaunchSettings &inherited,
                                                    const QMap<QString, QString> &overrides);

private:
    using OutputHandler = ProcessRunning::OutputHandler;

    static QCoro::Task<> run(QPointer<RunWorkflow> self,
                             QUuid operationID,
                             RunnerConfiguration configuration,
                             RunnerWorkflowKind kind,
                             ExecutionMode mode,
                             std::stop_token stopToken,
                             OutputHandler onOutput);
    static QCoro::Task<> watch(QPointer<RunWorkflow> self,
                               std::shared_ptr<ExecutionSession> session,
                               QUuid token,
                               RunnerConfiguration configuration,
                               std::stop_token cancelled);
    static QCoro::Task<> followUpStop(QPointer<RunWorkflow> self,
                                      std::shared_ptr<ExecutionSession> session,
                                      std::optional<QUuid> token);
    static QCoro::Task<> forceStop(std::shared_ptr<ExecutionSession> session);

    void beginExecutionPhase(ExecutionPhase phase, const QUuid &token);
    void handOver(std::shared_ptr<ExecutionSession> session,
                  const QUuid &token,
                  const RunnerConfiguration &configuration,
                  const QString &bundleIdentifier);
    void handleExit(const ExecutionTermination &termination,
                    const QUuid &token,
                    const RunnerConfiguration &configuration);
    // The run log from the app's launch on.
    QStringView launchLog() const;
    // A launch that failed because the app it had launched already ended.
    std::optional<AppEndText> earlyAppEnd(const ExecutionError &error) const;

    std::shared_ptr<BuildServicing> m_buildService;
    LaunchSettingsReader m_launchSettingsReader;
    std::shared_ptr<ExecutionDriverRegistry> m_driverRegistry;
    RunWorkflowHost *m_host = nullptr;
    RunOperationRecorder *m_recorder = nullptr;

    // The steps and the exit watch of the current operation, cancelled through these.
    std::optional<std::stop_source> m_steps;
    std::optional<std::stop_source> m_watch;
    std::shared_ptr<ExecutionSession> m_session;
    // The app of the current run, once built, and where its launch starts in the log.
    std::optional<AppEndText::App> m_app;
    qsizetype m_launchLogStart = 0;
};
