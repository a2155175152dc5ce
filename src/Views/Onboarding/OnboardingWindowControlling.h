#pragma once

#include "Views/WindowControlling.h"

// The onboarding walkthrough as the application coordinator reaches it. When onboarding ends,
// whichever way it ended, the window calls AppActions::completeOnboarding. showWindow() shows it
// centred and in front; the window brings the application forward itself.
class OnboardingWindowControlling : public WindowControlling
{
public:
    // Starts again at the first step with the active configuration (or a new one) and shows it.
    virtual void replay() = 0;
};
