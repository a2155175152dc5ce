/*
 * Tracks the failure-notification authorization status through a service made of callable members,
 * and publishes a status only when it differs from the last one. refreshStatus only reads the
 * status, while requestAuthorizationIfNeeded also asks the user when the status is undetermined.
 */
#include "FailureNotificationSettingsModel.h"

#include <QPointer>

FailureNotificationSettingsModel::FailureNotificationSettingsModel(
        FailureNotificationAuthorizationService service, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
{ }

QCoro::Task<> FailureNotificationSettingsModel::refreshStatus()
{
    QPointer<FailureNotificationSettingsModel> self(this);
    // The callable is copied before awaiting, so it stays valid if the model is destroyed
    // mid-await; the QPointer then skips publishing.
    const auto currentStatus = m_service.currentStatus;
    const FailureNotificationAuthorizationStatus status = co_await currentStatus();
    if (self)
        self->publish(status);
}

QCoro::Task<> FailureNotificationSettingsModel::requestAuthorizationIfNeeded()
{
    QPointer<FailureNotificationSettingsModel> self(this);
    // The whole service is copied for the same reason, since up to two awaits follow.
    const FailureNotificationAuthorizationService service = m_service;
    FailureNotificationAuthorizationStatus status = co_await service.currentStatus();
    if (!self)
        co_return;
    // The user is prompted only while undetermined; any other status is published as it is.
    if (status == FailureNotificationAuthorizationStatus::notDetermined) {
        status = co_await service.requestAuthorization();
        if (!self)
            co_return;
    }
    self->publish(status);
}

void FailureNotificationSettingsModel::openSystemSettings()
{
    m_service.openSystemSettings();
}

bool FailureNotificationSettingsModel::canOpenSystemSettings() const
{
    // An empty canOpenSystemSettings counts as false instead of being called.
    return m_service.canOpenSystemSettings && m_service.canOpenSystemSettings();
}

void FailureNotificationSettingsModel::publish(FailureNotificationAuthorizationStatus status)
{
    if (status == m_authorizationStatus)
        return;
    m_authorizationStatus = status;
    Q_EMIT authorizationStatusChanged();
}
