#pragma once

#include "Services/FailureNotificationAuthorizationService.h"

#include <QObject>

#include <QCoro/QCoroTask>

// Whether failure notifications can reach the user, for the Behavior pane. The switch itself is
// a preference; this model only reads the permission and asks for it when the switch turns on.
class FailureNotificationSettingsModel : public QObject
{
    Q_OBJECT

public:
    explicit FailureNotificationSettingsModel(FailureNotificationAuthorizationService service,
                                              QObject *parent = nullptr);

    FailureNotificationAuthorizationStatus authorizationStatus() const
    {
        return m_authorizationStatus;
    }

    // Reads the permission; never asks the user.
    QCoro::Task<> refreshStatus();
    // Asks the user only while nobody has asked yet; publishes what holds afterwards. Of two
    // overlapping calls, the one that finishes last is shown.
    QCoro::Task<> requestAuthorizationIfNeeded();
    void openSystemSettings();
    // Whether the desktop has notification settings to open; the pane hides its button if not.
    bool canOpenSystemSettings() const;

Q_SIGNALS:
    void authorizationStatusChanged();

private:
    void publish(FailureNotificationAuthorizationStatus status);

    FailureNotificationAuthorizationService m_service;
    FailureNotificationAuthorizationStatus m_authorizationStatus
            = FailureNotificationAuthorizationStatus::unknown;
};
