#pragma once

#include "ProcessEngine.h"
#include "ProcessRunning.h"

#include <QtGlobal>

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

// ProcessRunning on the process engine: collects the output of each run for its result. Runs of
// one runner are independent of each other; each is stopped through its own stop token. Runs,
// their callbacks and their children belong to the thread that called run(), the main thread of
// the application; a stop may be requested from any thread.
class ProcessRunner final : public ProcessRunning
{
public:
    using Sleep = ProcessEngine::Sleep;
    using OutputLimits = ProcessOutputLimits;

    explicit ProcessRunner(Sleep sleep = {}, OutputLimits limits = {});

    QCoro::Task<Result> run(Command command,
                            OutputHandler onOutput = {},
                            LaunchHandler onLaunch = {},
                            std::stop_token stopToken = {}) override;

private:
    Sleep m_sleep;
    OutputLimits m_limits;
};
