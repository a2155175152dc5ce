#pragma once

#include "Platform/UserNotificationAuthorizationStatus.h"

#include <QString>

#include <QCoro/QCoroTask>

// One notification to show at once.
struct NotificationRequest
{
    QString identifier;
    QString title;
    QString body;
    // The desktop's own notification sound; false for a silent notification.
    bool playsDefaultSound = true;

    bool operator==(const NotificationRequest &) const = default;
};

// The desktop's notification service, as much of it as the failure notification needs: what the
// user allows, asking for permission, and showing a notification. Every operation returns without
// blocking; a service that does not answer counts as refusing.
class NotificationCenter
{
public:
    virtual ~NotificationCenter() = default;

    virtual QCoro::Task<UserNotificationAuthorizationStatus> authorizationStatus() = 0;
    // For alerts and sounds; true when granted.
    virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Returns at once; a notification that cannot be shown is dropped without a word.
    virtual void add(NotificationRequest request) = 0;
};
