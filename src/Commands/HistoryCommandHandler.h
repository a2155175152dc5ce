#pragma once

#include "Commands/CommandHandlerContext.h"
#include "Commands/CommandHandling.h"

#include <QObject>

// What ran and what it wrote: "listOperations" and "showOperation" read the history,
// "readLog" the live or a retained log, "diagnoseOperation" explains how an operation ended.
// Main thread only.
class HistoryCommandHandler : public QObject, public CommandHandling
{
    Q_OBJECT

public:
    explicit HistoryCommandHandler(CommandHandlerContext context, QObject *parent = nullptr);

    QuillstemCommandGroup group() const override;
    QCoro::Task<Result> handle(QuillstemCommandRequest request,
                               std::stop_token callerLeft = {}) override;

private:
    QuillstemCommandResponse listOperations(const QuillstemCommandRequest &request) const;
    // A log that is not at hand is read and counted off the main thread.
    QCoro::Task<Result> showOperation(QuillstemCommandRequest request);
    QCoro::Task<Result> readLog(QuillstemCommandRequest request);
    Result diagnoseOperation(const QuillstemCommandRequest &request) const;

    CommandHandlerContext m_context;
};
