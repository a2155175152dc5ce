/*
 * Sends desktop notifications over D-Bus to the "org.freedesktop.Notifications" server, and keeps
 * quiet when that fails. connection() picks the bus: the default constructor looks up the session
 * bus once, on first use, while the other constructor uses the connection it is given.
 * authorizationStatus() counts a server that answers GetServerInformation as permission, and
 * requestAuthorization() simply reuses that answer. add() hands the request to post(), which first
 * asks for the server's capabilities and then sends Notify, escaping the body when the server
 * reads markup.
 */
#include "FreedesktopNotificationCenter.h"

#include "SessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

#include <QCoro/QCoroDBusPendingCall>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
const QString applicationName = QStringLiteral("Quillstem");

QDBusMessage methodCall(const QString &method)
{
    return QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
}

// QtDBus takes the timeout as an int of milliseconds, so the default of 5000 ms is passed as 5000.
int timeoutMilliseconds(std::chrono::milliseconds timeout)
{
    return static_cast<int>(timeout.count());
}

// Asking for the server's name also starts a server that is only installed for activation.
QCoro::Task<bool> serverAnswers(QDBusConnection bus, std::chrono::milliseconds timeout)
{
    const QDBusPendingCall call = bus.asyncCall(methodCall(QStringLiteral("GetServerInformation")),
                                                timeoutMilliseconds(timeout));
    const QDBusMessage reply = co_await call;
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<> post(QDBusConnection bus,
                   NotificationRequest request,
                   std::chrono::milliseconds timeout)
{
    const QDBusPendingCall capabilitiesCall = bus.asyncCall(
            methodCall(QStringLiteral("GetCapabilities")), timeoutMilliseconds(timeout));
    const QDBusMessage capabilitiesReply = co_await capabilitiesCall;
    // A server that cannot name its capabilities would not show the notification either.
    if (capabilitiesReply.type() != QDBusMessage::ReplyMessage
        || capabilitiesReply.arguments().isEmpty())
        co_return;
    const QStringList capabilities = capabilitiesReply.arguments().constFirst().toStringList();

    QVariantMap hints;
    // The hint map stays empty unless sound is unwanted, so the server applies its own default.
    if (!request.playsDefaultSound)
        hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage notify = methodCall(QStringLiteral("Notify"));
    // The Notify arguments in order: application name, replaces-id 0 for a new notification, no
    // icon, summary, body, no actions, hints, and an expiry of -1, which leaves the duration to
    // the server.
    notify << applicationName << 0u << QString() << request.title
           << FreedesktopNotificationCenter::bodyText(
                      request.body, capabilities.contains(QStringLiteral("body-markup")))
           << QStringList() << hints << qint32(-1);
    // The server's answer (its own number for the notification) is of no use here.
    (void)bus.asyncCall(notify, timeoutMilliseconds(timeout));
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter()
    : m_looksUpSessionBus(true)
{ }

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection connection,
                                                             std::chrono::milliseconds replyTimeout)
    : m_connection(std::move(connection))
    , m_replyTimeout(replyTimeout)
{ }

// The session bus is looked up on the first call only, and the flag is cleared first so that a
// missing bus is not looked up again. The connected check runs on every call, so a bus that has
// dropped also yields nullopt.
std::optional<QDBusConnection> FreedesktopNotificationCenter::connection()
{
    if (m_looksUpSessionBus) {
        m_looksUpSessionBus = false;
        if (SessionBus::isConfigured())
            m_connection = QDBusConnection::sessionBus();
    }
    if (!m_connection || !m_connection->isConnected())
        return std::nullopt;
    return m_connection;
}

QCoro::Task<UserNotificationAuthorizationStatus>
FreedesktopNotificationCenter::authorizationStatus()
{
    const std::optional<QDBusConnection> bus = connection();
    if (!bus)
        co_return UserNotificationAuthorizationStatus::unavailable;
    const bool answers = co_await serverAnswers(*bus, m_replyTimeout);
    // An error reply or a timeout counts as unavailable, never as denied.
    co_return answers ? UserNotificationAuthorizationStatus::authorized
                      : UserNotificationAuthorizationStatus::unavailable;
}

QCoro::Task<bool> FreedesktopNotificationCenter::requestAuthorization()
{
    // Nothing to ask the user here: the permission is the server's presence.
    const UserNotificationAuthorizationStatus status = co_await authorizationStatus();
    co_return status == UserNotificationAuthorizationStatus::authorized;
}

void FreedesktopNotificationCenter::add(NotificationRequest request)
{
    const std::optional<QDBusConnection> bus = connection();
    if (!bus)
        return;
    // add() does not wait for post(), and nothing reports whether the notification was shown.
    post(*bus, std::move(request), m_replyTimeout);
}

QString FreedesktopNotificationCenter::bodyText(const QString &body, bool serverReadsMarkup)
{
    // With markup, a body such as "a<b>" becomes "a&lt;b&gt;"; without markup it is sent as it is.
    return serverReadsMarkup ? body.toHtmlEscaped() : body;
}
