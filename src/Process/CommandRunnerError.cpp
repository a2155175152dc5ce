/*
 * Each factory fills only the fields its kind uses, leaving the rest at their defaults, and
 * description() builds the user-facing text from those fields.
 */
#include "CommandRunnerError.h"

CommandRunnerError CommandRunnerError::unableToLaunch(Command command, QString underlying)
{
    CommandRunnerError error;
    error.kind = Kind::unableToLaunch;
    error.command = std::move(command);
    error.underlying = std::move(underlying);
    return error;
}

CommandRunnerError CommandRunnerError::nonZeroExit(CommandResult result)
{
    CommandRunnerError error;
    error.kind = Kind::nonZeroExit;
    // The command is copied out before the result is moved in, so both stay readable.
    error.command = result.command;
    error.result = std::move(result);
    return error;
}

CommandRunnerError CommandRunnerError::outputTooLarge(Command command, qint64 outputLimit)
{
    CommandRunnerError error;
    error.kind = Kind::outputTooLarge;
    error.command = std::move(command);
    error.outputLimit = outputLimit;
    return error;
}

CommandRunnerError CommandRunnerError::cancelled(Command command)
{
    CommandRunnerError error;
    error.kind = Kind::cancelled;
    error.command = std::move(command);
    return error;
}

QString CommandRunnerError::description() const
{
    switch (kind) {
    case Kind::unableToLaunch:
        return QStringLiteral("Unable to launch %1: %2").arg(command.executableName(), underlying);
    case Kind::nonZeroExit: {
        // Without a stored result, a CommandResult holding only the command is used; its output is
        // empty, so the text becomes its exit sentence with status 0.
        const CommandResult finished = result.value_or(CommandResult{command});
        const QString output = finished.combinedOutput().trimmed();
        // Trimmed output wins whenever there is any; only a silent child gets a sentence such as
        // "xcodebuild exited with status 65."
        return output.isEmpty() ? finished.exitSentence() : output;
    }
    case Kind::outputTooLarge:
        return QStringLiteral(
                       "%1 wrote more than %2 bytes of output, more than Quillstem reads from "
                       "one query; it was stopped.")
                .arg(command.executableName())
                .arg(outputLimit);
    case Kind::cancelled:
        return QStringLiteral("%1 was cancelled.").arg(command.executableName());
    }
    return {};
}
