/*
 * Tests FreedesktopNotificationCenter against a FakeNotificationServer on the session bus,
 * covering both the authorization answers and the exact Notify arguments the server receives. Each
 * test starts the fake server or leaves it off, then builds a center on a chosen bus. It then
 * either awaits authorizationStatus and requestAuthorization through QS_AWAIT, or posts with add
 * and waits on the server's notified signal. initTestCase skips the whole class when no session
 * bus is connected. The last test posts through UserNotificationService, checking that the summary
 * and body the service builds reach the server.
 */
#include "FakeNotificationServer.h"
#include "Platform/FreedesktopNotificationCenter.h"
#include "Services/UserNotificationService.h"
#include "support/CoroutineTest.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using namespace std::chrono_literals;
using Status = UserNotificationAuthorizationStatus;

namespace {

// Every request shares one fixed identifier and the title "Title"; sound defaults to true, so only
// the silent-notification test passes false.
NotificationRequest request(QString body, bool sound = true)
{
    return NotificationRequest{QStringLiteral("6B1B2C0A-3C4D-4E5F-8A9B-0C1D2E3F4A5B"),
                               QStringLiteral("Title"),
                               std::move(body),
                               sound};
}

// A bus address nobody listens on: the connection fails at once.
QDBusConnection unreachableBus()
{
    // The connection is registered under the name "unreachable-bus", which
    // noBusIsNoServiceAndPostsNothing later passes to disconnectFromBus.
    return QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/quillstem-test-bus"),
            QStringLiteral("unreachable-bus"));
}

// Restores one environment variable when it goes out of scope.
class EnvironmentOverride
{
public:
    // The old state is read before the variable is changed, so the destructor can put it back; a
    // null QByteArray unsets the variable instead of setting it empty.
    EnvironmentOverride(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentOverride()
    {
        // m_had separates a variable that was unset from one that was set to an empty value, so an
        // unset variable is unset again rather than left empty.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the override; the string literals passed
    // here do.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestFreedesktopNotificationCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aServerThatAnswersIsPermission();
    void noServerIsNoService();
    void noBusIsNoServiceAndPostsNothing();
    void noConfiguredSessionBusIsNeverLookedUp();
    void showsTheNotification();
    void markupServersGetAnEscapedBody();
    void aSilentNotificationSuppressesTheSound();
    void theServiceReachesTheServer();
};

void TestFreedesktopNotificationCenter::initTestCase()
{
    // QSKIP in initTestCase skips every test in the class, since each one needs either the session
    // bus or the fake server on it.
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a session bus (the test runs under dbus-run-session)");
}

void TestFreedesktopNotificationCenter::aServerThatAnswersIsPermission()
{
    FakeNotificationServer server;
    QVERIFY(server.start());
    FreedesktopNotificationCenter center(QDBusConnection::sessionBus());

    // With the fake server answering, status is authorized, and requestAuthorization reports true
    // without any prompt from the server.
    QS_AWAIT(status, center.authorizationStatus());
    QCOMPARE(status, Status::authorized);
    QS_AWAIT(granted, center.requestAuthorization());
    QVERIFY(granted);
}

void TestFreedesktopNotificationCenter::noServerIsNoService()
{
    // No FakeNotificationServer is started, so nothing owns the notification service name on the
    // bus.
    FreedesktopNotificationCenter center(QDBusConnection::sessionBus());

    QS_AWAIT(status, center.authorizationStatus());
    QCOMPARE(status, Status::unavailable);
    QS_AWAIT(granted, center.requestAuthorization());
    QVERIFY(!granted);
}

void TestFreedesktopNotificationCenter::noBusIsNoServiceAndPostsNothing()
{
    FreedesktopNotificationCenter center(unreachableBus());

    auto task = center.authorizationStatus();
    // isReady right after the call shows the disconnected bus is detected synchronously, with no
    // D-Bus round trip to await.
    QVERIFY(task.isReady()); // answered without waiting for anything
    QS_AWAIT(status, std::move(task));
    QCOMPARE(status, Status::unavailable);
    // Posting on the dead bus must simply return; there is nothing to observe, so the test only
    // checks that it doesn't hang or crash.
    center.add(request(QStringLiteral("body")));
    // Drops the named connection that unreachableBus registered.
    QDBusConnection::disconnectFromBus(QStringLiteral("unreachable-bus"));
}

void TestFreedesktopNotificationCenter::noConfiguredSessionBusIsNeverLookedUp()
{
    FakeNotificationServer server;
    QVERIFY(server.start());
    // DBUS_SESSION_BUS_ADDRESS is unset and XDG_RUNTIME_DIR points nowhere, so the default
    // constructor finds no session bus address; status must be unavailable even though the fake
    // server is running. Both overrides restore the environment when the test returns.
    const EnvironmentOverride address("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    const EnvironmentOverride runtime("XDG_RUNTIME_DIR", QByteArray("/nonexistent"));

    FreedesktopNotificationCenter center;
    QS_AWAIT(status, center.authorizationStatus());
    QCOMPARE(status, Status::unavailable);
}

void TestFreedesktopNotificationCenter::showsTheNotification()
{
    FakeNotificationServer server;
    QVERIFY(server.start());
    // The spy is attached before add, so a notified signal emitted during the post is not missed.
    QSignalSpy notified(&server, &FakeNotificationServer::notified);
    FreedesktopNotificationCenter center(QDBusConnection::sessionBus());

    center.add(request(QStringLiteral("Line one <b>&</b>")));

    // wait returns false if no notification arrives within the bound, failing the test instead of
    // hanging.
    QVERIFY(notified.wait(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(server.notifications.size(), 1);
    const FakeNotificationServer::Notification &shown = server.notifications.constFirst();
    QCOMPARE(shown.applicationName, QStringLiteral("Quillstem"));
    // replacesID 0 asks for a new notification and expireTimeout -1 leaves expiry to the server,
    // as the Freedesktop notification spec defines.
    QCOMPARE(shown.replacesID, 0u);
    QCOMPARE(shown.summary, QStringLiteral("Title"));
    // This server shows bodies as plain text: nothing to escape.
    QCOMPARE(shown.body, QStringLiteral("Line one <b>&</b>"));
    QVERIFY(shown.actions.isEmpty());
    QVERIFY(shown.hints.isEmpty());
    QCOMPARE(shown.expireTimeout, -1);
}

void TestFreedesktopNotificationCenter::markupServersGetAnEscapedBody()
{
    FakeNotificationServer server;
    // Advertising body-markup makes the center escape the body: <a href="x">error</a> & more
    // becomes &lt;a href=&quot;x&quot;&gt;error&lt;/a&gt; &amp; more.
    server.capabilities = {QStringLiteral("body"),
                           QStringLiteral("body-markup"),
                           QStringLiteral("body-hyperlinks")};
    QVERIFY(server.start());
    QSignalSpy notified(&server, &FakeNotificationServer::notified);
    FreedesktopNotificationCenter center(QDBusConnection::sessionBus());

    center.add(request(QStringLiteral("<a href=\"x\">error</a> & more")));

    QVERIFY(notified.wait(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(server.notifications.constFirst().body,
             QStringLiteral("&lt;a href=&quot;x&quot;&gt;error&lt;/a&gt; &amp; more"));
}

void TestFreedesktopNotificationCenter::aSilentNotificationSuppressesTheSound()
{
    FakeNotificationServer server;
    QVERIFY(server.start());
    QSignalSpy notified(&server, &FakeNotificationServer::notified);
    FreedesktopNotificationCenter center(QDBusConnection::sessionBus());

    center.add(request(QStringLiteral("quiet"), false));

    QVERIFY(notified.wait(QuillstemTest::hangBoundMs(5000)));
    // A request with sound false must carry the suppress-sound hint set to true.
    QCOMPARE(server.notifications.constFirst().hints.value(QStringLiteral("suppress-sound")),
             QVariant(true));
}

void TestFreedesktopNotificationCenter::theServiceReachesTheServer()
{
    FakeNotificationServer server;
    QVERIFY(server.start());
    QSignalSpy notified(&server, &FakeNotificationServer::notified);
    // The service takes shared ownership of the center, so the center lives as long as the
    // service.
    UserNotificationService service(
            std::make_shared<FreedesktopNotificationCenter>(QDBusConnection::sessionBus()));

    service.notifyRunFailure(QStringLiteral("SampleApp"), QStringLiteral("Build failed"));

    QVERIFY(notified.wait(QuillstemTest::hangBoundMs(5000)));
    // The summary is built from the configuration name and uses the typographic apostrophe U+2019;
    // the body is the failure message passed unchanged.
    QCOMPARE(server.notifications.constFirst().summary,
             QStringLiteral("Quillstem couldn\u2019t run SampleApp"));
    QCOMPARE(server.notifications.constFirst().body, QStringLiteral("Build failed"));
}

QS_REGISTER_TEST(TestFreedesktopNotificationCenter);
#include "tst_FreedesktopNotificationCenter.moc"
