#pragma once

#include "Commands/QuillstemCommandName.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/ServiceError.h"

#include <QCoro/QCoroTask>

#include <expected>
#include <stop_token>

// One group of socket commands. The command service hands it the commands the table of commands
// enters for its group (QuillstemCommandName.cpp), after the checks every request passes; a
// refusal is a ServiceError that the service turns into the failed response. Main thread only.
class CommandHandling
{
public:
    using Result = std::expected<QuillstemCommandResponse, ServiceError>;

    virtual ~CommandHandling() = default;

    // The group this handler answers; no other handler may be of the same group.
    virtual QuillstemCommandGroup group() const = 0;
    // Called only with a command of group(). A handler that waits checks after every suspension
    // that it still exists, and answers "app_unavailable" when it does not. Once `callerLeft` is
    // stopped, the tools it runs for the request are stopped with it, and it makes nothing and
    // ends with ServiceError::cancelled() at its next step.
    virtual QCoro::Task<Result> handle(QuillstemCommandRequest request,
                                       std::stop_token callerLeft = {})
            = 0;

    // The refusal of a command no group answers.
    static ServiceError unknownCommand()
    {
        return ServiceError::invalidArguments(QStringLiteral("Unknown command."));
    }
};
