#pragma once

#include "Commands/CommandHandlerContext.h"
#include "Commands/CommandHandling.h"

#include <QObject>

// Starting and stopping through the run coordinator: "start" (a build or a run of a saved
// configuration, refused while one is busy), "stop" (whatever runs, if anything) and
// "stopOperation" (only the named operation, only while it is the active one). Main thread only.
class RunCommandHandler : public QObject, public CommandHandling
{
    Q_OBJECT

public:
    explicit RunCommandHandler(CommandHandlerContext context, QObject *parent = nullptr);

    QuillstemCommandGroup group() const override;
    QCoro::Task<Result> handle(QuillstemCommandRequest request,
                               std::stop_token callerLeft = {}) override;

private:
    Result start(const QuillstemCommandRequest &request);
    QuillstemCommandResponse stop(const QuillstemCommandRequest &request);
    Result stopOperation(const QuillstemCommandRequest &request);

    CommandHandlerContext m_context;
};
