#pragma once

#include <functional>

// How the application presents itself: with a Dock icon and menu bar (regular), as a menu-bar
// extra only (accessory), or not at all (prohibited).
enum class ActivationPolicy { regular, accessory, prohibited };

// The two functions through which the application reads and changes its Dock presence. Copies
// share one state, as they would share one application object.
struct ApplicationPresenceController
{
    std::function<ActivationPolicy()> activationPolicyProvider;
    // True when the desktop accepted the policy.
    std::function<bool(ActivationPolicy)> activationPolicySetter;

    // This desktop has no Dock: the process-wide presence remembers what was asked for and
    // accepts every change. It starts regular, as a launched application does.
    static ApplicationPresenceController standard();
    // The same, over a state of its own.
    static ApplicationPresenceController remembering(ActivationPolicy initial);
};
