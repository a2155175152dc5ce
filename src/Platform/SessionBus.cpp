/*
 * Reports a session bus only when the environment names one or the runtime folder holds its
 * socket. Only then is Qt's sessionBus() asked, and an unconnected result counts as none.
 */
#include "SessionBus.h"

#include <QFileInfo>

namespace SessionBus {

bool isConfigured()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeFolder.isEmpty() && QFileInfo::exists(runtimeFolder + QStringLiteral("/bus"));
}

std::optional<QDBusConnection> connection()
{
    if (!isConfigured())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

} // namespace SessionBus
