#pragma once

#include "NotificationCenter.h"

#include <QDBusConnection>

#include <chrono>
#include <optional>

// Notifications through the desktop's notification server ("org.freedesktop.Notifications" on
// the session bus). This desktop never prompts: a server that answers counts as permission; no
// session bus, no server or no answer in time means there is no service to show anything, and a
// failure stays silent.
class FreedesktopNotificationCenter final : public NotificationCenter
{
public:
    static constexpr std::chrono::milliseconds defaultReplyTimeout{5000};

    // The user's session bus, looked up at the first use and never started for us: without an
    // address in the environment or a bus socket in the runtime folder there is none.
    FreedesktopNotificationCenter();
    explicit FreedesktopNotificationCenter(QDBusConnection connection,
                                           std::chrono::milliseconds replyTimeout
                                           = defaultReplyTimeout);

    QCoro::Task<UserNotificationAuthorizationStatus> authorizationStatus() override;
    QCoro::Task<bool> requestAuthorization() override;
    void add(NotificationRequest request) override;

    // The body as the server shows it: servers that read markup get the text escaped, so that
    // a build's output can never turn into links or formatting.
    static QString bodyText(const QString &body, bool serverReadsMarkup);

private:
    std::optional<QDBusConnection> connection();

    std::optional<QDBusConnection> m_connection;
    bool m_looksUpSessionBus = false;
    std::chrono::milliseconds m_replyTimeout = defaultReplyTimeout;
};
