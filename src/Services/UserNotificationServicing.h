#pragma once

#include "Platform/UserNotificationAuthorizationStatus.h"

#include <QString>

#include <QCoro/QCoroTask>

// The notification service of the run coordinator: it posts a notification when a run fails and
// answers the settings window's questions about permission. The run coordinator holds it only
// through this interface; tests use fakes.
class UserNotificationServicing
{
public:
    virtual ~UserNotificationServicing() = default;

    // Returns at once; asks for permission the first time and posts only when granted.
    virtual void notifyRunFailure(const QString &configurationName, const QString &message) = 0;

    // Reads the permission without asking the user.
    virtual QCoro::Task<UserNotificationAuthorizationStatus> authorizationStatus() = 0;
    // Asks the user for permission to show alerts and play sounds; true when granted.
    virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Opens the desktop's notification settings where it has them.
    virtual void openSystemSettings() = 0;
    // Whether this desktop has notification settings we know how to open.
    virtual bool canOpenSystemSettings() const = 0;
};
