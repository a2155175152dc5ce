#pragma once

#include "ExecutionClock.h"
#include "ExecutionEndLatch.h"
#include "KeptOutput.h"
#include "LaunchConfirmingExecutionSession.h"
#include "Platform/SharedHandle.h"
#include "Services/Command.h"
#include "Services/ProcessRunning.h"

#include <QPointer>
#include <QStringDecoder>

#include <expected>
#include <memory>
#include <optional>
#include <stop_token>

class QProcess;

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
    // Keeps a character split between two chunks for the next one, and tells whether the
    // stream ended inside one.
    class ChunkDecoder : public QStringDecoder
    {
    public:
        ChunkDecoder()
            : QStringDecoder(QStringDecoder::Utf8)
        { }
        bool hasPendingBytes() const { return state.remainingChars > 0; }
    };

    struct Stream
    {
        CommandOutputStream name;
        KeptOutput kept;
        ChunkDecoder decoder;
    };

    bool isChildRunning() const;
    void signalChild(int signal) const;
    void appendChunk(Stream &stream, const QByteArray &bytes, bool isLast);
    void end(int terminationStatus);

    static QCoro::Task<> terminateAfterInterrupt(QPointer<StreamingProcessSession> session,
                                                 ExecutionClock clock);

    Command m_command;
    OutputHandler m_onOutput;
    ExecutionClock m_clock;
    std::optional<qint32> m_processIdentifier;
    QProcess *m_process = nullptr;
    Stream m_standardOutput{CommandOutputStream::standardOutput, KeptOutput()};
    Stream m_standardError{CommandOutputStream::standardError, KeptOutput()};
    ExecutionEndLatch m_end;
};
