#pragma once

#include "ApplicationRunDriverError.h"
#include "ExecutionDriverRegistryError.h"
#include "Platform/WorkspaceError.h"
#include "Process/CommandRunnerError.h"
#include "SimulatorApplicationListError.h"
#include "StreamingProcessSessionError.h"

#include <QString>

#include <variant>

// The run was cancelled by the user's stop; never shown as a failure.
struct ExecutionCancellation
{
    bool operator==(const ExecutionCancellation &) const = default;
};

// The first failure of a run, whichever step raised it. Each failure keeps its own type and
// text; this only carries it to the run coordinator.
struct ExecutionError
{
    using Reason = std::variant<ExecutionCancellation,
                                CommandRunnerError,
                                ExecutionDriverRegistryError,
                                SimulatorApplicationListError,
                                StreamingProcessSessionError,
                                ApplicationRunDriverError,
                                WorkspaceError>;

    Reason reason;

    static ExecutionError cancelled() { return {ExecutionCancellation{}}; }

    // Cancellation of the run itself or of the command it was waiting for.
    bool isCancellation() const;
    QString description() const;

    template<typename T>
    const T *as() const
    {
        return std::get_if<T>(&reason);
    }

    bool operator==(const ExecutionError &) const = default;
};
