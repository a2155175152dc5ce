#pragma once

#include "Services/ProcessRunning.h"

#include <QList>

#include <functional>

// A runner that starts nothing: each run is answered by the script, which decides whether the
// child "started" (by calling the launch handler) and how the run ends.
class ScriptedRunner final : public ProcessRunning
{
public:
    using Script = std::function<Result(const Command &command, const LaunchHandler &onLaunch)>;

    explicit ScriptedRunner(Script script)
        : m_script(std::move(script))
    { }

    QList<Command> commands;
    int cancelCalls = 0;

    QCoro::Task<Result> run(Command command,
                            OutputHandler,
                            LaunchHandler onLaunch,
                            std::stop_token) override
    {
        commands << command;
        // Like the real runner, a run without a launch handler is told nothing.
        const LaunchHandler launched = [&onLaunch] {
            if (onLaunch)
                onLaunch();
        };
        co_return m_script(command, launched);
    }

    void cancel() override { ++cancelCalls; }

private:
    Script m_script;
};
