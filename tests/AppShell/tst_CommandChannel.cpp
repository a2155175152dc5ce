/*
 * Drives the app shell's command socket end to end: each test builds an AppShellFixture, starts
 * its coordinator and sends QuillstemCommandRequest values through SocketRoundTrip, checking the
 * decoded replies. The tests check four things. A ping echoes its ids and names the app and its
 * process, and stopping the coordinator removes the socket. The command-line control switch is
 * consulted on every request, whether it is set in process or written to the settings file by
 * another process. A configuration created over the socket runs both from the socket and from the
 * status menu.
 */
#include "App/RunnerMenuController.h"
#include "App/StatusItemController.h"
#include "AppShellFixture.h"
#include "Commands/QuillstemCommandServer.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunCoordinator.h"
#include "SocketRoundTrip.h"
#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/StandinRoot.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

class TestCommandChannel : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void pingRoundTripAndSocketGoneAfterStop();
    void controlSwitchIsReadAtEveryRequest();
    void controlSwitchWrittenByAnotherProcessAppliesToTheNextRequest();
    void configurationCreatedOverTheSocketRunsFromBothRoads();
};

void TestCommandChannel::pingRoundTripAndSocketGoneAfterStop()
{
    AppShellFixture fixture;
    AppCoordinator *coordinator = fixture.started(false);

    const QuillstemCommandRequest ping
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    const auto response = SocketRoundTrip::request(fixture.socketPath(), ping);
    QVERIFY(response);
    QVERIFY(response->ok);
    // The reply carries back both the request's id and its invocation id, so a client can pair
    // each answer with what it sent.
    QCOMPARE(response->requestID, ping.id);
    QCOMPARE(response->invocationID, ping.invocationID);
    QVERIFY(response->app);
    QCOMPARE(response->app->name, QStringLiteral("Quillstem"));
    QCOMPARE(response->app->processIdentifier, qint32(QCoreApplication::applicationPid()));

    // After stop the socket file must be gone and a fresh request must get no reply at all, not an
    // error reply.
    coordinator->stop();
    QVERIFY(!QFileInfo::exists(fixture.socketPath()));
    QVERIFY(!SocketRoundTrip::request(fixture.socketPath(), ping));
}

void TestCommandChannel::controlSwitchIsReadAtEveryRequest()
{
    AppShellFixture fixture;
    fixture.started(false);
    // The switch is turned off after the server has started, so a refusal here shows it is read
    // per request; the refusal still arrives as a reply with ok false and an error code.
    fixture.preferences.setAllowsCommandLineControl(false);
    auto response = SocketRoundTrip::request(
            fixture.socketPath(), QuillstemCommandRequest::forCommand(QuillstemCommandName::ping));
    QVERIFY(response);
    QVERIFY(!response->ok);
    QCOMPARE(response->error->code, QStringLiteral("command_line_control_disabled"));

    // Turning it back on without restarting lets the very next ping through.
    fixture.preferences.setAllowsCommandLineControl(true);
    response = SocketRoundTrip::request(
            fixture.socketPath(), QuillstemCommandRequest::forCommand(QuillstemCommandName::ping));
    QVERIFY(response && response->ok);
}

void TestCommandChannel::controlSwitchWrittenByAnotherProcessAppliesToTheNextRequest()
{
    AppShellFixture fixture;
    fixture.started(false);
    // Each ping waits for this signal, so it is sent only after the app has taken in the new file
    // contents; pinging before that would test the old value.
    QSignalSpy switched(&fixture.preferences,
                        &QuillstemPreferences::allowsCommandLineControlChanged);
    // The user flips the switch in the settings file from a shell while the app runs.
    const auto writeSwitch = [&](const char *value) {
        QProcess shell;
        // With sh -c the file path becomes $0 and the value $1, so neither is spliced into the
        // script text; the file is overwritten with a [General] group holding only the switch.
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("printf '[General]\\nsettings.allowsCommandLineControl=%s\\n' "
                                    "\"$1\" > \"$0\""),
                     fixture.defaults.filePath(),
                     QString::fromLatin1(value)});
        // The write counts only if the shell ends within the bound and exits with 0.
        return shell.waitForFinished(QuillstemTest::hangBoundMs(10000)) && shell.exitCode() == 0;
    };
    const auto ping = [&] {
        return SocketRoundTrip::request(
                fixture.socketPath(),
                QuillstemCommandRequest::forCommand(QuillstemCommandName::ping));
    };

    QVERIFY(writeSwitch("false"));
    QVERIFY(switched.wait(QuillstemTest::hangBoundMs(5000)));
    auto response = ping();
    QVERIFY(response);
    // Comparing an empty string when there is no error avoids dereferencing a missing error and
    // prints what came back instead.
    QCOMPARE(response->error ? response->error->code : QString(),
             QStringLiteral("command_line_control_disabled"));

    QVERIFY(writeSwitch("true"));
    QVERIFY(switched.wait(QuillstemTest::hangBoundMs(5000)));
    response = ping();
    QVERIFY(response && response->ok);
}

void TestCommandChannel::configurationCreatedOverTheSocketRunsFromBothRoads()
{
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    AppShellFixture fixture;
    fixture.preferences.markOnboardingCompleted();
    AppEnvironment environment = fixture.environment();
    environment.systemPaths = root.systemPaths();
    fixture.coordinator = std::make_unique<AppCoordinator>(
            &fixture.preferences, fixture.presence.controller(), environment);
    AppCoordinator *coordinator = fixture.coordinator.get();
    AppShellFixture::start(coordinator, true);

    QuillstemCommandRequest create
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::createConfiguration);
    create.projectPath = root.sampleProjectPath();
    create.destinationReference = QStringLiteral("My Mac");
    create.configurationName = QStringLiteral("Sample");
    create.makeActive = true;
    const auto created = SocketRoundTrip::request(fixture.socketPath(), create);
    QVERIFY(created);
    QVERIFY2(created->ok,
             created->error ? qPrintable(created->error->code + u' ' + created->error->message)
                            : "");
    QVERIFY(coordinator->statusItemController()->activeConfigurationIsRunnable());

    // Over the socket: admitted at once, no trust question, the command-line panel shows it.
    QuillstemCommandRequest start
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
    start.configurationReference = QStringLiteral("Sample");
    start.operation = QuillstemRequestedOperation::run;
    const auto started = SocketRoundTrip::request(fixture.socketPath(), start);
    QVERIFY(started);
    QVERIFY2(started->ok,
             started->error ? qPrintable(started->error->code + u' ' + started->error->message)
                            : "");
    QVERIFY(started->operationID);
    // A run started over the socket asks no trust question, so the count stays 0 here and rises to
    // 1 only with the menu's interactive run.
    QCOMPARE(fixture.trustQuestions, 0);
    QVERIFY(fixture.windows->events->contains(
            QStringLiteral("commandLine present ")
            + started->operationID->toString(QUuid::WithoutBraces)));

    // The status menu's Stop ends it; its Run starts the interactive road.
    RunCoordinator *run = coordinator->runCoordinator();
    QVERIFY(QuillstemTest::waitUntil([&] { return run->activity() == RunnerActivity::running(); }));
    RunnerMenuController *menu = coordinator->statusItemController()->menuController();
    // While a run is going, the menu's third item is titled Stop; the same runMenuItemSelected
    // then stops the run, and when idle it starts one.
    QCOMPARE(menu->makeMenu(false).menu.items.at(2).title, QStringLiteral("Stop"));
    menu->runMenuItemSelected();
    QVERIFY(QuillstemTest::waitUntil([&] { return !run->activity().isBusy(); }));

    QCOMPARE(run->lastCompletion()->outcome, RunnerOperationOutcome::stopped);
    menu->runMenuItemSelected();
    QVERIFY(QuillstemTest::waitUntil([&] { return run->activity() == RunnerActivity::running(); }));
    QCOMPARE(fixture.trustQuestions, 1);
    QCOMPARE(run->activeOperationContext()->origin, RunnerOperationOrigin::interactive);

    QuillstemCommandRequest status
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::status);
    const auto answered = SocketRoundTrip::request(fixture.socketPath(), status);
    QVERIFY(answered && answered->ok && answered->status);
    // The interactive run is force-stopped and awaited so no operation is left going when the
    // fixture is torn down.
    run->forceStop();
    QVERIFY(QuillstemTest::waitUntil([&] { return !run->activity().isBusy(); }));
}

QS_REGISTER_TEST(TestCommandChannel);
#include "tst_CommandChannel.moc"
