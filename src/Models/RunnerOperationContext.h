#pragma once

#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperation.h"
#include "Models/RunnerOperationEnumerations.h"

// The current operation as the run coordinator publishes it from commit to completion: the
// operation, the configuration exactly as it was started (later edits do not reach it) and where
// the start came from. Never stored.
struct RunnerOperationContext
{
    RunnerOperation operation;
    RunnerConfiguration configuration;
    RunnerOperationOrigin origin = RunnerOperationOrigin::interactive;

    bool operator==(const RunnerOperationContext &) const = default;
};
