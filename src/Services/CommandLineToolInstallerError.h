#pragma once

#include "Process/CommandRunnerError.h"

#include <QString>

// Why one install or removal of the managed command launcher did not happen.
struct CommandLineToolInstallerError
{
    enum class Kind {
        // The destination is not the launcher path; nothing was written or run.
        invalidDestination,
        // The source or the destination holds a line feed, which the privileged step's checks
        // would read as two paths; nothing was written or run.
        lineFeedInPath,
        // A launcher text could not be written to its temporary file; nothing ran.
        temporaryFile,
        // The privileged step failed to start, ended with a non-zero status (a refusal, the
        // user cancelling the administrator prompt, a shell failure) or was cancelled.
        command,
    };

    Kind kind = Kind::invalidDestination;
    QString detail; // temporaryFile: the system's description; lineFeedInPath: the path
    CommandRunnerError commandError; // command: as the runner reported it, or nonZeroExit

    static CommandLineToolInstallerError invalidDestination()
    {
        return {Kind::invalidDestination, {}, {}};
    }
    static CommandLineToolInstallerError lineFeedInPath(QString path)
    {
        return {Kind::lineFeedInPath, std::move(path), {}};
    }
    static CommandLineToolInstallerError temporaryFile(QString description)
    {
        return {Kind::temporaryFile, std::move(description), {}};
    }
    static CommandLineToolInstallerError command(CommandRunnerError error)
    {
        return {Kind::command, {}, std::move(error)};
    }

    // A cancelled task is never shown as a failure.
    bool isCancellation() const { return kind == Kind::command && commandError.isCancellation(); }
    QString description() const;

    bool operator==(const CommandLineToolInstallerError &) const = default;
};
