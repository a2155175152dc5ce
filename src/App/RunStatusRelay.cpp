/*
 * Subscribes once to the configuration store, the run coordinator and the log store, and on any
 * change recomputes the status item, the presented operation's panel and the history pane's run
 * flag from current values. start orders its steps for inputChanged: the activity's operation is
 * noted first, then the refresh runs, then the router is fed the active context.
 */
#include "RunStatusRelay.h"

#include "App/RunProgressPresentationCoordinator.h"
#include "App/StatusItemController.h"
#include "Platform/SoftAssert.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "ViewModels/Settings/RunHistorySettingsModel.h"
#include "Views/Progress/RunProgressPresenting.h"

RunStatusRelay::RunStatusRelay(Sources sources, Targets targets, QObject *parent)
    : QObject(parent)
    , m_sources(sources)
    , m_targets(std::move(targets))
{
    QS_SOFT_ASSERT(m_sources.configurationStore && m_sources.runCoordinator && m_sources.logStore
                   && m_targets.statusItem && m_targets.progressRouter
                   && m_targets.runHistorySettings);
}

void RunStatusRelay::start()
{
    // A second call would connect every signal again and deliver each change twice.
    if (m_isStarted)
        return;
    m_isStarted = true;

    // Each subscription gets the current value now and then every change, synchronously where
    // the change is published.
    RunCoordinator *run = m_sources.runCoordinator;
    // Records the active operation's id, or none, each time the activity changes; inputChanged
    // compares it with the active context before updating a panel.
    const auto noteOperationOfActivity = [this, run] {
        const std::optional<RunnerOperation> operation = run->activeOperation();
        m_operationOfActivity = operation ? std::optional(operation->id) : std::nullopt;
    };
    // Before the refresh below, which reads it.
    connect(run, &RunCoordinator::activityChanged, this, noteOperationOfActivity);
    noteOperationOfActivity();
    connect(m_sources.configurationStore,
            &ConfigurationStore::snapshotChanged,
            this,
            &RunStatusRelay::inputChanged);
    // Connected after the noting slot: Qt calls one signal's slots in connection order, so the
    // recorded operation is current when inputChanged reads it.
    connect(run, &RunCoordinator::activityChanged, this, &RunStatusRelay::inputChanged);
    connect(m_sources.logStore, &RunLogStore::textChanged, this, &RunStatusRelay::inputChanged);
    inputChanged();

    RunProgressPresentationCoordinator *router = m_targets.progressRouter();
    connect(run,
            &RunCoordinator::activeOperationContextChanged,
            this,
            [router](const std::optional<RunnerOperationContext> &context) {
                router->present(context);
            });
    // The connection only sees later changes, so the operation already active at start is
    // presented here.
    router->present(run->activeOperationContext());
}

void RunStatusRelay::inputChanged()
{
    // Called for every piece of a build's output: each step must stay cheap.
    const ConfigurationStore::Snapshot &snapshot = m_sources.configurationStore->snapshot();
    RunCoordinator *run = m_sources.runCoordinator;
    const RunnerActivity activity = run->activity();
    if (StatusItemController *statusItem = m_targets.statusItem()) {
        statusItem->update(activity,
                           snapshot.configurations,
                           snapshot.activeConfigurationID,
                           !m_sources.logStore->text().isEmpty());
    }

    RunProgressPresentationCoordinator *router = m_targets.progressRouter();
    const std::optional<RunnerOperationContext> &presented = router->presentedContext();
    const std::optional<RunnerOperationContext> &active = run->activeOperationContext();
    // Updates only when the presented operation is the active one and the activity was recorded
    // under it. E.g. a new operation published before its first activity change leaves
    // m_operationOfActivity on the previous id, so the new panel gets nothing yet.
    if (presented && active && active->operation.id == presented->operation.id
        && m_operationOfActivity == active->operation.id) {
        if (RunProgressPresenting *presenter = router->presenter(presented->origin)) {
            presenter->update(presented->operation.id,
                              activity,
                              run->launchedProcessIdentifier(),
                              run->fullFailureDescription());
        }
    }

    m_targets.runHistorySettings()->setRunActive(activity.isBusy());
}
