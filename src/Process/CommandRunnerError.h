#pragma once

#include "Command.h"
#include "CommandResult.h"

#include <QString>

#include <optional>

// How a tool run can fail. Cancellation is a case of its own so that callers can tell it apart:
// it is never shown as a failure.
struct CommandRunnerError
{
    enum class Kind {
        // The child did not start; `underlying` is the platform's reason.
        unableToLaunch,
        // Raised by callers that treat a non-zero status as failure; carries the whole result.
        nonZeroExit,
        // A query wrote more than the runner keeps for parsing; the child was stopped.
        outputTooLarge,
        // The run was cancelled; its status and output were dropped.
        cancelled,
    };

    Kind kind = Kind::cancelled;
    Command command;
    QString underlying;
    std::optional<CommandResult> result;
    qint64 outputLimit = 0;

    static CommandRunnerError unableToLaunch(Command command, QString underlying);
    static CommandRunnerError nonZeroExit(CommandResult result);
    static CommandRunnerError outputTooLarge(Command command, qint64 outputLimit);
    static CommandRunnerError cancelled(Command command);

    bool isCancellation() const { return kind == Kind::cancelled; }
    // The user-facing text windows, the run log and the command protocol show.
    QString description() const;

    bool operator==(const CommandRunnerError &) const = default;
};
