/*
 * Builds the command service's named refusals, each a code, a sentence and suggestions, and
 * recognises the cancellation refusal by its code alone.
 */
#include "ServiceError.h"

#include "Models/ControlCharacters.h"
#include "Platform/PrivateFiles.h"

ServiceError ServiceError::commandFailed(QString description)
{
    return {QStringLiteral("command_failed"), std::move(description), {}};
}

ServiceError ServiceError::invalidArguments(QString message)
{
    return {QStringLiteral("invalid_arguments"), std::move(message), {}};
}

ServiceError ServiceError::destinationUnavailable(const QString &destinationName)
{
    // The name is escaped because it is free text. The single suggestion points the user at
    // choosing a destination in the app.
    return {QStringLiteral("destination_unavailable"),
            ControlCharacters::escaped(destinationName)
                    + QStringLiteral(
                            " is not currently available. Choose a replacement before running."),
            {QStringLiteral(
                    "Open Quillstem and choose a runnable destination for this configuration.")}};
}

ServiceError ServiceError::appUnavailable()
{
    return {QStringLiteral("app_unavailable"), QStringLiteral("Quillstem is shutting down."), {}};
}

ServiceError ServiceError::cancelled()
{
    // Kept apart from every code a client can receive: nobody is there to read it.
    return {QStringLiteral("cancelled"), QStringLiteral("The client left before its answer."), {}};
}

bool ServiceError::isCancellation() const
{
    // Only the code is compared, so any error with code "cancelled" counts, whatever its message.
    return code == QLatin1String("cancelled");
}

ServiceError ServiceError::unwrittenChange(const PrivateFiles::WriteError &failure)
{
    // Goes through commandFailed, so the client sees the generic command_failed code. The write
    // error's own sentence comes first, then the note that the change is kept.
    return commandFailed(
            failure.description()
            + QStringLiteral(" The change is made in Quillstem and is waiting to be written; it "
                             "is saved with the next change or as soon as there is room."));
}
