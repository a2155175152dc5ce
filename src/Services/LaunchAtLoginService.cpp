/*
 * Maps the login item's raw status onto Status and builds the standard service, whose functions
 * each hold a copy of the registration.
 */
#include "LaunchAtLoginService.h"

LaunchAtLoginService::Status LaunchAtLoginService::status(int rawValue)
{
    // std::min folds every value above 3 into the last case, so 7 is unavailable; a negative value
    // reaches default too.
    switch (std::min(rawValue, 3)) {
    case 0:
        return Status::disabled;
    case 1:
        return Status::enabled;
    case 2:
        return Status::requiresApproval;
    default:
        return Status::unavailable;
    }
}

LaunchAtLoginService LaunchAtLoginService::standard(LoginItemRegistration registration,
                                                    std::function<void(const QUrl &)> openURL)
{
    return LaunchAtLoginService{
            [registration] { return status(registration.rawStatus()); },
            [registration] { return registration.registerItem(); },
            [registration] { return registration.unregisterItem(); },
            [registration, openURL] {
                // With no openURL given, nothing is opened.
                if (openURL)
                    openURL(registration.settingsURL());
            },
    };
}
