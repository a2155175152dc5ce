/*
 * Posts run-failure notifications through a notification center, which is the freedesktop one by
 * default. notifyRunFailure starts a coroutine it does not await; that coroutine reads the
 * permission, asks once when no decision exists, and posts only when allowed and while the service
 * still exists. The other methods pass straight through to the center or to the desktop settings
 * helper.
 */
#include "UserNotificationService.h"

#include "Models/Graphemes.h"
#include "Platform/DesktopNotificationSettings.h"
#include "Platform/FreedesktopNotificationCenter.h"
#include "Platform/NotificationCenter.h"

#include <QPointer>
#include <QUuid>

namespace {

// The answers may come long after the failure; by then the service may be gone, and then
// nothing is posted.
QCoro::Task<> notify(QPointer<UserNotificationService> service,
                     std::shared_ptr<NotificationCenter> center,
                     QString configurationName,
                     QString message)
{
    // The center is held by shared_ptr in the frame, so it stays valid across both awaits even
    // after the service is gone.
    const UserNotificationAuthorizationStatus status = co_await center->authorizationStatus();
    switch (status) {
    // These three statuses allow posting without asking the user.
    case UserNotificationAuthorizationStatus::authorized:
    case UserNotificationAuthorizationStatus::provisional:
    case UserNotificationAuthorizationStatus::ephemeral:
        if (service)
            UserNotificationService::postFailureNotification(*center, configurationName, message);
        co_return;
    case UserNotificationAuthorizationStatus::notDetermined: {
        // The user is asked only when no decision exists yet; a refusal ends silently.
        const bool granted = co_await center->requestAuthorization();
        if (granted && service)
            UserNotificationService::postFailureNotification(*center, configurationName, message);
        co_return;
    }
    // Nothing is posted, and the user is not asked.
    case UserNotificationAuthorizationStatus::denied:
    case UserNotificationAuthorizationStatus::unavailable:
        co_return;
    }
}

} // namespace

UserNotificationService::UserNotificationService(QObject *parent)
    : UserNotificationService(std::make_shared<FreedesktopNotificationCenter>(), parent)
{ }

UserNotificationService::UserNotificationService(std::shared_ptr<NotificationCenter> center,
                                                 QObject *parent)
    : QObject(parent)
    , m_center(std::move(center))
{ }

void UserNotificationService::notifyRunFailure(const QString &configurationName,
                                               const QString &message)
{
    // The QPointer turns null if the service is destroyed, and the coroutine checks it after each
    // answer before posting.
    notify(QPointer(this), m_center, configurationName, message);
}

QCoro::Task<UserNotificationAuthorizationStatus> UserNotificationService::authorizationStatus()
{
    return m_center->authorizationStatus();
}

QCoro::Task<bool> UserNotificationService::requestAuthorization()
{
    return m_center->requestAuthorization();
}

void UserNotificationService::openSystemSettings()
{
    DesktopNotificationSettings::open();
}

bool UserNotificationService::canOpenSystemSettings() const
{
    return DesktopNotificationSettings::command().has_value();
}

void UserNotificationService::postFailureNotification(NotificationCenter &center,
                                                      const QString &configurationName,
                                                      const QString &message)
{
    NotificationRequest request;
    // Each notification gets a new UUID, written in upper case without braces.
    request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.title = QStringLiteral("Quillstem couldn\u2019t run ") + configurationName;
    // The body is cut to maximumBodyCharacterCount (500) by Graphemes::truncated.
    request.body = Graphemes::truncated(message, maximumBodyCharacterCount);
    request.playsDefaultSound = true;
    center.add(std::move(request));
}
