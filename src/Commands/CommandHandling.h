#pragma once

#include "Commands/QuillstemCommandName.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/ServiceError.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <expected>

// One group of socket commands. The command service reaches a group only through the commands
// it names here, after the checks every request passes; a refusal is a ServiceError that the
// service turns into the failed response. Main thread only.
class CommandHandling
{
public:
    using Result = std::expected<QuillstemCommandResponse, ServiceError>;

    virtual ~CommandHandling() = default;

    // The commands this group answers; no other group may name one of them.
    virtual QList<QuillstemCommandName> commands() const = 0;
    // Called only with one of commands(). A handler that waits checks after every suspension
    // that it still exists, and answers "app_unavailable" when it does not.
    virtual QCoro::Task<Result> handle(QuillstemCommandRequest request) = 0;

    // The refusal of a command no group answers.
    static ServiceError unknownCommand()
    {
        return ServiceError::invalidArguments(QStringLiteral("Unknown command."));
    }
};
