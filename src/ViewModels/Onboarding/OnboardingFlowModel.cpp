/*
 * Holds the walkthrough's current step and the saved project's name. finishSetup and skipSetup
 * change both only through the two setters, so each change emits its signal, even when the value
 * is the same.
 */
#include "OnboardingFlowModel.h"

#include <utility>

OnboardingFlowModel::OnboardingFlowModel(QObject *parent)
    : QObject(parent)
{ }

void OnboardingFlowModel::setStep(OnboardingStep step)
{
    m_step = step;
    Q_EMIT stepChanged();
}

void OnboardingFlowModel::setConfiguredProjectName(std::optional<QString> name)
{
    m_configuredProjectName = std::move(name);
    Q_EMIT configuredProjectNameChanged();
}

std::optional<int> OnboardingFlowModel::progressIndex() const
{
    switch (m_step) {
    case OnboardingStep::welcome:
    case OnboardingStep::workflow:
    case OnboardingStep::setup:
        // Relies on the first three steps' raw values being the dot indexes.
        return OnboardingSteps::rawValue(m_step);
    case OnboardingStep::ready:
    case OnboardingStep::menuBarReminder:
        break;
    }
    return std::nullopt;
}

bool OnboardingFlowModel::showsBackButton() const
{
    return m_step == OnboardingStep::workflow || m_step == OnboardingStep::setup;
}

void OnboardingFlowModel::finishSetup(const QString &projectName)
{
    const QString trimmed = projectName.trimmed();
    setConfiguredProjectName(trimmed.isEmpty() ? fallbackProjectName() : trimmed);
    setStep(OnboardingStep::ready);
}

void OnboardingFlowModel::skipSetup()
{
    // On ready the saved name stays, the step does not change, and no signal is emitted.
    if (m_step == OnboardingStep::ready)
        return;
    setConfiguredProjectName(std::nullopt);
    setStep(OnboardingStep::menuBarReminder);
}
