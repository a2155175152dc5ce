#pragma once

#include "Views/WindowControlling.h"

// The onboarding walkthrough as the application coordinator reaches it. When onboarding ends,
// whichever way it ended, the window calls AppActions::completeOnboarding. showWindow() shows it
// centred and in front; the window brings the application forward itself.
class OnboardingWindowControlling : public WindowControlling
{
public:
    // Starts again at the first step and shows it. The setup step starts from a new draft, never
    // from the active configuration: replaying the walkthrough changes no saved configuration.
    virtual void replay() = 0;
};
