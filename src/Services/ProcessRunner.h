#pragma once

#include "ProcessRunning.h"

#include <QtGlobal>

#include <chrono>
#include <memory>
#include <mutex>

class ProcessExecution;

// How much output a run keeps for its result.
struct ProcessOutputLimits
{
    // Output that is also streamed to a callback (a build) is kept in the result only as its
    // first and its newest bytes, per stream, in whole lines (KeptOutput).
    qint64 streamedTail = qint64(1) << 20;
    // A query keeps its whole output for parsing, up to this many bytes per stream; past it the
    // child is stopped and the run fails with outputTooLarge.
    qint64 collected = qint64(64) << 20;
    qint64 streamedHead = qint64(64) << 10;
};

// ProcessRunning on QProcess. A runner is shared by everything that holds its owning service;
// a second run on the same runner neither waits for nor stops the first, but only the newest can
// be reached by cancel(). Runs, their callbacks and their children belong to the thread that
// called run(), which must have an event loop; cancel() and stop requests may come from any
// thread.
class ProcessRunner final : public ProcessRunning
{
public:
    // The one fixed wait of a run: the second between the interrupt and the termination.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    using OutputLimits = ProcessOutputLimits;

    explicit ProcessRunner(Sleep sleep = {}, OutputLimits limits = {});
    ~ProcessRunner() override;

    ProcessRunner(const ProcessRunner &) = delete;
    ProcessRunner &operator=(const ProcessRunner &) = delete;

    QCoro::Task<Result> run(Command command,
                            OutputHandler onOutput = {},
                            LaunchHandler onLaunch = {},
                            std::stop_token stopToken = {}) override;
    void cancel() override;

private:
    // Kept apart from the runner so that a run in flight outlives a runner dropped under it.
    struct Shared
    {
        std::mutex lock; // guards activeExecution and nothing else
        std::shared_ptr<ProcessExecution> activeExecution;
    };

    static void clearActiveExecution(Shared &shared, const ProcessExecution *execution);

    std::shared_ptr<Shared> m_shared;
    Sleep m_sleep;
    OutputLimits m_limits;
};
