#pragma once

#include "ViewModels/Onboarding/OnboardingStep.h"

#include <QString>

#include <optional>

// What the walkthrough's footer shows on a step: the navigation buttons, the progress dots and
// the primary button with its title.
struct OnboardingFooter
{
    bool showsBackButton = false;
    bool showsSkipButton = false;
    // The wide dot; none hides the dots (their slot stays).
    std::optional<int> progressIndex;
    QString primaryTitle;
    bool isPrimaryEnabled = true;

    // `canSave` is the editor's: on setup the primary button saves and waits for it.
    static OnboardingFooter forStep(OnboardingStep step, bool canSave);

    // What a screen reader says of the dots: "Onboarding step 2 of 3"; empty without dots.
    QString progressDescription() const;

    static constexpr int dotCount = 3;

    bool operator==(const OnboardingFooter &) const = default;
};
