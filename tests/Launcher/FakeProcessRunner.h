#pragma once

#include "LauncherFiles.h"
#include "Services/ProcessRunning.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroSignal>

#include <memory>
#include <optional>

// What the fake runner saw of every run it was given: the command, and the bytes of the three
// launcher files as they were while the privileged step would have run.
struct FakeRunLog
{
    QList<Command> commands;
    QList<QList<QByteArray>> launcherFiles;
    // Modes of the folder holding the files, then of the three files.
    QList<QList<int>> launcherModes;
    int runnersMade = 0;
};

// Lets a test hold a run open until it decides.
class FakeRunGate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// Stands in for the process runner where the privileged step's outcome is what is tested:
// answers every run with one prepared result, after an optional gate; a stop request ends the
// run as the real runner does.
class FakeProcessRunner final : public ProcessRunning
{
public:
    FakeProcessRunner(std::shared_ptr<FakeRunLog> log,
                      Result answer,
                      QPointer<FakeRunGate> gate = {})
        : m_log(std::move(log))
        , m_answer(std::move(answer))
        , m_gate(std::move(gate))
    { }

    QCoro::Task<Result> run(Command command,
                            OutputHandler,
                            LaunchHandler,
                            std::stop_token stopToken) override
    {
        if (stopToken.stop_requested())
            co_return std::unexpected(CommandRunnerError::cancelled(command));
        m_log->commands.append(command);
        QList<QByteArray> files;
        QList<int> modes;
        if (command.arguments.size() > 5)
            modes.append(LauncherFiles::modeOf(QFileInfo(command.arguments.at(5)).path()));
        for (qsizetype index = 5; index < 8 && index < command.arguments.size(); ++index) {
            QFile file(command.arguments.at(index));
            files.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>"));
            modes.append(LauncherFiles::modeOf(command.arguments.at(index)));
        }
        m_log->launcherFiles.append(files);
        m_log->launcherModes.append(modes);
        if (m_gate) {
            // A stop opens the gate, as the real runner's interrupt ends its child.
            const QPointer<FakeRunGate> gate = m_gate;
            const std::stop_callback onStop(stopToken, [gate] {
                if (gate)
                    QMetaObject::invokeMethod(gate, &FakeRunGate::opened, Qt::QueuedConnection);
            });
            if (!stopToken.stop_requested())
                co_await qCoro(m_gate.data(), &FakeRunGate::opened);
        }
        if (stopToken.stop_requested())
            co_return std::unexpected(CommandRunnerError::cancelled(command));
        Result answer = m_answer;
        if (answer)
            answer->command = command;
        co_return answer;
    }

    void cancel() override { }

    // A factory for the installer: every runner it makes shares the log and the answer.
    static std::function<std::unique_ptr<ProcessRunning>()> factory(std::shared_ptr<FakeRunLog> log,
                                                                    Result answer,
                                                                    QPointer<FakeRunGate> gate = {})
    {
        return [log, answer, gate]() -> std::unique_ptr<ProcessRunning> {
            ++log->runnersMade;
            return std::make_unique<FakeProcessRunner>(log, answer, gate);
        };
    }

    static Result exited(int status, QString standardOutput = {}, QString standardError = {})
    {
        return CommandResult{
                Command{}, status, std::move(standardOutput), std::move(standardError)};
    }

private:
    std::shared_ptr<FakeRunLog> m_log;
    Result m_answer;
    QPointer<FakeRunGate> m_gate;
};
