#pragma once

#include "Models/RunnerOperationContext.h"

#include <memory>
#include <optional>

class RunProgressPresenting;

// Routes each operation the run coordinator publishes to the progress panel of its origin:
// runs started here to the run-progress panel, runs started through the socket to the
// command-line panel. The other origin's panel is dismissed first, so at most one panel belongs
// to a live operation. It remembers the presented operation, to which the application
// coordinator forwards that operation's later state changes. Main thread only.
class RunProgressPresentationCoordinator
{
public:
    RunProgressPresentationCoordinator(std::shared_ptr<RunProgressPresenting> interactivePresenter,
                                       std::shared_ptr<RunProgressPresenting> commandLinePresenter);
    ~RunProgressPresentationCoordinator();

    // Nothing for no context or for the operation already presented (a republished context
    // neither resets nor re-shows its panel).
    void present(const std::optional<RunnerOperationContext> &context);

    const std::optional<RunnerOperationContext> &presentedContext() const
    {
        return m_presentedContext;
    }
    RunProgressPresenting *interactivePresenter() const { return m_interactivePresenter.get(); }
    RunProgressPresenting *commandLinePresenter() const { return m_commandLinePresenter.get(); }
    // The panel of that origin.
    RunProgressPresenting *presenter(RunnerOperationOrigin origin) const;

private:
    std::shared_ptr<RunProgressPresenting> m_interactivePresenter;
    std::shared_ptr<RunProgressPresenting> m_commandLinePresenter;
    std::optional<RunnerOperationContext> m_presentedContext;
};
