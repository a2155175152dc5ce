#pragma once

#include "Execution/KeptOutput.h"
#include "ProcessRunner.h"

#include <QObject>
#include <QPointer>
#include <QStringDecoder>

#include <coroutine>
#include <optional>

class QProcess;

// One child process and the one run that awaits it; used by ProcessRunner only. Everything here
// happens on the thread that created it, so it needs no lock: cancel() from another thread is
// posted to that thread by the runner.
class ProcessExecution final : public QObject
{
public:
    using Result = ProcessRunning::Result;

    ProcessExecution(Command command,
                     ProcessRunning::OutputHandler onOutput,
                     ProcessRunning::LaunchHandler onLaunch,
                     ProcessRunner::Sleep sleep,
                     ProcessRunner::OutputLimits limits);
    ~ProcessExecution() override;

    // Starts the child; co_await the returned value for the result, delivered exactly once.
    struct Awaiter
    {
        ProcessExecution *execution;
        bool await_ready() const noexcept { return execution->m_result.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept
        {
            execution->m_waiter = waiter;
        }
        Result await_resume() { return std::move(*execution->m_result); }
    };
    Awaiter start();

    // Interrupts the child now and terminates it a second later if it still runs. A child that is
    // still starting is interrupted as soon as it runs; one not yet started never starts.
    void cancel();

private:
    // A UTF-8 decoder that keeps a character split between two reads for the next one, and can
    // tell whether the stream ended in the middle of one.
    class StreamDecoder : public QStringDecoder
    {
    public:
        StreamDecoder()
            : QStringDecoder(QStringDecoder::Utf8)
        { }
        bool hasPendingBytes() const { return state.remainingChars > 0; }
    };

    struct Stream
    {
        CommandOutputStream name;
        // A collected run's whole output.
        QByteArray data;
        // What a streamed run keeps.
        KeptOutput kept;
        StreamDecoder decoder;
        qint64 totalBytes = 0;
    };

    void launch();
    void started();
    void readAvailable(Stream &stream);
    void appendOutput(Stream &stream, const QByteArray &chunk);
    void finish(int terminationStatus);
    void fail(CommandRunnerError error);
    void deliver(Result result);
    void interrupt();
    void signalChild(int signal);
    QString decodedResultText(const Stream &stream) const;

    static QCoro::Task<> terminateIfStillRunning(QPointer<ProcessExecution> execution,
                                                 ProcessRunner::Sleep sleep);

    Command m_command;
    ProcessRunning::OutputHandler m_onOutput;
    ProcessRunning::LaunchHandler m_onLaunch;
    ProcessRunner::Sleep m_sleep;
    ProcessRunner::OutputLimits m_limits;
    QProcess *m_process = nullptr;
    Stream m_standardOutput{CommandOutputStream::standardOutput,
                            {},
                            KeptOutput(m_limits.streamedHead, m_limits.streamedTail)};
    Stream m_standardError{CommandOutputStream::standardError,
                           {},
                           KeptOutput(m_limits.streamedHead, m_limits.streamedTail)};
    std::optional<Result> m_result;
    std::coroutine_handle<> m_waiter;
    bool m_isFinished = false;
    bool m_isCancelled = false;
    bool m_didReportLaunch = false;
    bool m_outputOverflowed = false;
};
