/*
 * Keeps the progress router and the status relay, each made on first need and then reused. The
 * relay is given a function that calls progressRouter(), so the router and its two panels are only
 * made when the relay first asks. The run coordinator too is only fetched, through the Sources
 * getter, when start() first builds the relay.
 */
#include "AppRunPresentation.h"

#include "App/AppWindowHost.h"
#include "App/AppWindows.h"
#include "App/RunProgressPresentationCoordinator.h"
#include "App/RunStatusRelay.h"
#include "Views/Progress/RunProgressPresenting.h"

AppRunPresentation::AppRunPresentation(Sources sources, Targets targets)
    : m_sources(std::move(sources))
    , m_targets(std::move(targets))
{ }

AppRunPresentation::~AppRunPresentation() = default;

RunProgressPresentationCoordinator *AppRunPresentation::progressRouter()
{
    if (!m_progressRouter) {
        // The two windows go to the router in this order, interactive first, as its constructor
        // takes them.
        std::shared_ptr<RunProgressPresenting> interactive
                = m_targets.windows->window(AppWindows::runProgress);
        std::shared_ptr<RunProgressPresenting> commandLine
                = m_targets.windows->window(AppWindows::commandLineRunProgress);
        m_progressRouter = std::make_unique<RunProgressPresentationCoordinator>(
                std::move(interactive), std::move(commandLine));
    }
    return m_progressRouter.get();
}

void AppRunPresentation::start()
{
    if (!m_statusRelay) {
        RunStatusRelay::Targets targets;
        targets.statusItem = m_targets.statusItem;
        // Captures this; the relay is declared after the router, so it is destroyed first and
        // never calls into a gone object.
        targets.progressRouter = [this] {
            return progressRouter();
        };
        targets.runHistorySettings = m_targets.runHistorySettings;
        m_statusRelay = std::make_unique<RunStatusRelay>(
                RunStatusRelay::Sources{m_sources.configurationStore,
                                        m_sources.runCoordinator(),
                                        m_sources.logStore},
                std::move(targets));
    }
    // Called on every start(), including when the relay already exists.
    m_statusRelay->start();
}
