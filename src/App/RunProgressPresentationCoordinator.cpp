/*
 * Sends each published operation context to the presenter of its origin, dismissing the other
 * origin's presenter first. It keeps the context last presented, so a republished context for the
 * same operation id is ignored, and other code can read it back to reach that operation's panel.
 */
#include "RunProgressPresentationCoordinator.h"

#include "Views/Progress/RunProgressPresenting.h"

RunProgressPresentationCoordinator::RunProgressPresentationCoordinator(
        std::shared_ptr<RunProgressPresenting> interactivePresenter,
        std::shared_ptr<RunProgressPresenting> commandLinePresenter)
    : m_interactivePresenter(std::move(interactivePresenter))
    , m_commandLinePresenter(std::move(commandLinePresenter))
{ }

RunProgressPresentationCoordinator::~RunProgressPresentationCoordinator() = default;

RunProgressPresenting *RunProgressPresentationCoordinator::presenter(
        RunnerOperationOrigin origin) const
{
    return origin == RunnerOperationOrigin::commandLine ? m_commandLinePresenter.get()
                                                        : m_interactivePresenter.get();
}

void RunProgressPresentationCoordinator::present(
        const std::optional<RunnerOperationContext> &context)
{
    if (!context)
        return;
    // Compared by operation id only: a context for the same operation with other fields changed is
    // skipped and not stored.
    if (m_presentedContext && m_presentedContext->operation.id == context->operation.id)
        return;
    m_presentedContext = context;
    const bool fromCommandLine = context->origin == RunnerOperationOrigin::commandLine;
    RunProgressPresenting *other
            = fromCommandLine ? m_interactivePresenter.get() : m_commandLinePresenter.get();
    RunProgressPresenting *own = presenter(context->origin);
    // The other panel is dismissed before this one is shown; either presenter may be null and is
    // then passed over, though the context is stored regardless.
    if (other)
        other->dismiss();
    if (own)
        own->present(*context);
}
