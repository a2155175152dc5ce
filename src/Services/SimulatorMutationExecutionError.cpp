/*
 * Builds the two kinds of mutation failure and answers questions about the wrapped error by
 * looking into whichever alternative the variant holds; only a runner error can count as a
 * cancellation.
 */
#include "SimulatorMutationExecutionError.h"

SimulatorMutationExecutionError SimulatorMutationExecutionError::notStarted(Underlying underlying)
{
    return SimulatorMutationExecutionError{Kind::notStarted, std::move(underlying)};
}

SimulatorMutationExecutionError SimulatorMutationExecutionError::outcomeUnknown(
        Underlying underlying)
{
    return SimulatorMutationExecutionError{Kind::outcomeUnknown, std::move(underlying)};
}

bool SimulatorMutationExecutionError::isCancellation() const
{
    const auto *command = std::get_if<CommandRunnerError>(&underlying);
    return command && command->isCancellation();
}

QString SimulatorMutationExecutionError::description() const
{
    // Both alternatives have description(), so the generic lambda serves either one.
    return std::visit([](const auto &error) { return error.description(); }, underlying);
}
