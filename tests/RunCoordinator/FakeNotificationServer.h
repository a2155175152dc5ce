/*
 * Serves the org.freedesktop.Notifications interface on a separate named session-bus connection,
 * so a client in the test process reaches it only through the bus daemon. start() exports the
 * object and claims the well-known name. Notify records each call and emits notified. stop()
 * releases both, and the destructor calls it before closing the named connection.
 */
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A desktop notification server on the test's session bus, on a connection of its own so that
// calls really travel through the bus. It records what it was asked to show.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification
    {
        QString applicationName;
        uint replacesID = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    QStringList capabilities{QStringLiteral("body")};
    QList<Notification> notifications;

    // If the bus cannot be reached, m_connection is left unconnected and start() then returns
    // false.
    FakeNotificationServer()
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                     QStringLiteral("fake-notification-server")))
    { }

    ~FakeNotificationServer() override
    {
        stop();
        // Runs after stop(), so the service name is released while the connection still exists.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-server"));
    }

    bool start()
    {
        // Short-circuits in order: export only on a live connection, and claim the name only after
        // the object is registered. ExportAllSlots makes every public slot a bus method.
        return m_connection.isConnected()
                && m_connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                               this,
                                               QDBusConnection::ExportAllSlots)
                && m_connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    void stop()
    {
        m_connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

public Q_SLOTS:
    // Returns the new list size as the id, so the first call answers 1 and the second 2.
    // replacesID is stored but never merges entries.
    uint Notify(const QString &applicationName,
                uint replacesID,
                const QString &icon,
                const QString &summary,
                const QString &body,
                const QStringList &actions,
                const QVariantMap &hints,
                int expireTimeout)
    {
        notifications.append(
                {applicationName, replacesID, icon, summary, body, actions, hints, expireTimeout});
        Q_EMIT notified();
        return uint(notifications.size());
    }

    QStringList GetCapabilities() { return capabilities; }

    // Qt turns the non-const reference parameters into extra out-arguments of the reply, after the
    // returned name.
    QString GetServerInformation(QString &vendor, QString &version, QString &specificationVersion)
    {
        vendor = QStringLiteral("Quillstem tests");
        version = QStringLiteral("1");
        specificationVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notification-server");
    }

Q_SIGNALS:
    void notified();

private:
    QDBusConnection m_connection;
};
