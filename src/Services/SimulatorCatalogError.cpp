/*
 * Factories set the kind together with its matching payload, and the readers below check that the
 * payload is present before using it.
 */
#include "SimulatorCatalogError.h"

SimulatorCatalogError SimulatorCatalogError::command(CommandRunnerError error)
{
    SimulatorCatalogError result;
    result.kind = Kind::command;
    result.commandError = std::move(error);
    return result;
}

SimulatorCatalogError SimulatorCatalogError::undecodableOutput(JsonDecodingError error)
{
    SimulatorCatalogError result;
    result.kind = Kind::undecodableOutput;
    result.decodingError = std::move(error);
    return result;
}

bool SimulatorCatalogError::isCancellation() const
{
    // A default-constructed error has kind command but no payload, so the presence check makes it
    // read as no cancellation instead of dereferencing an empty optional.
    return kind == Kind::command && commandError && commandError->isCancellation();
}

QString SimulatorCatalogError::description() const
{
    switch (kind) {
    case Kind::command:
        // When the payload for the current kind is missing, the description is an empty string.
        return commandError ? commandError->description() : QString();
    case Kind::undecodableOutput:
        return decodingError ? decodingError->description() : QString();
    }
    return {};
}
