/*
 * Provides a launch session for run-driver tests that answers as the test says and counts what the
 * driver asks of it. Before a run the test sets confirmation, and waitForExpectedOutput records
 * the expected text and timeout and returns that confirmation. The stop calls are counted, and
 * stop also marks the session ended.
 */
#pragma once

#include "Execution/LaunchConfirmingExecutionSession.h"
#include "support/FakeProcessRunner.h"

#include <QHash>
#include <QList>

// A launch session that confirms (or not) as the test says and counts what is asked of it.
class FakeLaunchSession final : public LaunchConfirmingExecutionSession
{
public:
    std::optional<qint32> processIdentifier() const override { return m_pid; }
    void requestStop() override { ++stopRequests; }
    QCoro::Task<> stop() override
    {
        ++stops;
        ended = true;
        co_return;
    }
    QCoro::Task<> forceStop() override { co_return; }
    QCoro::Task<ExecutionTermination> waitForExit() override { co_return ExecutionTermination{}; }
    bool hasEnded() const override { return ended; }
    QCoro::Task<std::expected<void, ExecutionError>> waitForExpectedOutput(
            QString expectedOutput, std::chrono::milliseconds timeout, std::stop_token) override
    {
        expected = expectedOutput;
        this->timeout = timeout;
        co_return confirmation;
    }
    void recordLaunchedProcessIdentifier(const QString &bundleIdentifier) override
    {
        recordedFor = bundleIdentifier;
        // The process identifier stays empty until the driver records the launch, so seeing 4242
        // proves recordLaunchedProcessIdentifier ran.
        m_pid = 4242;
    }

    // Default-constructed as success, so confirmation passes unless a test stores an unexpected
    // value.
    std::expected<void, ExecutionError> confirmation;
    QString expected;
    std::chrono::milliseconds timeout{0};
    QString recordedFor;
    int stopRequests = 0;
    int stops = 0;
    bool ended = false;

private:
    std::optional<qint32> m_pid;
};
