#pragma once

#include "ExecutionError.h"
#include "ExecutionSession.h"

#include <QString>

#include <chrono>
#include <expected>
#include <stop_token>

// A session whose output tells when the launch has happened and which process it started.
class LaunchConfirmingExecutionSession : public ExecutionSession
{
public:
    using ExecutionSession::ExecutionSession;

    // Returns once the session's output holds `expectedOutput` (never empty); fails when the
    // session ends first, when `timeout` passes, or with cancellation. It never stops the child.
    virtual QCoro::Task<std::expected<void, ExecutionError>> waitForExpectedOutput(
            QString expectedOutput,
            std::chrono::milliseconds timeout,
            std::stop_token stopToken = {})
            = 0;
    // Takes the process identifier from the output line that announces the launch, if any.
    virtual void recordLaunchedProcessIdentifier(const QString &bundleIdentifier) = 0;
};
