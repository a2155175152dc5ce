#pragma once

#include "Process/ProcessRunning.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroSignal>

#include <functional>

// Lets a test hold the runs of a FakeProcessRunner open until it decides.
class FakeRunGate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// Stands in for the process runner where what a caller makes of a run is tested: starts
// nothing and answers each run, in this order of choice, from the script, from the reply for
// its subcommand, or with status 0 and no output. The answer's output is streamed to the run's
// output handler. A stop before the answer ends the run as cancelled, as the real runner does.
class FakeProcessRunner final : public ProcessRunning
{
public:
    struct Reply
    {
        int status = 0;
        QString standardOutput;
        QString standardError;
    };
    // Decides the result; calls `onLaunch` when the child is to have started.
    using Script = std::function<Result(const Command &command, const LaunchHandler &onLaunch)>;

    FakeProcessRunner() = default;
    explicit FakeProcessRunner(Script script)
        : script(std::move(script))
    { }

    Script script;
    // Keyed by subcommand().
    QHash<QString, Reply> replies;
    // Called for every run that was not stopped before it began, before any wait.
    std::function<void(const Command &command)> onRun;
    // While set, each run waits for the gate to open or for its stop.
    QPointer<FakeRunGate> gate;

    // Every command asked for, and whether its run streamed its output.
    QList<Command> commands;
    QList<bool> streamed;
    // Runs that ended because their stop was requested.
    int stoppedRuns = 0;

    QCoro::Task<Result> run(Command command,
                            OutputHandler onOutput,
                            LaunchHandler onLaunch,
                            std::stop_token stopToken) override
    {
        commands.append(command);
        streamed.append(bool(onOutput));
        if (stopToken.stop_requested())
            co_return cancelled(command);
        if (onRun)
            onRun(command);
        if (gate) {
            // A stop opens the gate, as the real runner's interrupt ends its child.
            const QPointer<FakeRunGate> waitedFor = gate;
            const std::stop_callback onStop(stopToken, [waitedFor] {
                if (waitedFor)
                    QMetaObject::invokeMethod(
                            waitedFor, &FakeRunGate::opened, Qt::QueuedConnection);
            });
            if (!stopToken.stop_requested())
                co_await qCoro(waitedFor.data(), &FakeRunGate::opened);
        }
        if (stopToken.stop_requested())
            co_return cancelled(command);
        Result result = answer(command, onLaunch);
        if (result) {
            result->command = command;
            if (onOutput && !result->standardOutput.isEmpty())
                onOutput(CommandOutputStream::standardOutput, result->standardOutput);
            if (onOutput && !result->standardError.isEmpty())
                onOutput(CommandOutputStream::standardError, result->standardError);
        }
        co_return result;
    }

    // The tool's subcommand: the word after "simctl" ("boot", "listapps", …), else the third
    // argument ("devicectl device install" gives "install").
    static QString subcommand(const Command &command)
    {
        return command.arguments.value(0) == QLatin1String("simctl") ? command.arguments.value(1)
                                                                     : command.arguments.value(2);
    }

    QStringList subcommands() const
    {
        QStringList keys;
        for (const Command &command : commands)
            keys << subcommand(command);
        return keys;
    }

    static Result exited(int status, QString standardOutput = {}, QString standardError = {})
    {
        return CommandResult{
                Command{}, status, std::move(standardOutput), std::move(standardError)};
    }

private:
    Result answer(const Command &command, const LaunchHandler &onLaunch)
    {
        if (script) {
            // Like the real runner, a run without a launch handler is told nothing.
            return script(command, [&onLaunch] {
                if (onLaunch)
                    onLaunch();
            });
        }
        if (onLaunch)
            onLaunch();
        const Reply reply = replies.value(subcommand(command));
        return exited(reply.status, reply.standardOutput, reply.standardError);
    }

    Result cancelled(const Command &command)
    {
        ++stoppedRuns;
        return std::unexpected(CommandRunnerError::cancelled(command));
    }
};
