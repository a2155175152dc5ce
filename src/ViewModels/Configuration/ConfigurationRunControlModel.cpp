/*
 * Builds the configuration window's run control from the editor and the run coordinator, relaying
 * any change of either as changed() and recomputing state, button and caption from both on every
 * read. A click goes through trigger(), which derives the state at that moment. Stop hands the
 * operation's id to the application's actions. Run first awaits the editor's save without
 * activation, then asks the actions to start what the store returned.
 */
#include "ViewModels/Configuration/ConfigurationRunControlModel.h"

#include "Services/RunCoordinator.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"

ConfigurationRunControlModel::ConfigurationRunControlModel(ConfigurationEditorModel *editor,
                                                           RunCoordinator *runCoordinator,
                                                           WeakAppActions actions,
                                                           QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_runCoordinator(runCoordinator)
    , m_actions(std::move(actions))
{
    connect(m_editor,
            &ConfigurationEditorModel::changed,
            this,
            &ConfigurationRunControlModel::changed);
    // With a null coordinator nothing is connected, and the reads below fall back to idle with no
    // operation.
    if (m_runCoordinator) {
        connect(m_runCoordinator,
                &RunCoordinator::activityChanged,
                this,
                &ConfigurationRunControlModel::changed);
        connect(m_runCoordinator,
                &RunCoordinator::activeOperationContextChanged,
                this,
                &ConfigurationRunControlModel::changed);
    }
}

RunnerActivity ConfigurationRunControlModel::activity() const
{
    // m_runCoordinator is a QPointer, so a coordinator destroyed after construction also reads as
    // null here.
    return m_runCoordinator ? m_runCoordinator->activity() : RunnerActivity::idle();
}

std::optional<RunnerOperation> ConfigurationRunControlModel::activeOperation() const
{
    return m_runCoordinator ? m_runCoordinator->activeOperation() : std::nullopt;
}

std::optional<ConfigurationRunControlState> ConfigurationRunControlModel::state() const
{
    // The editor's selected saved id decides the subject, so a draft yields no state.
    return ConfigurationRunControlState::derive(
            m_editor->selectedSavedConfigurationID(), activity(), activeOperation());
}

ConfigurationRunButton ConfigurationRunControlModel::button() const
{
    return ConfigurationRunButton::of(state(), m_editor->isDraft(), m_editor->canSave());
}

ConfigurationStatusCaption ConfigurationRunControlModel::caption() const
{
    return ConfigurationStatusCaption::of(
            ConfigurationStatusCaption::Inputs::of(*m_editor, activity(), activeOperation()));
}

void ConfigurationRunControlModel::trigger()
{
    // The state is taken at click time rather than at the last redraw, so the click acts on what
    // the coordinator is doing now.
    const std::optional<ConfigurationRunControlState> control = state();
    if (!control)
        return;
    switch (control->kind) {
    case ConfigurationRunControlState::Kind::stop:
        m_actions.call(&AppActions::stopOperation, control->operationID);
        return;
    case ConfigurationRunControlState::Kind::run:
        run();
        return;
    // These match the button's disabled kinds: nothing to do.
    case ConfigurationRunControlState::Kind::stopping:
    case ConfigurationRunControlState::Kind::blocked:
        return;
    }
}

void ConfigurationRunControlModel::run()
{
    // Checked again because run() does not rely on the button's enablement; m_isAwaitingWrite
    // drops a second Run while the first save is pending.
    if (m_isAwaitingWrite || m_editor->isDraft() || !m_editor->canSave())
        return;
    // The task is started and not awaited here; the QPointer lets it detect that the model was
    // destroyed during the write.
    runOnceWritten(QPointer(this));
}

// Stores what the editor shows first, without asking for activation, so that exactly that runs.
// A save the store could not write runs nothing: the editor shows the write error, and a run must
// not start what the window calls unsaved.
QCoro::Task<> ConfigurationRunControlModel::runOnceWritten(
        QPointer<ConfigurationRunControlModel> self)
{
    self->m_isAwaitingWrite = true;
    QCoro::Task<std::optional<RunnerConfiguration>> saving = self->m_editor->saveToDisk(false);
    const std::optional<RunnerConfiguration> stored = co_await std::move(saving);
    // The model may have been destroyed while suspended; touching it afterwards would use a freed
    // object.
    if (!self)
        co_return;
    self->m_isAwaitingWrite = false;
    // The awaiting flag belongs to no editor or coordinator signal, so the redraw for its end
    // comes from here.
    Q_EMIT self->changed();
    if (stored)
        self->m_actions.call(&AppActions::startInteractiveRun, *stored);
}
