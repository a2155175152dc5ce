/*
 * Maps the walkthrough's steps to and from their integer places and stable names, and gives the
 * Continue and Back moves. fromRawValue searches all() instead of casting, so only the five listed
 * values come back. forward and back move only among welcome, workflow and setup, and return any
 * other step unchanged.
 */
#include "OnboardingStep.h"

int OnboardingSteps::rawValue(OnboardingStep step)
{
    return static_cast<int>(step);
}

std::optional<OnboardingStep> OnboardingSteps::fromRawValue(int rawValue)
{
    // A linear scan over the five steps: 2 returns setup, while 5 or -1 match nothing and give
    // nullopt.
    for (OnboardingStep step : all()) {
        if (OnboardingSteps::rawValue(step) == rawValue)
            return step;
    }
    return std::nullopt;
}

const QList<OnboardingStep> &OnboardingSteps::all()
{
    // Built once on the first call and handed out by reference; fromRawValue relies on it listing
    // every step.
    static const QList<OnboardingStep> steps{OnboardingStep::welcome,
                                             OnboardingStep::workflow,
                                             OnboardingStep::setup,
                                             OnboardingStep::ready,
                                             OnboardingStep::menuBarReminder};
    return steps;
}

OnboardingStep OnboardingSteps::forward(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
        return OnboardingStep::workflow;
    case OnboardingStep::workflow:
        return OnboardingStep::setup;
    case OnboardingStep::setup:
    case OnboardingStep::ready:
    case OnboardingStep::menuBarReminder:
        break;
    }
    // setup, ready and menuBarReminder fall through to here, so forward(setup) returns setup
    // itself.
    return step;
}

OnboardingStep OnboardingSteps::back(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::workflow:
        return OnboardingStep::welcome;
    case OnboardingStep::setup:
        return OnboardingStep::workflow;
    case OnboardingStep::welcome:
    case OnboardingStep::ready:
    case OnboardingStep::menuBarReminder:
        break;
    }
    // welcome has nothing before it, so back(welcome) stays on welcome, as do ready and
    // menuBarReminder.
    return step;
}

QString OnboardingSteps::name(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
        return QStringLiteral("welcome");
    case OnboardingStep::workflow:
        return QStringLiteral("workflow");
    case OnboardingStep::setup:
        return QStringLiteral("setup");
    case OnboardingStep::ready:
        return QStringLiteral("ready");
    case OnboardingStep::menuBarReminder:
        return QStringLiteral("menuBarReminder");
    }
    // Reached only by a value cast from outside the five enumerators.
    return QString();
}
