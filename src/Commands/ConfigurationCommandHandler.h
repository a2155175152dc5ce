#pragma once

#include "Commands/CommandHandlerContext.h"
#include "Commands/CommandHandling.h"

#include <QObject>

#include <optional>

// The saved configurations: "listConfigurations", "showConfiguration",
// "activateConfiguration", "createConfiguration" and "deleteConfiguration". A change succeeds
// only once the store has written it. Main thread only.
class ConfigurationCommandHandler : public QObject, public CommandHandling
{
    Q_OBJECT

public:
    explicit ConfigurationCommandHandler(CommandHandlerContext context, QObject *parent = nullptr);

    QList<QuillstemCommandName> commands() const override;
    QCoro::Task<Result> handle(QuillstemCommandRequest request) override;

private:
    QuillstemCommandResponse listConfigurations(const QuillstemCommandRequest &request) const;
    Result showConfiguration(const QuillstemCommandRequest &request) const;
    Result activateConfiguration(const QuillstemCommandRequest &request);
    // Resolves every choice against what Xcode lists, which suspends while its tools run.
    QCoro::Task<Result> createConfiguration(QuillstemCommandRequest request);
    Result deleteConfiguration(const QuillstemCommandRequest &request);
    // A configuration change that did not reach the disk is not a success.
    std::optional<ServiceError> pendingWriteError() const;

    CommandHandlerContext m_context;
};
