/*
 * Tests AppDelegate's launch path over an AppShellFixture and checks the Launch result each case
 * returns: running, deferred or unserved. It covers the Dock presence applied before any
 * coordinator exists, a test host that starts nothing, and the exact command-line flag that
 * suppresses onboarding. It also checks that one coordinator is kept per process, the Dock menu
 * and reopen handling, and single-instance deferral through the folder's InstanceLock file. The
 * last two tests cover an application folder owned by another user and a socket path occupied by a
 * plain file.
 */
#include "App/AppDelegate.h"
#include "App/StatusItemController.h"
#include "AppShellFixture.h"
#include "Platform/CrashReportingClient.h"
#include "Platform/InstanceLock.h"
#include "support/TestMain.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

namespace {

// The delegate treats only this exact argument as a command-line launch; a variant such as
// "--quillstem-cli-launch=1" counts as a desktop launch.
const QString commandLineLaunch = QStringLiteral("--quillstem-cli-launch");

} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void launchPresence_data();
    void launchPresence();
    void testHostStartsNothing();
    void commandLineLaunchOffersNoOnboarding();
    void launchStartsTheCoordinator();
    void reopen();
    void aSecondCopyDefersToTheFirst_data();
    void aSecondCopyDefersToTheFirst();
    void aFolderThatCannotBeClaimedStartsNothing();
    void aSocketThatCannotBeServed_data();
    void aSocketThatCannotBeServed();
};

void TestAppDelegate::launchPresence_data()
{
    // The wanted policy is regular when showsDockIcon is true and accessory otherwise;
    // refusesWanted makes the controller refuse that wanted policy.
    QTest::addColumn<bool>("showsDockIcon");
    QTest::addColumn<ActivationPolicy>("current");
    QTest::addColumn<bool>("refusesWanted");
    QTest::addColumn<QList<ActivationPolicy>>("requests");

    using P = ActivationPolicy;
    QTest::newRow("wants regular, is accessory")
            << true << P::accessory << false << QList<P>{P::regular};
    QTest::newRow("wants regular, refused while accessory")
            << true << P::accessory << true << QList<P>{P::regular};
    QTest::newRow("wants regular, refused while prohibited")
            << true << P::prohibited << true << QList<P>{P::regular, P::accessory};
    // When the current policy already equals the wanted one, nothing is requested.
    QTest::newRow("wants accessory, is accessory") << false << P::accessory << false << QList<P>{};
    QTest::newRow("wants accessory, is regular")
            << false << P::regular << false << QList<P>{P::accessory};
}

void TestAppDelegate::launchPresence()
{
    QFETCH(bool, showsDockIcon);
    QFETCH(ActivationPolicy, current);
    QFETCH(bool, refusesWanted);
    QFETCH(QList<ActivationPolicy>, requests);

    AppShellFixture fixture;
    fixture.preferences.setShowsDockIcon(showsDockIcon);
    *fixture.presence.policy = current;
    if (refusesWanted)
        fixture.presence.refused->append(showsDockIcon ? ActivationPolicy::regular
                                                       : ActivationPolicy::accessory);
    // The static launch step only requests; correcting the preference and logging are left to the
    // coordinator once it starts.
    AppDelegate::applyLaunchPresence(fixture.preferences, fixture.presence.controller());
    QCOMPARE(*fixture.presence.requests, requests);
    // Left for the coordinator to correct; nothing logged here.
    QCOMPARE(fixture.preferences.showsDockIcon(), showsDockIcon);
    QVERIFY(fixture.systemLog.isEmpty());
}

void TestAppDelegate::testHostStartsNothing()
{
    AppShellFixture fixture;
    AppDelegate delegate(
            &fixture.preferences, fixture.presence.controller(), fixture.environment());
    QProcessEnvironment environment;
    // Merely inserting this variable, with no value, is enough for the delegate to treat the
    // process as a test host and start nothing.
    environment.insert(QStringLiteral("XCTestConfigurationFilePath"), QString());
    delegate.applicationDidFinishLaunching(environment, {});
    QVERIFY(!delegate.coordinator());
    QVERIFY(!QFileInfo::exists(fixture.socketPath()));
    // With no coordinator there is no Dock menu, reopen returns false, and termination is
    // harmless.
    QVERIFY(!delegate.applicationDockMenu());
    QVERIFY(!delegate.applicationShouldHandleReopen(false));
    delegate.applicationWillTerminate();
    QVERIFY(fixture.windows->events->isEmpty());
}

void TestAppDelegate::commandLineLaunchOffersNoOnboarding()
{
    AppShellFixture fixture;
    AppDelegate delegate(
            &fixture.preferences, fixture.presence.controller(), fixture.environment());
    delegate.applicationDidFinishLaunching(
            QProcessEnvironment(),
            {QStringLiteral("-x"), QStringLiteral("--quillstem-cli-launch")});
    QVERIFY(delegate.coordinator());
    QVERIFY(delegate.coordinator()->statusItemController());
    QVERIFY(fixture.windows->events->isEmpty());
    // A command-line launch neither shows onboarding nor marks it completed, and termination
    // removes the socket.
    QVERIFY(!fixture.preferences.hasCompletedOnboarding());
    delegate.applicationWillTerminate();
    QVERIFY(!QFileInfo::exists(fixture.socketPath()));
}

void TestAppDelegate::launchStartsTheCoordinator()
{
    AppShellFixture fixture;
    AppDelegate delegate(
            &fixture.preferences, fixture.presence.controller(), fixture.environment());
    QVERIFY(!delegate.applicationDockMenu());
    // Only an exact match counts.
    delegate.applicationDidFinishLaunching(QProcessEnvironment(),
                                           {QStringLiteral("--quillstem-cli-launch=1")});
    // Launching starts crash reporting along with the coordinator.
    QVERIFY(CrashReportingClient::isStarted());
    AppCoordinator *coordinator = delegate.coordinator();
    QVERIFY(coordinator);
    QCOMPARE(*fixture.windows->events, QStringList{"onboarding shown"});
    QVERIFY(QFileInfo::exists(fixture.socketPath()));

    // A second call changes nothing: there is one coordinator for the life of the process.
    delegate.applicationDidFinishLaunching(QProcessEnvironment(), {});
    QCOMPARE(delegate.coordinator(), coordinator);

    const std::optional<RunnerMenuController::BuiltMenu> dock = delegate.applicationDockMenu();
    QVERIFY(dock);
    QVERIFY(!dock->headerView);
    // With no saved configuration the menu opens with the no-active-configuration item and ends
    // with Settings.
    QCOMPARE(dock->menu.items.constFirst().title, QStringLiteral("No Active Configuration"));
    QCOMPARE(dock->menu.items.constLast().title, QStringLiteral("Settings…"));

    delegate.applicationWillTerminate();
    QVERIFY(!QFileInfo::exists(fixture.socketPath()));
}

void TestAppDelegate::reopen()
{
    AppShellFixture fixture;
    fixture.preferences.markOnboardingCompleted();
    AppDelegate delegate(
            &fixture.preferences, fixture.presence.controller(), fixture.environment());
    // Before launch there is no coordinator and nothing is shown.
    QVERIFY(!delegate.applicationShouldHandleReopen(false));
    delegate.applicationDidFinishLaunching(QProcessEnvironment(), {});
    // With true passed, nothing is shown; with false, the configuration window is shown. The call
    // returns false either way.
    QVERIFY(!delegate.applicationShouldHandleReopen(true));
    QVERIFY(fixture.windows->events->isEmpty());
    QVERIFY(!delegate.applicationShouldHandleReopen(false));
    QCOMPARE(*fixture.windows->events, QStringList{"configuration shown"});
}

void TestAppDelegate::aSecondCopyDefersToTheFirst_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("firstShows");
    // A desktop launch of the second copy asks the first to reopen, so the first shows its
    // configuration window; a command launch asks nothing.
    QTest::newRow("started from the desktop: the first one reopens")
            << QStringList{} << QStringList{"configuration shown"};
    QTest::newRow("started for a command") << QStringList{commandLineLaunch} << QStringList{};
}

void TestAppDelegate::aSecondCopyDefersToTheFirst()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, firstShows);
    AppShellFixture fixture;
    fixture.preferences.markOnboardingCompleted();
    AppDelegate first(&fixture.preferences, fixture.presence.controller(), fixture.environment());
    // The first copy is launched as a command so it shows no onboarding and its event log starts
    // empty.
    QCOMPARE(first.applicationDidFinishLaunching(QProcessEnvironment(), {commandLineLaunch}),
             AppDelegate::Launch::running);
    // A run of the first one is under way.
    const QString history = fixture.paths().operationsFile();
    QVERIFY(QDir().mkpath(QFileInfo(history).absolutePath()));
    // The history file marks a run of the first copy as still running; the second copy must leave
    // it untouched.
    const QByteArray running = R"([{"state": "running"}])";
    QFile written(history);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(running);
    written.close();

    // Given another socket path, it still names the one that answers for the folder.
    AppEnvironment elsewhere = fixture.environment();
    // Even with its own socket path, the second copy defers and logs the socket path of the copy
    // that owns the folder.
    elsewhere.processEnvironment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"),
                                        fixture.folder.filePath(QStringLiteral("other.sock")));
    AppDelegate second(&fixture.preferences, fixture.presence.controller(), elsewhere);
    QCOMPARE(second.applicationDidFinishLaunching(QProcessEnvironment(), arguments),
             AppDelegate::Launch::deferred);
    QVERIFY(!second.coordinator());
    QCOMPARE(fixture.systemLog,
             QStringList{QStringLiteral("Quillstem command server unavailable: Another Quillstem "
                                        "command server is already listening at %1.")
                                 .arg(fixture.socketPath())});
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), running);
    // Asked nothing, the first one is left as it is.
    QFile requests(InstanceLock::filePath(fixture.applicationFolder()));
    QVERIFY(requests.open(QIODevice::ReadOnly));
    if (firstShows.isEmpty())
        QVERIFY(!requests.readAll().contains("reopen"));
    // QTRY_COMPARE polls because the reopen request reaches the first copy asynchronously.
    QTRY_COMPARE(*fixture.windows->events, firstShows);
    second.applicationWillTerminate();
    first.applicationWillTerminate();
}

void TestAppDelegate::aFolderThatCannotBeClaimedStartsNothing()
{
    // Handing the folder to another user needs root, so other users skip the test.
    if (::geteuid() != 0)
        QSKIP("Only root can give a folder to another user.");
    AppShellFixture fixture;
    QVERIFY(QDir().mkpath(fixture.applicationFolder()));
    QVERIFY(UnprivilegedFileAccess::handOver(fixture.applicationFolder()));
    // Both a desktop launch and a command launch must end unserved with the same log line and must
    // write nothing into the folder.
    for (const QStringList &arguments : {QStringList{}, QStringList{commandLineLaunch}}) {
        fixture.systemLog.clear();
        AppDelegate delegate(
                &fixture.preferences, fixture.presence.controller(), fixture.environment());
        QCOMPARE(delegate.applicationDidFinishLaunching(QProcessEnvironment(), arguments),
                 AppDelegate::Launch::unserved);
        QVERIFY(!delegate.coordinator());
        QCOMPARE(fixture.systemLog,
                 QStringList{QStringLiteral("Quillstem cannot use %1: it is not a folder of this "
                                            "user. Start Quillstem as the user whose folder it "
                                            "is, or set XDG_DATA_HOME to a folder of your own.")
                                     .arg(fixture.applicationFolder())});
        QCOMPARE(QDir(fixture.applicationFolder())
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(!QFileInfo::exists(fixture.socketPath()));
    }
}

void TestAppDelegate::aSocketThatCannotBeServed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<AppDelegate::Launch>("launch");
    // A plain file at the socket path stops the server: a command launch has nothing to serve and
    // quits, while a desktop launch keeps running.
    QTest::newRow("started for a command: quits")
            << QStringList{commandLineLaunch} << AppDelegate::Launch::unserved;
    QTest::newRow("started from the desktop: goes on")
            << QStringList{} << AppDelegate::Launch::running;
}

void TestAppDelegate::aSocketThatCannotBeServed()
{
    QFETCH(QStringList, arguments);
    QFETCH(AppDelegate::Launch, launch);
    AppShellFixture fixture;
    QFile taken(fixture.socketPath());
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    AppDelegate delegate(
            &fixture.preferences, fixture.presence.controller(), fixture.environment());
    QCOMPARE(delegate.applicationDidFinishLaunching(QProcessEnvironment(), arguments), launch);
    QCOMPARE(fixture.systemLog,
             QStringList{QStringLiteral("Quillstem command server unavailable: The Quillstem "
                                        "socket path is taken by a file that is not a socket: %1")
                                 .arg(fixture.socketPath())});
    delegate.applicationWillTerminate();
    // Termination must not delete the file it never created.
    QVERIFY(QFileInfo(fixture.socketPath()).isFile());
}

QS_REGISTER_TEST(TestAppDelegate);
#include "tst_AppDelegate.moc"
