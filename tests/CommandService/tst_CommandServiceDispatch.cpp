/*
 * Tests the checks every request passes in the command service: command-line control is checked
 * before the protocol version, and another version runs no command. Failures of other components
 * become command_failed, and every answer carries the request's id and invocation id. Most tests
 * call ServiceFixture::send directly with the fakes; the last one goes through a real socket
 * server for every command text in commandVocabulary. Wire-form checks compare the sorted key
 * lists of encoded responses, so an extra or missing key fails.
 */
#include "Commands/CommandVocabulary.h"
#include "ServiceFixture.h"
#include "SocketChannel.h"
#include "support/ConfigurationFixtures.h"
#include "support/GuardedTest.h"
#include "support/TestMain.h"
#include "support/WorkerPoolGate.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The two checks every request passes, the conversion of failures and the identifiers of
// every answer.
class TestCommandServiceDispatch : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void controlDisabledComesBeforeTheVersion_data();
    void controlDisabledComesBeforeTheVersion();
    void anotherVersionRunsNoCommand();
    void aFailureOfAnotherComponentIsCommandFailed();
    void answersWithoutMessage_data();
    void answersWithoutMessage();
    void ping();
    void pingWithoutVersionInfo();
    void commandsWaitForTheStoreToReadItsFile();
    void simulatorCommandsReachTheirHandler();
    void everyCommandReachesItsGroupOverTheSocket_data();
    void everyCommandReachesItsGroupOverTheSocket();
};

void TestCommandServiceDispatch::controlDisabledComesBeforeTheVersion_data()
{
    QTest::addColumn<qint64>("version");
    QTest::addColumn<QuillstemCommandName>("command");
    // Each row would pass or fail differently without the control check: ping needs no
    // configuration, version 3 would fail the version check, and a confirmed delete would remove
    // the saved configuration.
    QTest::newRow("ping") << qint64(4) << QuillstemCommandName::ping;
    QTest::newRow("version 3") << qint64(3) << QuillstemCommandName::status;
    QTest::newRow("delete, confirmed") << qint64(4) << QuillstemCommandName::deleteConfiguration;
}

void TestCommandServiceDispatch::controlDisabledComesBeforeTheVersion()
{
    QFETCH(qint64, version);
    QFETCH(QuillstemCommandName, command);
    ServiceFixture f;
    f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    f.allowsControl = false;
    QuillstemCommandRequest request = ServiceFixture::request(command);
    request.protocolVersion = version;
    // Confirmation is set so that the delete row would really delete if the control check were
    // skipped.
    request.confirmed = true;

    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(response,
             QuillstemCommandResponse::failure(
                     request.id,
                     request.invocationID,
                     QuillstemCommandFailure{QStringLiteral("command_line_control_disabled"),
                                             QStringLiteral("Command-line and agent control is "
                                                            "disabled in Quillstem Settings."),
                                             {},
                                             {}}));
    // A count of one shows the control check ran once for the request.
    QCOMPARE(f.controlChecks, 1);
    // The single configuration saved above is still there, so no delete ran.
    QCOMPARE(f.configurationStore.snapshot().configurations.size(), 1);
}

void TestCommandServiceDispatch::anotherVersionRunsNoCommand()
{
    ServiceFixture f;
    f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    QuillstemCommandRequest request
            = ServiceFixture::request(QuillstemCommandName::deleteConfiguration);
    // The message below shows the service supports protocol 4, so 5 is refused before the command
    // runs.
    request.protocolVersion = 5;
    request.confirmed = true;

    const QuillstemCommandResponse response = f.send(request);
    QVERIFY(!response.ok);
    QCOMPARE(response.requestID, request.id);
    QCOMPARE(response.invocationID, request.invocationID);
    QCOMPARE(response.error->code, QStringLiteral("unsupported_protocol"));
    QCOMPARE(response.error->message,
             QStringLiteral("Quillstem supports command protocol 4, not 5."));
    QCOMPARE(response.error->suggestions,
             QStringList{QStringLiteral("Open Quillstem Settings > Agents and update or reinstall "
                                        "the managed command.")});
    QCOMPARE(f.configurationStore.snapshot().configurations.size(), 1);
}

void TestCommandServiceDispatch::aFailureOfAnotherComponentIsCommandFailed()
{
    ServiceFixture f;
    QuillstemCommandRequest request = ServiceFixture::request(QuillstemCommandName::discover);
    // The "Missing" folder is never created, so discovery fails, and its own error description
    // becomes the message under the code command_failed.
    request.projectPath = f.folder.filePath(QStringLiteral("Missing"));

    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response),
             QStringLiteral("command_failed: ")
                     + ProjectDiscoveryError::unsupportedSelection().description());
    QCOMPARE(response.requestID, request.id);
    QCOMPARE(response.invocationID, request.invocationID);
    const QJsonObject wire = ServiceFixture::wire(response);
    // A failure carries no payload key, and its error object always holds suggestions, here as an
    // empty array.
    QCOMPARE(wire.keys(),
             QStringList({QStringLiteral("error"),
                          QStringLiteral("invocationID"),
                          QStringLiteral("ok"),
                          QStringLiteral("protocolVersion"),
                          QStringLiteral("requestID")}));
    QCOMPARE(wire.value(QLatin1String("error")).toObject().keys(),
             QStringList({QStringLiteral("code"),
                          QStringLiteral("message"),
                          QStringLiteral("suggestions")}));
    QVERIFY(wire.value(QLatin1String("error"))
                    .toObject()
                    .value(QLatin1String("suggestions"))
                    .toArray()
                    .isEmpty());
}

void TestCommandServiceDispatch::answersWithoutMessage_data()
{
    QTest::addColumn<QuillstemCommandName>("command");
    QTest::addColumn<QString>("payload");
    QTest::newRow("showConfiguration")
            << QuillstemCommandName::showConfiguration << "configuration";
    QTest::newRow("status") << QuillstemCommandName::status << "status";
    QTest::newRow("listConfigurations")
            << QuillstemCommandName::listConfigurations << "configurations";
    QTest::newRow("listOperations") << QuillstemCommandName::listOperations << "operations";
    QTest::newRow("readLog") << QuillstemCommandName::readLog << "log";
}

void TestCommandServiceDispatch::answersWithoutMessage()
{
    QFETCH(QuillstemCommandName, command);
    QFETCH(QString, payload);
    ServiceFixture f;
    f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    const QuillstemCommandRequest request = ServiceFixture::request(command);
    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    QCOMPARE(response.requestID, request.id);
    QCOMPARE(response.invocationID, request.invocationID);
    // Besides the four common keys, a success carries exactly its payload key. For status, the
    // list is invocationID, ok, protocolVersion, requestID, status; it is sorted because the wire
    // keys come sorted.
    QStringList keys{QStringLiteral("invocationID"),
                     QStringLiteral("ok"),
                     payload,
                     QStringLiteral("protocolVersion"),
                     QStringLiteral("requestID")};
    keys.sort();
    QCOMPARE(ServiceFixture::wire(response).keys(), keys);
}

void TestCommandServiceDispatch::ping()
{
    ServiceFixture f;
    // A fixed bundle makes the answer independent of the test binary's own bundle.
    f.bundle = MainBundle(
            QStringLiteral("/Applications/Quillstem.app"),
            QStringLiteral("/Applications/Quillstem.app/Contents/Resources"),
            {{QStringLiteral("CFBundleName"), QStringLiteral("Quillstem")},
             {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.dovemill.Quillstem")},
             {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")},
             {QStringLiteral("CFBundleVersion"), QStringLiteral("210")}});
    const QuillstemCommandResponse response = f.send(QuillstemCommandName::ping);
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    // A ping answers with app information only, never a message.
    QVERIFY(!response.message);
    QCOMPARE(*response.app,
             (QuillstemCommandAppInfo{QStringLiteral("Quillstem"),
                                      QStringLiteral("2.1"),
                                      QStringLiteral("210"),
                                      qint32(QCoreApplication::applicationPid()),
                                      QStringLiteral("com.dovemill.Quillstem"),
                                      QStringLiteral("/Applications/Quillstem.app")}));
}

namespace {

// Puts the answer into a shared slot, so the test can see that it is still empty while the task
// waits; the shared_ptr keeps the slot alive as long as the coroutine.
QCoro::Task<> answer(QuillstemCommandService *service,
                     QuillstemCommandRequest request,
                     std::shared_ptr<std::optional<QuillstemCommandResponse>> into)
{
    *into = co_await service->handle(std::move(request));
}

} // namespace

void TestCommandServiceDispatch::commandsWaitForTheStoreToReadItsFile()
{
    ServiceFixture f;
    f.save(ConfigurationFixtures::configuration(QStringLiteral("Stored")));
    // Makes sure the stored file is on disk before the second store reads it.
    f.configurationStore.waitForWrites();

    // The application's own store, read on a worker that waits behind the gate.
    WorkerPoolGate gate;
    // Loading::onWorker reads the file on a worker thread, and the WorkerPoolGate made just before
    // holds that worker until gate.open().
    ConfigurationStore starting(f.paths,
                                nullptr,
                                ConfigurationStore::DataWriter(),
                                ConfigurationStore::Clock(),
                                ConfigurationStore::Loading::onWorker);
    // Rebuilds the service over the loading store; the fixture's own store is left as it was.
    f.makeService(SystemPaths(f.folder.filePath(QStringLiteral("root"))), &starting);
    auto listed = std::make_shared<std::optional<QuillstemCommandResponse>>();
    QCoro::Task<> listing
            = answer(f.service.get(), f.request(QuillstemCommandName::listConfigurations), listed);

    // A ping is answered meanwhile; the listing is not, or it would list nothing.
    QCOMPARE(outcome(f.send(QuillstemCommandName::ping)), QStringLiteral("ok"));
    // The listing is still waiting on the store, so its slot is still empty.
    QVERIFY(!*listed);

    gate.open();
    // QTRY_VERIFY keeps spinning the event loop, letting the worker finish and the coroutine
    // resume.
    QTRY_VERIFY(listed->has_value());
    QCOMPARE(outcome(**listed), QStringLiteral("ok"));
    // Finding the one "Stored" configuration shows the listing waited for the file rather than
    // reading an empty store.
    QCOMPARE((*listed)->configurations->size(), 1);
    QCOMPARE((*listed)->configurations->constFirst().name, QStringLiteral("Stored"));
}

void TestCommandServiceDispatch::pingWithoutVersionInfo()
{
    ServiceFixture f;
    // A version that is not text counts as missing too.
    f.bundle = MainBundle(QStringLiteral("/opt/Q.app"),
                          QStringLiteral("/opt/Q.app/Contents/Resources"),
                          {{QStringLiteral("CFBundleVersion"), 7}});
    const QuillstemCommandResponse response = f.send(QuillstemCommandName::ping);
    QCOMPARE(*response.app,
             (QuillstemCommandAppInfo{QStringLiteral("Quillstem"),
                                      QStringLiteral("unknown"),
                                      QStringLiteral("unknown"),
                                      qint32(QCoreApplication::applicationPid()),
                                      std::nullopt,
                                      QStringLiteral("/opt/Q.app")}));
    // An absent identifier leaves its key out of the wire form altogether instead of writing null.
    QVERIFY(!ServiceFixture::wire(response)
                     .value(QLatin1String("app"))
                     .toObject()
                     .contains(QLatin1String("bundleIdentifier")));
}

void TestCommandServiceDispatch::simulatorCommandsReachTheirHandler()
{
    ServiceFixture f;
    // Nothing saved and no Xcode installed: each answer is the simulator handler's own refusal.
    QCOMPARE(f.send(QuillstemCommandName::listSimulators).error->message,
             QStringLiteral("Quillstem could not choose an Xcode installation."));
    QCOMPARE(f.send(QuillstemCommandName::createSimulator).error->message,
             QStringLiteral("simulator create requires a nonempty name."));
    QCOMPARE(f.send(QuillstemCommandName::cloneSimulator).error->message,
             QStringLiteral("simulator clone requires a nonempty name."));
}

void TestCommandServiceDispatch::everyCommandReachesItsGroupOverTheSocket_data()
{
    QTest::addColumn<QString>("command");
    // One row per command text, so each new command in the vocabulary is covered automatically.
    for (const QString &command : commandVocabulary())
        QTest::newRow(qPrintable(command)) << command;
}

void TestCommandServiceDispatch::everyCommandReachesItsGroupOverTheSocket()
{
    QFETCH(QString, command);
    ServiceFixture f;
    SocketChannel channel(f);
    QVERIFY_EXPECTED(channel.server().start());
    // Written as an agent writes it, with the command's text: a text the socket does not read
    // as a command is refused as "invalid_request" before any handler sees it. A command entered
    // for a group that does not answer it is refused as unknown; its own group answers it or
    // refuses it for what the request lacks.
    const QUuid id = QUuid::createUuid();
    // Built by hand rather than with toJson, so the command text goes over the socket exactly as
    // it appears in the vocabulary.
    const QJsonObject request{
            {QStringLiteral("protocolVersion"), 4},
            {QStringLiteral("id"), id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("invocationID"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("command"), command},
            {QStringLiteral("launchArguments"), QJsonArray()},
            {QStringLiteral("environment"), QJsonObject()}};
    const std::optional<QuillstemCommandResponse> response = responseOf(
            channel.exchangeBytes(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n'));
    // A missing or unreadable answer fails here, before its fields are read.
    QVERIFY(response);
    QCOMPARE(response->requestID, id);
    const QString answer = outcome(*response);
    // invalid_request would mean the socket did not read the text as a command; the
    // unknown-command refusal would mean it reached a group that does not answer it.
    QVERIFY2(!answer.startsWith(QStringLiteral("invalid_request: ")), qPrintable(answer));
    QVERIFY2(answer != QStringLiteral("invalid_arguments: Unknown command."), qPrintable(answer));
}

QS_REGISTER_TEST(TestCommandServiceDispatch);
#include "tst_CommandServiceDispatch.moc"
