#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class UserNotificationServicing;
enum class UserNotificationAuthorizationStatus;

enum class FailureNotificationAuthorizationStatus {
    unknown, // not read yet
    notDetermined, // the user has not been asked
    authorized,
    denied,
    unavailable, // the desktop has no notification service at all
};

// The three questions the Behavior pane asks about notification permission, as functions so
// that tests can answer them.
struct FailureNotificationAuthorizationService
{
    std::function<QCoro::Task<FailureNotificationAuthorizationStatus>()> currentStatus;
    // Asks the user, then reads the permission afresh: the status afterwards is what counts,
    // not whether the request said it was granted.
    std::function<QCoro::Task<FailureNotificationAuthorizationStatus>()> requestAuthorization;
    std::function<void()> openSystemSettings;
    // Whether openSystemSettings has anywhere to go on this desktop.
    std::function<bool()> canOpenSystemSettings = [] {
        return true;
    };

    // Quiet and temporary permission count as authorized; a desktop without a notification
    // service is said so; anything unknown counts as denied.
    static FailureNotificationAuthorizationStatus status(
            UserNotificationAuthorizationStatus systemStatus);
    // Over the run coordinator's notification service, which must outlive what this returns.
    static FailureNotificationAuthorizationService standard(
            UserNotificationServicing *notifications);
};
