#pragma once

#include "Execution/LaunchConfirmingExecutionSession.h"
#include "Services/ProcessRunning.h"

#include <QHash>
#include <QList>

// A runner whose commands answer as the test says, keyed by the tool's subcommand ("boot",
// "listapps", "install", …); anything not scripted succeeds silently.
class FakeProcessRunner final : public ProcessRunning
{
public:
    struct Reply
    {
        int status = 0;
        QString standardOutput;
        QString standardError;
    };

    QCoro::Task<Result> run(Command command,
                            OutputHandler onOutput,
                            LaunchHandler,
                            std::stop_token stopToken) override
    {
        commands.append(command);
        streamed.append(bool(onOutput));
        if (stopToken.stop_requested())
            co_return std::unexpected(CommandRunnerError::cancelled(command));
        const QString key = command.arguments.value(0) == QLatin1String("simctl")
                ? command.arguments.value(1)
                : command.arguments.value(2);
        if (onCommand)
            onCommand(key);
        const Reply reply = replies.value(key);
        if (onOutput && !reply.standardOutput.isEmpty())
            onOutput(CommandOutputStream::standardOutput, reply.standardOutput);
        if (onOutput && !reply.standardError.isEmpty())
            onOutput(CommandOutputStream::standardError, reply.standardError);
        co_return CommandResult{command, reply.status, reply.standardOutput, reply.standardError};
    }
    void cancel() override { ++cancels; }

    QStringList subcommands() const
    {
        QStringList keys;
        for (const Command &command : commands)
            keys << (command.arguments.value(0) == QLatin1String("simctl")
                             ? command.arguments.value(1)
                             : command.arguments.value(2));
        return keys;
    }

    QHash<QString, Reply> replies;
    QList<Command> commands;
    QList<bool> streamed;
    std::function<void(const QString &key)> onCommand;
    int cancels = 0;
};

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
        m_pid = 4242;
    }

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
