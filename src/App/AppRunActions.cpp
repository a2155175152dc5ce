#include "AppRunActions.h"

#include "App/KeyboardSummons.h"
#include "Models/RunnerConfiguration.h"
#include "Platform/SoftAssert.h"
#include "Services/ConfigurationStore.h"
#include "Services/ProjectTrustStore.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"
#include "WidgetKit/KeyboardRouter.h"

#include <QPointer>
#include <QTimer>

namespace {

void callIfSet(const std::function<void()> &effect)
{
    if (effect)
        effect();
}

// A window a run that could not start brings up comes as the run was asked for: from a global
// shortcut it comes above without the keyboard and waits for a click.
void showAsAskedFrom(ActionOrigin origin, const std::function<void()> &show)
{
    const KeyboardRouter::Summoned summoned(KeyboardSummons::of(origin));
    callIfSet(show);
}

} // namespace

AppRunActions::AppRunActions(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
{
    QS_SOFT_ASSERT(m_collaborators.runCoordinator && m_collaborators.configurationStore
                   && m_collaborators.trustStore && m_collaborators.preferences);
}

AppRunActions::~AppRunActions() = default;

void AppRunActions::toggleRun(ActionOrigin origin)
{
    // A window that came unprompted still waits for a click (the shortcut's trust question, the
    // configuration window of a run that could not start): the shortcut pressed again, or the
    // status item's click, asks for it deliberately. It comes above with the keyboard; no second
    // question is asked behind it, and no run is stopped, whoever started it.
    if (origin != ActionOrigin::ourWindow && KeyboardRouter::instance()->bringPendingForward())
        return;
    RunCoordinator *run = m_collaborators.runCoordinator;
    if (run->activity().isBusy()) {
        run->stop();
        return;
    }
    // Asked for while the application starts, the answer must still be about the stored file.
    m_collaborators.configurationStore->waitUntilLoaded();
    const std::optional<RunnerConfiguration> active
            = m_collaborators.configurationStore->activeConfiguration();
    if (!active) {
        if (m_collaborators.preferences->hasCompletedOnboarding())
            showAsAskedFrom(origin, m_collaborators.showConfigurationWindow);
        else
            showAsAskedFrom(origin, m_collaborators.showOnboarding);
        return;
    }
    if (active->destination.isRunnable())
        startInteractiveRun(*active, origin);
    else
        showAsAskedFrom(origin, m_collaborators.showConfigurationWindow);
}

void AppRunActions::stopRun()
{
    m_collaborators.runCoordinator->stop();
}

void AppRunActions::stopOperation(const QUuid &operationID)
{
    m_collaborators.runCoordinator->stop(operationID);
}

void AppRunActions::forceStopRun()
{
    m_collaborators.runCoordinator->forceStop();
}

void AppRunActions::startInteractiveRun(const RunnerConfiguration &configuration,
                                        ActionOrigin origin)
{
    if (m_interactiveRunTask)
        return;
    auto task = std::make_shared<InteractiveRunTask>();
    m_interactiveRunTask = task;
    QTimer::singleShot(0, this, [this, task, configuration, origin] {
        runInteractiveStart(task, configuration, origin);
    });
}

void AppRunActions::cancelPendingInteractiveRun()
{
    if (m_interactiveRunTask) {
        m_interactiveRunTask->cancelled = true;
        m_interactiveRunTask.reset();
    }
}

void AppRunActions::runInteractiveStart(std::shared_ptr<InteractiveRunTask> task,
                                        RunnerConfiguration configuration,
                                        ActionOrigin origin)
{
    const auto finish = [this, &task] {
        if (m_interactiveRunTask == task)
            m_interactiveRunTask.reset();
    };
    // Nobody is asked to trust a project for a start the coordinator would refuse as busy.
    const std::optional<RunCoordinatorStartError> refusal
            = m_collaborators.runCoordinator->admissionRefusal(configuration);
    if (task->cancelled || (refusal && refusal->kind == RunCoordinatorStartError::Kind::busy)) {
        finish();
        return;
    }
    const QPointer<AppRunActions> self(this);
    // The alert runs modally; anything may have happened by the time it closes.
    const bool trusted = m_collaborators.trustStore->confirmTrust(configuration, origin);
    if (!self)
        return;
    if (!trusted || task->cancelled) {
        finish();
        return;
    }
    const auto started = m_collaborators.runCoordinator->start(configuration,
                                                               RunnerWorkflowKind::run,
                                                               ExecutionMode::run,
                                                               RunnerOperationOrigin::interactive,
                                                               false);
    finish();
    // Only an unavailable destination leads somewhere: the window where it shows as such.
    if (!started && started.error().kind == RunCoordinatorStartError::Kind::destinationUnavailable)
        showAsAskedFrom(origin, m_collaborators.showConfigurationWindow);
}
