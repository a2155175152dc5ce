/*
 * Tests which program DesktopNotificationSettings::command picks to open notification settings for
 * a desktop name. Each row gives a desktop string, the programs taken as installed, and the
 * expected program path and arguments. The lookup handed to command resolves a program name only
 * when the row lists it as installed. An empty expected list stands for no command, because a
 * missing result is compared as an empty list.
 */
#include "Platform/DesktopNotificationSettings.h"
#include "support/TestMain.h"

class TestDesktopNotificationSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void command_data();
    void command();
};

void TestDesktopNotificationSettings::command_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QStringList>("installed");
    // Empty: nothing to open.
    QTest::addColumn<QStringList>("expected");
    const QStringList gnome{QStringLiteral("/bin/gnome-control-center"),
                            QStringLiteral("notifications")};
    QTest::newRow("GNOME") << "GNOME" << QStringList{"gnome-control-center"} << gnome;
    // The desktop name here is a colon-separated list whose first entry is unknown, and the GNOME
    // entry after it still picks the GNOME command.
    QTest::newRow("Ubuntu's GNOME, first name unknown")
            << "ubuntu:GNOME" << QStringList{"gnome-control-center"} << gnome;
    QTest::newRow("lower case") << "gnome" << QStringList{"gnome-control-center"} << gnome;
    QTest::newRow("GNOME without its settings program")
            << "GNOME" << QStringList{} << QStringList{};
    // With both programs installed, the one without the suffix is chosen.
    QTest::newRow("KDE Plasma 6") << "KDE" << QStringList{"systemsettings", "systemsettings5"}
                                  << QStringList{"/bin/systemsettings", "kcm_notifications"};
    QTest::newRow("KDE Plasma 5") << "KDE" << QStringList{"systemsettings5"}
                                  << QStringList{"/bin/systemsettings5", "kcm_notifications"};
    QTest::newRow("Xfce") << "XFCE" << QStringList{"xfce4-notifyd-config"}
                          << QStringList{"/bin/xfce4-notifyd-config"};
    QTest::newRow("an unknown desktop")
            << "i3" << QStringList{"gnome-control-center"} << QStringList{};
    QTest::newRow("no desktop named") << "" << QStringList{"gnome-control-center"} << QStringList{};
}

void TestDesktopNotificationSettings::command()
{
    QFETCH(QString, desktop);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, expected);
    const auto found = DesktopNotificationSettings::command(desktop, [&](const QString &name) {
        // "/bin/" + name for a listed program and an empty string otherwise, so each expected path
        // starts with "/bin/".
        return installed.contains(name) ? QStringLiteral("/bin/") + name : QString();
    });
    // value_or turns "no command" into an empty list, which is what the rows for an unknown or
    // missing settings program expect.
    QCOMPARE(found.value_or(QStringList{}), expected);
}

QS_REGISTER_TEST(TestDesktopNotificationSettings);
#include "tst_DesktopNotificationSettings.moc"
