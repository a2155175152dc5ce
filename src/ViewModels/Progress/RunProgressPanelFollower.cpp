#include "RunProgressPanelFollower.h"

#include "ViewModels/Progress/RunProgressViewModel.h"

#include <QPointer>

#include <QCoro/QCoroTimer>

#include <utility>

RunProgressPanelFollower::RunProgressPanelFollower(Kind kind,
                                                   RunProgressViewModel *model,
                                                   Surface surface,
                                                   Environment environment,
                                                   QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_model(model)
    , m_surface(std::move(surface))
    , m_environment(std::move(environment))
{
    if (!m_environment.sleep)
        m_environment.sleep = [](std::chrono::milliseconds duration) {
            return QCoro::sleepFor(duration);
        };
}

RunProgressPresentation RunProgressPanelFollower::preference() const
{
    return m_environment.presentationPreference ? m_environment.presentationPreference()
                                                : RunProgressPresentation::always;
}

void RunProgressPanelFollower::present(const RunnerOperationContext &context)
{
    const bool showsAtOnce = preference() == RunProgressPresentation::always;
    if (showsAtOnce && m_surface.isVisible && m_surface.isVisible())
        forgetOperation();
    else
        dismiss();
    m_currentOperationID = context.operation.id;
    // The command-line panel offers neither retry nor diagnostics, so it remembers nothing.
    if (m_kind == Kind::interactive)
        m_configuration = context.configuration;
    m_model->configure(context.configuration);
    if (showsAtOnce)
        showPanel(m_kind == Kind::commandLine);
}

void RunProgressPanelFollower::update(const QUuid &operationID,
                                      const RunnerActivity &activity,
                                      std::optional<qint32> processIdentifier,
                                      const std::optional<QString> &failureMessage)
{
    if (!m_currentOperationID || *m_currentOperationID != operationID)
        return;
    const RunnerActivity previous = m_model->activity();
    // Called for every chunk of output: the diagnostics are read only here, never copied twice.
    m_model->update(activity,
                    processIdentifier,
                    m_environment.diagnostics ? m_environment.diagnostics()
                                              : QList<BuildDiagnostic>{},
                    failureMessage);
    if (activity == previous)
        return;

    switch (activity.kind()) {
    case RunnerActivity::Kind::idle:
        // A failure stays on screen until the user or the next operation takes it away.
        if (previous.kind() != RunnerActivity::Kind::failed)
            dismiss();
        return;
    case RunnerActivity::Kind::preparing:
    case RunnerActivity::Kind::building:
    case RunnerActivity::Kind::launching:
    case RunnerActivity::Kind::stopping:
        cancelAutoClose();
        return;
    case RunnerActivity::Kind::running:
        scheduleAutoClose(operationID, false);
        return;
    case RunnerActivity::Kind::failed:
        cancelAutoClose();
        if (preference() == RunProgressPresentation::never) {
            dismiss();
            return;
        }
        // The user typing in another program learns of the failure from the desktop; their keys
        // keep going there.
        if (!showPanel() && m_kind == Kind::interactive && m_surface.askForAttention)
            m_surface.askForAttention();
        if (m_kind == Kind::commandLine)
            scheduleAutoClose(operationID, true);
        return;
    }
}

void RunProgressPanelFollower::dismiss()
{
    forgetOperation();
    if (m_surface.orderOut)
        m_surface.orderOut();
}

void RunProgressPanelFollower::forgetOperation()
{
    cancelAutoClose();
    m_currentOperationID.reset();
}

void RunProgressPanelFollower::windowClosed()
{
    forgetOperation();
}

void RunProgressPanelFollower::retry()
{
    if (m_configuration && m_environment.retry)
        m_environment.retry(*m_configuration);
}

void RunProgressPanelFollower::openDiagnostic(const BuildDiagnostic &diagnostic)
{
    if (!m_configuration) {
        if (m_environment.beep)
            m_environment.beep();
        return;
    }
    if (m_environment.openDiagnostic)
        m_environment.openDiagnostic(diagnostic, *m_configuration);
}

bool RunProgressPanelFollower::showPanel(bool centred)
{
    const bool tookKeyboard = m_surface.show && m_surface.show(centred);
    // The command-line panel leaves the focus with the terminal or agent that started the run;
    // the interactive one with the program or window the user types in.
    if (tookKeyboard && m_kind == Kind::interactive && m_environment.activateApplication)
        m_environment.activateApplication();
    return tookKeyboard;
}

void RunProgressPanelFollower::cancelAutoClose()
{
    ++m_autoCloseGeneration;
    m_autoClosePending = false;
}

void RunProgressPanelFollower::scheduleAutoClose(QUuid operationID, bool dismissing)
{
    cancelAutoClose();
    // A hidden command-line panel has nothing to hide; a later failure still shows it.
    if (m_kind == Kind::commandLine && !(m_surface.isVisible && m_surface.isVisible()))
        return;
    m_autoClosePending = true;
    autoCloseAfterSleep(QPointer<RunProgressPanelFollower>(this),
                        m_environment.sleep,
                        m_autoCloseGeneration,
                        operationID,
                        dismissing);
}

QCoro::Task<> RunProgressPanelFollower::autoCloseAfterSleep(QPointer<RunProgressPanelFollower> self,
                                                            Sleep sleep,
                                                            quint64 generation,
                                                            QUuid operationID,
                                                            bool dismissing)
{
    co_await sleep(autoCloseDelay);
    if (!self || self->m_autoCloseGeneration != generation || !self->m_currentOperationID
        || *self->m_currentOperationID != operationID)
        co_return;
    const RunnerActivity::Kind activity = self->m_model->activity().kind();
    if (self->m_kind == Kind::interactive) {
        // An open build log means the user is reading it: the panel stays.
        if (activity != RunnerActivity::Kind::running || self->m_model->isLogExpanded())
            co_return;
    } else if (activity != RunnerActivity::Kind::running
               && activity != RunnerActivity::Kind::failed) {
        co_return;
    }
    if (dismissing) {
        self->dismiss();
        co_return;
    }
    // The operation stays remembered, so a later failure of it shows the panel again.
    self->m_autoClosePending = false;
    if (self->m_surface.orderOut)
        self->m_surface.orderOut();
}
