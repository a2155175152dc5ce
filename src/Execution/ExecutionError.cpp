/*
 * Decides whether a run's failure is a cancellation and renders its text by dispatching on the
 * type of failure held.
 */
#include "ExecutionError.h"

bool ExecutionError::isCancellation() const
{
    if (std::holds_alternative<ExecutionCancellation>(reason))
        return true;
    // A cancelled command that the run was waiting for also counts as cancelling the run.
    const auto *commandError = as<CommandRunnerError>();
    return commandError && commandError->isCancellation();
}

QString ExecutionError::description() const
{
    return std::visit(
            [](const auto &error) -> QString {
                // ExecutionCancellation has no description() of its own, so its text is supplied
                // here.
                if constexpr (std::is_same_v<std::decay_t<decltype(error)>, ExecutionCancellation>)
                    return QStringLiteral("The run was cancelled.");
                else
                    return error.description();
            },
            reason);
}
