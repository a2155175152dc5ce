#pragma once

#include "ExecutionError.h"
#include "ExecutionMode.h"
#include "ExecutionPhase.h"
#include "ExecutionRequest.h"
#include "ExecutionSession.h"
#include "Platform/SharedHandle.h"
#include "Process/ProcessRunning.h"

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <stop_token>

// Brings a built application up on its destination and hands back the session of the launched
// application. Used on the main thread only.
class ExecutionDriver
{
public:
    // The lines the driver writes and the live output of its commands, tagged with their stream.
    using OutputHandler = ProcessRunning::OutputHandler;
    using PhaseHandler = std::function<void(ExecutionPhase phase)>;
    using StartResult = std::expected<SharedHandle<ExecutionSession>, ExecutionError>;

    virtual ~ExecutionDriver() = default;

    virtual ExecutionMode mode() const = 0;
    // Fails with the first failure of the run; a stop requested on `stopToken` cancels it at the
    // next step. The driver must outlive the returned task.
    virtual QCoro::Task<StartResult> start(ExecutionRequest request,
                                           OutputHandler onOutput,
                                           PhaseHandler onPhase,
                                           std::stop_token stopToken = {})
            = 0;
};
