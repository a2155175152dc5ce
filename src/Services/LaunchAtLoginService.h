#pragma once

#include "Platform/LoginItemRegistration.h"

#include <QUrl>

#include <expected>
#include <functional>

// The application's own login item as four functions, so that the settings model can be tested
// against any login item. The standard service works on the desktop's autostart entry.
struct LaunchAtLoginService
{
    enum class Status {
        disabled, // not registered
        enabled,
        requiresApproval, // registered, waiting for the user in the desktop's settings
        unavailable, // not found, and any status beyond these
    };

    std::function<Status()> statusProvider;
    // Failures come back as the login item's own error, unchanged; the caller reads the status
    // again.
    std::function<std::expected<void, LoginItemError>()> registerAction;
    std::function<std::expected<void, LoginItemError>()> unregisterAction;
    std::function<void()> openSystemSettingsAction;

    // The raw status clamped to 3: 0 disabled, 1 enabled, 2 requires approval, 3 and above
    // (and anything negative, which no login item reports) unavailable.
    static Status status(int rawValue);
    // Over the given login item; the settings are opened through the desktop function given.
    static LaunchAtLoginService standard(LoginItemRegistration registration,
                                         std::function<void(const QUrl &)> openURL);
};
