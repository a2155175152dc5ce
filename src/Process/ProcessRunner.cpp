#include "ProcessRunner.h"

#include "KeptOutput.h"
#include "Platform/UnfinishedTasks.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <coroutine>
#include <memory>

namespace {

// One run of the runner: the engine with its child, what is kept of the output, and the one
// coroutine that waits for the end.
class CollectedRun
{
public:
    CollectedRun(Command command,
                 ProcessRunning::OutputHandler onOutput,
                 ProcessRunning::LaunchHandler onLaunch,
                 ProcessEngine::Sleep sleep,
                 ProcessOutputLimits limits)
        : m_onOutput(std::move(onOutput))
        , m_onLaunch(std::move(onLaunch))
        , m_limits(limits)
        , m_standardOutput{{}, 0, KeptOutput(limits.streamedHead, limits.streamedTail)}
        , m_standardError{{}, 0, KeptOutput(limits.streamedHead, limits.streamedTail)}
        , m_engine(std::move(command),
                   ProcessEngine::Handlers{
                           [this] {
                               if (m_onLaunch)
                                   m_onLaunch();
                           },
                           [this](CommandOutputStream stream,
                                  const QByteArray &bytes,
                                  const QString &text) { append(stream, bytes, text); },
                           [this](const ProcessEnd &) { ended(); },
                   },
                   std::move(sleep))
    { }

    ProcessEngine &engine() { return m_engine; }

    // Resumes the waiter once the engine has ended.
    struct Awaiter
    {
        CollectedRun *run;
        bool await_ready() const noexcept { return run->m_engine.end().has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { run->m_waiter = waiter; }
        void await_resume() const noexcept { }
    };

    ProcessRunning::Result result(bool isCancelled) const
    {
        const Command &command = m_engine.command();
        const ProcessEnd &end = *m_engine.end();
        if (!end.hasStarted())
            return std::unexpected(CommandRunnerError::unableToLaunch(command, end.failure()));
        if (isCancelled)
            return std::unexpected(CommandRunnerError::cancelled(command));
        if (m_outputOverflowed)
            return std::unexpected(CommandRunnerError::outputTooLarge(command, m_limits.collected));
        return CommandResult{command,
                             end.terminationStatus(),
                             decodedResultText(m_standardOutput),
                             decodedResultText(m_standardError),
                             end.endingSignal()};
    }

private:
    struct Kept
    {
        // A collected run's whole output.
        QByteArray data;
        qint64 totalBytes = 0;
        // What a streamed run keeps.
        KeptOutput kept;
    };

    void append(CommandOutputStream stream, const QByteArray &chunk, const QString &text)
    {
        if (m_outputOverflowed)
            return;
        Kept &kept = stream == CommandOutputStream::standardOutput ? m_standardOutput
                                                                   : m_standardError;
        kept.totalBytes += chunk.size();

        if (m_onOutput) {
            kept.kept.append(chunk);
            if (!text.isEmpty())
                m_onOutput(stream, text);
            return;
        }

        if (kept.totalBytes > m_limits.collected) {
            // Nothing could parse this much; stop the child instead of holding it all.
            m_outputOverflowed = true;
            m_standardOutput.data.clear();
            m_standardError.data.clear();
            m_engine.interrupt();
            return;
        }
        kept.data.append(chunk);
    }

    void ended()
    {
        if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, {})) {
            // Resumed from the event loop, not from inside the process's own signal: the run
            // deletes the engine and its QProcess as soon as it resumes.
            QTimer::singleShot(0, &m_engine, [waiter] { waiter.resume(); });
        }
    }

    QString decodedResultText(const Kept &kept) const
    {
        return m_onOutput ? kept.kept.text() : QString::fromUtf8(kept.data);
    }

    ProcessRunning::OutputHandler m_onOutput;
    ProcessRunning::LaunchHandler m_onLaunch;
    ProcessOutputLimits m_limits;
    Kept m_standardOutput;
    Kept m_standardError;
    bool m_outputOverflowed = false;
    std::coroutine_handle<> m_waiter;
    // Last, so that it goes first: its child and its posted calls go with it.
    ProcessEngine m_engine;
};

} // namespace

ProcessRunner::ProcessRunner(Sleep sleep, OutputLimits limits)
    : m_sleep(std::move(sleep))
    , m_limits(limits)
{ }

QCoro::Task<ProcessRunning::Result> ProcessRunner::run(Command command,
                                                       OutputHandler onOutput,
                                                       LaunchHandler onLaunch,
                                                       std::stop_token stopToken)
{
    const UnfinishedTasks::Scope unfinished;
    if (stopToken.stop_requested())
        co_return std::unexpected(CommandRunnerError::cancelled(command));

    const auto run = std::make_unique<CollectedRun>(
            std::move(command), std::move(onOutput), std::move(onLaunch), m_sleep, m_limits);
    ProcessEngine *const engine = &run->engine();
    // The callback is unregistered before the engine goes away, and a call posted to the engine
    // is dropped with it.
    const std::stop_callback onStop(stopToken, [engine] {
        if (QThread::currentThread() == engine->thread())
            engine->interrupt();
        else
            QMetaObject::invokeMethod(
                    engine, [engine] { engine->interrupt(); }, Qt::QueuedConnection);
    });
    // A stop that came before the callback was in place: the child never starts.
    if (stopToken.stop_requested())
        co_return std::unexpected(CommandRunnerError::cancelled(engine->command()));
    engine->start();

    // Named: g++ 12 destroys a temporary awaiter of a co_await expression twice.
    CollectedRun::Awaiter ended{run.get()};
    co_await ended;
    co_return run->result(stopToken.stop_requested());
}
