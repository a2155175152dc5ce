#pragma once

#include "ExecutionClock.h"
#include "ExecutionEndLatch.h"
#include "LaunchConfirmingExecutionSession.h"
#include "Platform/SharedHandle.h"
#include "Process/Command.h"
#include "Process/KeptOutput.h"
#include "Process/ProcessRunning.h"

#include <QPointer>

#include <expected>
#include <memory>
#include <optional>
#include <stop_token>

class ProcessEnd;
class ProcessEngine;

// The session of a launch command that stays attached to the launched application ("simctl
// launch --console", "devicectl device process launch --console"): the command runs as a child
// whose output is streamed chunk by chunk, kept, searched for the launch confirmation, and whose
// end is the application's end.
class StreamingProcessSession final : public LaunchConfirmingExecutionSession
{
public:
    using OutputHandler = ProcessRunning::OutputHandler;
    using StartResult = std::expected<SharedHandle<StreamingProcessSession>, ExecutionError>;

    StreamingProcessSession(Command command,
                            OutputHandler onOutput,
                            ExecutionClock clock = ExecutionClock::system());
    // A child still running is left running: it is handed to the application object, which
    // drains its output until it ends.
    ~StreamingProcessSession() override;

    // Starts the command, gives it 0.35 s to fail early and returns the session: a child that
    // ended by then with a status other than 0 fails with nonZeroExit and all it printed; one that
    // ended with 0 gives an ended session. A stop during the wait stops the child and cancels.
    static QCoro::Task<StartResult> start(Command command,
                                          OutputHandler onOutput,
                                          ExecutionClock clock = ExecutionClock::system(),
                                          std::stop_token stopToken = {});

    // Launches the child; called once. Fails with unableToLaunch.
    QCoro::Task<std::expected<void, ExecutionError>> launch();

    const Command &command() const { return m_command; }
    // Standard output followed by standard error, as kept so far.
    QString currentOutput() const;

    // ExecutionSession
    std::optional<qint32> processIdentifier() const override { return m_processIdentifier; }
    // SIGINT to a running child, SIGTERM one second later if it still runs.
    void requestStop() override;
    QCoro::Task<> stop() override;
    // SIGTERM to a running child; does not wait.
    QCoro::Task<> forceStop() override;
    QCoro::Task<ExecutionTermination> waitForExit() override;
    bool hasEnded() const override { return m_end.hasEnded(); }

    // LaunchConfirmingExecutionSession: looks every 0.05 s.
    QCoro::Task<std::expected<void, ExecutionError>> waitForExpectedOutput(
            QString expectedOutput,
            std::chrono::milliseconds timeout,
            std::stop_token stopToken = {}) override;
    void recordLaunchedProcessIdentifier(const QString &bundleIdentifier) override;

    // The launch tool's announcement "<bundle identifier>: <pid>" in `output`, first match.
    static std::optional<qint32> launchedProcessIdentifier(const QString &output,
                                                           const QString &bundleIdentifier);

private:
    void keep(CommandOutputStream stream, const QByteArray &bytes, const QString &text);
    void end(const ProcessEnd &end);

    Command m_command;
    OutputHandler m_onOutput;
    ExecutionClock m_clock;
    std::optional<qint32> m_processIdentifier;
    // A child of this object: released in the destructor when its child still runs.
    QPointer<ProcessEngine> m_engine;
    KeptOutput m_standardOutput;
    KeptOutput m_standardError;
    ExecutionEndLatch m_end;
};
