#pragma once

// The onboarding walkthrough as the application coordinator reaches it. Its completion action
// is called when onboarding ends, whichever way it ended.
class OnboardingWindowControlling
{
public:
    virtual ~OnboardingWindowControlling() = default;

    // Shows the window centred and in front; the window brings the application forward itself.
    virtual void showWindow() = 0;
    // Starts again at the first step with the active configuration (or a new one) and shows it.
    virtual void replay() = 0;
};
