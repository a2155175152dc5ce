#pragma once

#include "BuildServiceError.h"
#include "Models/BuiltProduct.h"
#include "Models/RunnerConfiguration.h"
#include "Process/ProcessRunning.h"

#include <QCoro/QCoroTask>

#include <expected>
#include <stop_token>

// Builds one saved configuration and tells which runnable application the build produced.
class BuildServicing
{
public:
    using OutputHandler = ProcessRunning::OutputHandler;
    using Result = std::expected<BuiltProduct, BuildServiceError>;

    virtual ~BuildServicing() = default;

    // `onOutput` gets the command line and every chunk of the build's output; the settings query
    // is never streamed. A stop requested on `stopToken` cancels the command in flight: interrupt
    // now, terminate a second later.
    virtual QCoro::Task<Result> build(RunnerConfiguration configuration,
                                      OutputHandler onOutput = {},
                                      std::stop_token stopToken = {})
            = 0;
};
