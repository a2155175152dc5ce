/*
 * Exercises DesktopColorScheme at three levels: its parsers for each settings source, fed one
 * table row at a time; its lookup across files in a temporary config directory, both through the
 * static fromFiles and through an instance with no bus; and a live instance talking to a fake
 * settings portal on the session bus. GTK_THEME is cleared around every test function, so a value
 * set by one row cannot leak into the next. The portal test checks four things: the instance
 * answers from files at once, then takes the portal's answer, follows its announced changes, and
 * holds a bus match rule for them.
 */
#include "Platform/DesktopColorScheme.h"
#include "support/FakeSettingsPortal.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>

using Scheme = DesktopColorScheme::Scheme;

namespace {

// The match rules the bus holds for a connection, as its statistics interface tells them.
QStringList matchRules(const QString &connection)
{
    using Rules = QMap<QString, QStringList>;
    // The map type must be registered before QDBusReply can demarshal the reply into it.
    qDBusRegisterMetaType<Rules>();
    const QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_qs,
                                                             u"/org/freedesktop/DBus"_qs,
                                                             u"org.freedesktop.DBus.Debug.Stats"_qs,
                                                             u"GetAllMatchRules"_qs);
    const QDBusReply<Rules> rules = QDBusConnection::sessionBus().call(call);
    // If the call fails, the reply is invalid and an empty list comes back. A connection the bus
    // lists no rules for also gives an empty list, so the caller just sees no subscription.
    return rules.isValid() ? rules.value().value(connection) : QStringList();
}

// Creates the parent directories first, so nested paths such as gtk-4.0/settings.ini can be
// written into a fresh temporary directory. Returns false if the file cannot be opened or the
// write is short.
bool write(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

class TestDesktopColorScheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Cleared both before and after each test, because filesInTheirOrder sets GTK_THEME for some
    // rows and the code under test reads it.
    void init() { qunsetenv("GTK_THEME"); }
    void cleanup() { qunsetenv("GTK_THEME"); }
    void settingsSay_data();
    void settingsSay();
    void filesInTheirOrder_data();
    void filesInTheirOrder();
    void thePortalDecidesAndIsFollowed();
};

void TestDesktopColorScheme::settingsSay_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Scheme>("scheme");

    // Wraps the number the way the portal sends it, a value inside a D-Bus variant. The "bare
    // number" row checks that an unwrapped uint is accepted too.
    const auto portal = [](uint value) {
        return QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    };
    // Per these rows, 1 means dark, 2 means light, and 0 or any other number gives unknown, as
    // does a non-numeric value.
    QTest::newRow("portal: prefers dark") << u"portal"_qs << portal(1) << Scheme::dark;
    QTest::newRow("portal: prefers light") << u"portal"_qs << portal(2) << Scheme::light;
    QTest::newRow("portal: no preference") << u"portal"_qs << portal(0) << Scheme::unknown;
    QTest::newRow("portal: a value it does not define")
            << u"portal"_qs << portal(7) << Scheme::unknown;
    QTest::newRow("portal: not a number")
            << u"portal"_qs << QVariant(u"dark"_qs) << Scheme::unknown;
    QTest::newRow("portal: a bare number") << u"portal"_qs << QVariant(1u) << Scheme::dark;

    // Either a ":dark" variant or a name containing dark in either case, as in "Arc-Dark", gives
    // dark. Any other name gives light, and an empty string gives unknown.
    QTest::newRow("GTK_THEME with a dark variant")
            << u"theme"_qs << QVariant(u"Adwaita:dark"_qs) << Scheme::dark;
    QTest::newRow("GTK_THEME, a dark theme by name")
            << u"theme"_qs << QVariant(u"Arc-Dark"_qs) << Scheme::dark;
    QTest::newRow("GTK_THEME, a light theme")
            << u"theme"_qs << QVariant(u"Adwaita"_qs) << Scheme::light;
    QTest::newRow("GTK_THEME unset") << u"theme"_qs << QVariant(QString()) << Scheme::unknown;

    // The dark preference counts as 1 or as true, with spaces allowed around '=', but only inside
    // the [Settings] group. A theme name containing dark also gives dark.
    QTest::newRow("GTK: prefers dark")
            << u"gtk"_qs
            << QVariant(QByteArray("[Settings]\ngtk-application-prefer-dark-theme=1\n"))
            << Scheme::dark;
    QTest::newRow("GTK: prefers dark, written as true")
            << u"gtk"_qs
            << QVariant(QByteArray("[Settings]\ngtk-theme-name=Adwaita\n"
                                   "gtk-application-prefer-dark-theme = true\n"))
            << Scheme::dark;
    QTest::newRow("GTK: a dark theme's name")
            << u"gtk"_qs << QVariant(QByteArray("[Settings]\ngtk-theme-name=Yaru-dark\n"))
            << Scheme::dark;
    QTest::newRow("GTK: a light theme, no dark preference")
            << u"gtk"_qs
            << QVariant(QByteArray("[Settings]\ngtk-theme-name=Adwaita\n"
                                   "gtk-application-prefer-dark-theme=0\n"))
            << Scheme::light;
    QTest::newRow("GTK: the key in another group")
            << u"gtk"_qs << QVariant(QByteArray("[Other]\ngtk-application-prefer-dark-theme=1\n"))
            << Scheme::unknown;
    QTest::newRow("GTK: empty") << u"gtk"_qs << QVariant(QByteArray()) << Scheme::unknown;

    // The judgement comes from the RGB triple of BackgroundNormal in [Colors:Window]. For example,
    // 32,35,38 gives dark and 239,240,241 gives light. A component above 255 gives unknown, and a
    // file without that colour also gives unknown.
    QTest::newRow("KDE: Breeze Dark's window")
            << u"kde"_qs
            << QVariant(QByteArray("[General]\nColorScheme=BreezeDark\n\n[Colors:Window]\n"
                                   "BackgroundNormal=32,35,38\n"))
            << Scheme::dark;
    QTest::newRow("KDE: Breeze's window")
            << u"kde"_qs << QVariant(QByteArray("[Colors:Window]\nBackgroundNormal=239,240,241\n"))
            << Scheme::light;
    QTest::newRow("KDE: a colour out of range")
            << u"kde"_qs << QVariant(QByteArray("[Colors:Window]\nBackgroundNormal=300,0,0\n"))
            << Scheme::unknown;
    QTest::newRow("KDE: no colour scheme")
            << u"kde"_qs << QVariant(QByteArray("[General]\n")) << Scheme::unknown;
}

void TestDesktopColorScheme::settingsSay()
{
    QFETCH(QString, source);
    QFETCH(QVariant, value);
    QFETCH(Scheme, scheme);
    // The source column picks the parser, and the variant is converted to the type that parser
    // takes.
    if (source == QLatin1String("portal"))
        QCOMPARE(DesktopColorScheme::fromPortal(value), scheme);
    else if (source == QLatin1String("theme"))
        QCOMPARE(DesktopColorScheme::fromThemeName(value.toString()), scheme);
    else if (source == QLatin1String("gtk"))
        QCOMPARE(DesktopColorScheme::fromGtkSettings(value.toByteArray()), scheme);
    else
        QCOMPARE(DesktopColorScheme::fromKdeGlobals(value.toByteArray()), scheme);
}

void TestDesktopColorScheme::filesInTheirOrder_data()
{
    // Each column holds the contents of one source. An empty array means that source is left
    // absent, and "pipe" in gtk3 means a FIFO is created in place of the file.
    QTest::addColumn<QByteArray>("theme");
    QTest::addColumn<QByteArray>("gtk4");
    QTest::addColumn<QByteArray>("gtk3");
    QTest::addColumn<QByteArray>("kde");
    QTest::addColumn<Scheme>("scheme");

    const QByteArray gtkDark("[Settings]\ngtk-application-prefer-dark-theme=1\n");
    const QByteArray gtkLight("[Settings]\ngtk-theme-name=Adwaita\n");
    const QByteArray kdeDark("[Colors:Window]\nBackgroundNormal=32,35,38\n");
    // The rows fix a precedence: GTK_THEME, then gtk-4.0, then gtk-3.0, then kdeglobals, with an
    // earlier source beating a later one. For example, gtk4 light against gtk3 dark gives light.
    QTest::newRow("nothing says") << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                                  << Scheme::unknown;
    QTest::newRow("GTK 4 before GTK 3")
            << QByteArray() << gtkLight << gtkDark << QByteArray() << Scheme::light;
    QTest::newRow("GTK 3 alone") << QByteArray() << QByteArray() << gtkDark << QByteArray()
                                 << Scheme::dark;
    QTest::newRow("GTK before KDE")
            << QByteArray() << QByteArray() << gtkLight << kdeDark << Scheme::light;
    QTest::newRow("KDE alone") << QByteArray() << QByteArray() << QByteArray() << kdeDark
                               << Scheme::dark;
    QTest::newRow("GTK_THEME before the files")
            << QByteArray("Adwaita:dark") << gtkLight << gtkLight << QByteArray() << Scheme::dark;
    // A pipe where the file should be is not read, and start-up does not wait on it.
    QTest::newRow("a pipe in place of GTK 3's file, KDE still read")
            << QByteArray() << QByteArray() << QByteArray("pipe") << kdeDark << Scheme::dark;
}

void TestDesktopColorScheme::filesInTheirOrder()
{
    QFETCH(QByteArray, theme);
    QFETCH(QByteArray, gtk4);
    QFETCH(QByteArray, gtk3);
    QFETCH(QByteArray, kde);
    QFETCH(Scheme, scheme);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    // Set only when the row gives a theme; init has already cleared any earlier value.
    if (!theme.isEmpty())
        qputenv("GTK_THEME", theme);
    if (!gtk4.isEmpty())
        QVERIFY(write(config.filePath(u"gtk-4.0/settings.ini"_qs), gtk4));
    if (gtk3 == "pipe") {
        // The gtk-3.0 directory must exist before mkfifo can create a node in it. mkfifo returns 0
        // on success, and the temporary directory removes the FIFO along with everything else.
        QVERIFY(QDir().mkpath(config.filePath(u"gtk-3.0"_qs)));
        const QByteArray pipe = QFile::encodeName(config.filePath(u"gtk-3.0/settings.ini"_qs));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    } else if (!gtk3.isEmpty()) {
        QVERIFY(write(config.filePath(u"gtk-3.0/settings.ini"_qs), gtk3));
    }
    if (!kde.isEmpty())
        QVERIFY(write(config.filePath(u"kdeglobals"_qs), kde));
    // The static lookup and the bus-less instance are checked against the same expected scheme.
    QCOMPARE(DesktopColorScheme::fromFiles(config.path()), scheme);
    // Without a bus, the files are all there is.
    const DesktopColorScheme desktop(std::nullopt, config.path());
    QCOMPARE(desktop.scheme(), scheme);
}

void TestDesktopColorScheme::thePortalDecidesAndIsFollowed()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a session bus (the test runs under dbus-run-session)");
    QTemporaryDir config;
    // The file says light, through a light theme name with no dark preference, while the portal is
    // set to 1, meaning dark. Because the two disagree, the test can tell which source the
    // instance is showing.
    QVERIFY(write(config.filePath(u"gtk-3.0/settings.ini"_qs),
                  "[Settings]\ngtk-theme-name=Adwaita\n"));
    FakeSettingsPortal portal;
    portal.colorScheme = 1;
    // Started before the instance is constructed, so the fake portal is on the bus when the
    // instance starts.
    QVERIFY(portal.start());

    DesktopColorScheme desktop(QDBusConnection::sessionBus(), config.path());
    // The files answer at once; the portal's answer follows and wins.
    QCOMPARE(desktop.scheme(), Scheme::light);
    // The spy attaches after construction, so it counts only the changes that follow. Its first
    // wait catches the switch from the files' light to the portal's dark.
    QSignalSpy changed(&desktop, &DesktopColorScheme::schemeChanged);
    QVERIFY(changed.wait(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(desktop.scheme(), Scheme::dark);
    // The bus itself holds the subscription for our connection, so that a change the portal
    // announces reaches us and not only calls we make.
    const auto subscribed = [] {
        // baseService is this process's unique bus name, the key under which GetAllMatchRules
        // lists the connection's rules.
        const QStringList rules = matchRules(QDBusConnection::sessionBus().baseService());
        return std::any_of(rules.begin(), rules.end(), [](const QString &rule) {
            return rule.contains(u"member='SettingChanged'"_qs)
                    && rule.contains(u"interface='org.freedesktop.portal.Settings'"_qs)
                    && rule.contains(u"path='/org/freedesktop/portal/desktop'"_qs);
        });
    };
    // Polled rather than checked once, since the rule may be added after the first answer arrives.
    // Announcing before the rule exists could lose the signal.
    QTRY_VERIFY_WITH_TIMEOUT(subscribed(), QuillstemTest::hangBoundMs(5000));

    // 2 means light, which makes the second emission.
    QVERIFY(portal.announce(2));
    QVERIFY(changed.wait(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(desktop.scheme(), Scheme::light);
    QCOMPARE(changed.size(), 2);

    // The portal no longer prefers either: the files say again, here light as before, so
    // nothing changes; then dark again.
    QVERIFY(portal.announce(0));
    // Both announcements are sent before waiting. A count of 3 afterwards shows that the
    // announcement of 0 emitted nothing of its own.
    QVERIFY(portal.announce(1));
    QVERIFY(changed.wait(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(desktop.scheme(), Scheme::dark);
    QCOMPARE(changed.size(), 3);
    // The signal's first argument carries the new scheme, which should match scheme().
    QCOMPARE(changed.last().constFirst().value<Scheme>(), Scheme::dark);
}

QS_REGISTER_TEST(TestDesktopColorScheme);

#include "tst_DesktopColorScheme.moc"
