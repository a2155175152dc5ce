#pragma once

#include "Command.h"
#include "CommandOutputStream.h"
#include "CommandResult.h"
#include "CommandRunnerError.h"

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <stop_token>

// Runs one command as a child process and returns its result once it has ended. A stop requested
// on the run's token interrupts the child at once and terminates it a second later if it still
// runs; the run then ends with the cancellation error whatever the child's status was.
class ProcessRunning
{
public:
    // Each decoded chunk of live output with the stream it came from.
    using OutputHandler = std::function<void(CommandOutputStream stream, const QString &text)>;
    // Told once that the child has started, before the run returns.
    using LaunchHandler = std::function<void()>;
    using Result = std::expected<CommandResult, CommandRunnerError>;

    virtual ~ProcessRunning() = default;

    virtual QCoro::Task<Result> run(Command command,
                                    OutputHandler onOutput = {},
                                    LaunchHandler onLaunch = {},
                                    std::stop_token stopToken = {})
            = 0;
};
