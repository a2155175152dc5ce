/*
 * Keeps the activation policy in memory: the getter and setter lambdas share one heap value
 * through a shared pointer.
 */
#include "ApplicationPresenceController.h"

#include <memory>

ApplicationPresenceController ApplicationPresenceController::standard()
{
    // Initialized once, so every copy that standard() returns shares that one policy.
    static const ApplicationPresenceController shared = remembering(ActivationPolicy::regular);
    return shared;
}

ApplicationPresenceController ApplicationPresenceController::remembering(ActivationPolicy initial)
{
    const auto policy = std::make_shared<ActivationPolicy>(initial);
    return ApplicationPresenceController{
            [policy] { return *policy; },
            [policy](ActivationPolicy wanted) {
                *policy = wanted;
                return true;
            },
    };
}
