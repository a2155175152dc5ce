#pragma once

#include "ViewModels/Onboarding/OnboardingStep.h"

#include <QObject>
#include <QString>

#include <optional>

// Which page of the walkthrough is showing, and the name the ready page shows once the first
// configuration was saved. It knows nothing of windows, configurations or animation: the view
// animates the changes it makes itself.
//
// Every assignment notifies, equal values included: a refused close on the reminder page assigns
// the same step again, and the view brings that page forward on it. Main thread only.
class OnboardingFlowModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(OnboardingStep step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(std::optional<QString> configuredProjectName READ configuredProjectName WRITE
                       setConfiguredProjectName NOTIFY configuredProjectNameChanged)

public:
    explicit OnboardingFlowModel(QObject *parent = nullptr);

    OnboardingStep step() const { return m_step; }
    void setStep(OnboardingStep step);
    std::optional<QString> configuredProjectName() const { return m_configuredProjectName; }
    void setConfiguredProjectName(std::optional<QString> name);

    // 0, 1, 2 on the first three steps; none on ready and the reminder, which show no dots.
    std::optional<int> progressIndex() const;
    // On workflow and setup only.
    bool showsBackButton() const;

    // The first configuration was saved: records its name, trimmed ("Your project" when
    // blank), and then moves to ready, so whoever follows the step already sees the name.
    void finishSetup(const QString &projectName);
    // Leaves without a configuration: the reminder page, name cleared. Nothing on ready, where a
    // configuration was saved and there is nothing to skip.
    void skipSetup();

    static QString fallbackProjectName() { return QStringLiteral("Your project"); }

Q_SIGNALS:
    // Every assignment, equal values included.
    void stepChanged();
    void configuredProjectNameChanged();

private:
    OnboardingStep m_step = OnboardingStep::welcome;
    std::optional<QString> m_configuredProjectName;
};
