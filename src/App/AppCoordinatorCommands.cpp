// The command channel: the socket's requests reach the command service on the main thread.

#include "AppCoordinator.h"

#include "Commands/QuillstemCommandFailure.h"

#if __has_include("Commands/QuillstemCommandService.h")
#include "Commands/QuillstemCommandService.h"
#define QUILLSTEM_HAS_COMMAND_SERVICE 1
#endif

QCoro::Task<QuillstemCommandResponse> AppCoordinator::handleCommandRequest(QPointer<AppCoordinator> coordinator,
                                                                           QuillstemCommandRequest request)
{
    if (!coordinator) {
        co_return QuillstemCommandResponse::failure(
                request.id, request.invocationID,
                QuillstemCommandFailure{QStringLiteral("app_unavailable"),
                                        QStringLiteral("Quillstem is shutting down."), {}, std::nullopt});
    }
    co_return co_await coordinator->dispatchCommand(std::move(request));
}

#ifdef QUILLSTEM_HAS_COMMAND_SERVICE
QCoro::Task<QuillstemCommandResponse> AppCoordinator::dispatchCommand(QuillstemCommandRequest request)
{
    co_return co_await commandService()->handle(std::move(request));
}
#else
QCoro::Task<QuillstemCommandResponse> AppCoordinator::dispatchCommand(QuillstemCommandRequest request)
{
    co_return QuillstemCommandResponse::failure(
            request.id, request.invocationID,
            QuillstemCommandFailure{QStringLiteral("app_unavailable"), QStringLiteral("Quillstem is shutting down."),
                                    {}, std::nullopt});
}

QuillstemCommandService *AppCoordinator::commandService()
{
    return nullptr;
}
#endif
