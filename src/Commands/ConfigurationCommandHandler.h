#pragma once

#include "Commands/CommandHandlerContext.h"
#include "Commands/CommandHandling.h"
#include "Platform/PrivateFiles.h"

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

    QuillstemCommandGroup group() const override;
    QCoro::Task<Result> handle(QuillstemCommandRequest request,
                               std::stop_token callerLeft = {}) override;

private:
    // Thousands of configurations take longer to turn into their wire form than a frame lasts:
    // that happens on a worker thread, over the list as it was when asked.
    QCoro::Task<Result> listConfigurations(QuillstemCommandRequest request) const;
    Result showConfiguration(const QuillstemCommandRequest &request) const;
    QCoro::Task<Result> activateConfiguration(QuillstemCommandRequest request);
    // Resolves every choice against what Xcode lists, which suspends while its tools run. A
    // caller that leaves before the configuration is saved stops them, and nothing is saved.
    QCoro::Task<Result> createConfiguration(QuillstemCommandRequest request,
                                            std::stop_token callerLeft);
    QCoro::Task<Result> deleteConfiguration(QuillstemCommandRequest request);
    // Ends once every change made so far is on disk or its write failed (with that failure),
    // without holding the main thread: no answer to a change leaves before the change is written.
    QCoro::Task<std::optional<PrivateFiles::WriteError>> storeWritten() const;
    // A configuration change that did not reach the disk is not a success.
    static std::optional<ServiceError> pendingWriteError(
            const std::optional<PrivateFiles::WriteError> &failure);

    CommandHandlerContext m_context;
};
