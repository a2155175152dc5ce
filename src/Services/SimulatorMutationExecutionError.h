#pragma once

#include "Process/CommandRunnerError.h"
#include "Services/SimulatorServiceError.h"

#include <QString>

#include <variant>

// How a creation or cloning failed, told by whether simctl was ever started: callers that must
// not create a simulator twice (a command repeated with the same request id, a sheet submitted
// again) need to know whether a new simulator may exist although the operation failed.
struct SimulatorMutationExecutionError
{
    using Underlying = std::variant<CommandRunnerError, SimulatorServiceError>;

    enum class Kind {
        // simctl was never started; nothing changed.
        notStarted,
        // simctl was started; the simulator may or may not have been made. Resolving that (by
        // listing again) is the caller's work.
        outcomeUnknown,
    };

    Kind kind = Kind::notStarted;
    Underlying underlying;

    static SimulatorMutationExecutionError notStarted(Underlying underlying);
    static SimulatorMutationExecutionError outcomeUnknown(Underlying underlying);

    // The task was cancelled, before or while simctl ran; never shown as a failure.
    bool isCancellation() const;
    // The underlying error's own text, whichever case.
    QString description() const;

    bool operator==(const SimulatorMutationExecutionError &) const = default;
};
