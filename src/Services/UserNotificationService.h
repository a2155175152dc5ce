#pragma once

#include "Services/UserNotificationServicing.h"

#include <QObject>
#include <QString>

#include <memory>

class NotificationCenter;

// Tells the user through a desktop notification that a run failed. Permission is asked the first
// time and the notification posted only once granted; with permission refused, or no way to
// notify at all, it stays silent. Whether to notify at all is the caller's decision.
class UserNotificationService : public QObject, public UserNotificationServicing
{
    Q_OBJECT

public:
    static constexpr qsizetype maximumBodyCharacterCount = 500;

    // The desktop's notification server.
    explicit UserNotificationService(QObject *parent = nullptr);
    explicit UserNotificationService(std::shared_ptr<NotificationCenter> center,
                                     QObject *parent = nullptr);

    void notifyRunFailure(const QString &configurationName, const QString &message) override;
    QCoro::Task<UserNotificationAuthorizationStatus> authorizationStatus() override;
    QCoro::Task<bool> requestAuthorization() override;
    // The settings program of a desktop we know; elsewhere nothing opens.
    void openSystemSettings() override;
    bool canOpenSystemSettings() const override;

    // "Quillstem couldn’t run <name>", the message's first 500 characters, the default sound and a
    // new identifier.
    static void postFailureNotification(NotificationCenter &center,
                                        const QString &configurationName,
                                        const QString &message);

private:
    std::shared_ptr<NotificationCenter> m_center;
};
