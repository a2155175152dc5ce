#pragma once

#include "Commands/CommandHandlerContext.h"
#include "Commands/CommandHandling.h"

#include <QObject>

// "discover": what a project path holds and what can be chosen for it, step by step. The Xcode
// installations and the containers are always listed; the schemes once one Xcode and one
// container are settled; the destinations once a scheme is too. Main thread only.
class DiscoveryCommandHandler : public QObject, public CommandHandling
{
    Q_OBJECT

public:
    explicit DiscoveryCommandHandler(CommandHandlerContext context, QObject *parent = nullptr);

    QuillstemCommandGroup group() const override;
    QCoro::Task<Result> handle(QuillstemCommandRequest request,
                               std::stop_token callerLeft = {}) override;

private:
    // Suspends while Xcode's tools list schemes and destinations; they are stopped when the
    // caller leaves.
    QCoro::Task<Result> discover(QuillstemCommandRequest request, std::stop_token callerLeft);

    CommandHandlerContext m_context;
};
