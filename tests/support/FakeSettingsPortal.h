#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

// The settings portal on the test's session bus, on a connection of its own so that calls and
// announcements really travel through the bus. It answers the appearance setting as a desktop's
// portal does, a variant inside a variant.
class FakeSettingsPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString appearance = QStringLiteral("org.freedesktop.appearance");
    static inline const QString colorSchemeKey = QStringLiteral("color-scheme");

    // 1 prefers dark, 2 light, 0 nothing.
    uint colorScheme = 0;

    FakeSettingsPortal()
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                     QStringLiteral("fake-settings-portal")))
    { }

    ~FakeSettingsPortal() override
    {
        m_connection.unregisterService(service);
        m_connection.unregisterObject(path);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-settings-portal"));
    }

    bool start()
    {
        return m_connection.isConnected()
                && m_connection.registerObject(path, this, QDBusConnection::ExportAllSlots)
                && m_connection.registerService(service);
    }

    // What a desktop's portal sends when the user picks another style.
    bool announce(uint value)
    {
        colorScheme = value;
        QDBusMessage signal
                = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
        signal << appearance << colorSchemeKey
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        return m_connection.send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString &space, const QString &key)
    {
        if (space != appearance || key != colorSchemeKey)
            return QDBusVariant(QVariant(QString()));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(colorScheme))));
    }

private:
    QDBusConnection m_connection;
};
