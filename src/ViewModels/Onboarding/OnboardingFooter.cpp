/*
 * Derives the footer's state from the step and the editor's canSave flag alone; nothing is kept
 * between calls.
 */
#include "OnboardingFooter.h"

namespace {

QString titleOfPrimaryButton(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
        return QStringLiteral("Continue");
    case OnboardingStep::workflow:
        return QStringLiteral("Set Up a Project");
    case OnboardingStep::setup:
        return QStringLiteral("Save & Continue");
    case OnboardingStep::ready:
        return QStringLiteral("Start Using Quillstem");
    case OnboardingStep::menuBarReminder:
        return QStringLiteral("Keep Quillstem in the Panel");
    }
    // Reached only for a value outside the enumerators, which gets an empty title.
    return QString();
}

bool isEarlyStep(OnboardingStep step)
{
    return step == OnboardingStep::welcome || step == OnboardingStep::workflow
            || step == OnboardingStep::setup;
}

} // namespace

OnboardingFooter OnboardingFooter::forStep(OnboardingStep step, bool canSave)
{
    OnboardingFooter footer;
    // Back and skip differ only on welcome, which offers skip but has no earlier step to go back
    // to.
    footer.showsBackButton = step == OnboardingStep::workflow || step == OnboardingStep::setup;
    footer.showsSkipButton = isEarlyStep(step);
    if (isEarlyStep(step))
        footer.progressIndex = OnboardingSteps::rawValue(step);
    footer.primaryTitle = titleOfPrimaryButton(step);
    // canSave matters only on setup; on every other step the primary button stays enabled.
    footer.isPrimaryEnabled = step != OnboardingStep::setup || canSave;
    return footer;
}

QString OnboardingFooter::progressDescription() const
{
    if (!progressIndex)
        return QString();
    // The index is zero-based, hence the + 1.
    return QStringLiteral("Onboarding step %1 of %2").arg(*progressIndex + 1).arg(dotCount);
}
