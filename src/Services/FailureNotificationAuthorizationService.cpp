/*
 * Maps the system's notification authorization states onto the app's smaller set, and builds a
 * service whose four callbacks forward to a UserNotificationServicing. status folds authorized,
 * provisional and ephemeral into authorized. The request callback reports the state read after the
 * request, not the request's own result.
 */
#include "FailureNotificationAuthorizationService.h"

#include "Services/UserNotificationServicing.h"

FailureNotificationAuthorizationStatus FailureNotificationAuthorizationService::status(
        UserNotificationAuthorizationStatus systemStatus)
{
    switch (systemStatus) {
    case UserNotificationAuthorizationStatus::notDetermined:
        return FailureNotificationAuthorizationStatus::notDetermined;
    case UserNotificationAuthorizationStatus::authorized:
    case UserNotificationAuthorizationStatus::provisional:
    case UserNotificationAuthorizationStatus::ephemeral:
        return FailureNotificationAuthorizationStatus::authorized;
    case UserNotificationAuthorizationStatus::unavailable:
        return FailureNotificationAuthorizationStatus::unavailable;
    case UserNotificationAuthorizationStatus::denied:
        // Breaks out to the shared return below, which also covers any value outside the listed
        // cases.
        break;
    }
    return FailureNotificationAuthorizationStatus::denied;
}

// Each callback captures the raw pointer, so notifications must outlive the returned service.
FailureNotificationAuthorizationService FailureNotificationAuthorizationService::standard(
        UserNotificationServicing *notifications)
{
    return FailureNotificationAuthorizationService{
            [notifications]() -> QCoro::Task<FailureNotificationAuthorizationStatus> {
                const UserNotificationAuthorizationStatus current
                        = co_await notifications->authorizationStatus();
                co_return status(current);
            },
            [notifications]() -> QCoro::Task<FailureNotificationAuthorizationStatus> {
                // The request's result is discarded; only the status read afterwards is reported.
                co_await notifications->requestAuthorization();
                const UserNotificationAuthorizationStatus afterwards
                        = co_await notifications->authorizationStatus();
                co_return status(afterwards);
            },
            [notifications] { notifications->openSystemSettings(); },
            [notifications] { return notifications->canOpenSystemSettings(); },
    };
}
