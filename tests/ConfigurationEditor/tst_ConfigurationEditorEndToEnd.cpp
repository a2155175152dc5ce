/*
 * Drives ConfigurationEditorModel against a ServiceFixture built on a StandinRoot, then reads the
 * saved result back through a QuillstemCommandServer socket. The server's handler passes each
 * request and its stop token to the fixture's service. The editor's project panel is an injected
 * callback, so the test can pick a project, choose the "iPhone 16" destination and save. One
 * newline-terminated JSON exchange over the socket must then list exactly that configuration as
 * active. A ProcessGuard is armed before each test and checked after it, and any text its verify
 * call returns fails the test.
 */
#include "CommandService/ServiceFixture.h"
#include "Commands/CommandClient.h"
#include "Commands/QuillstemCommandServer.h"
#include "Models/CompactJson.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QTest>

// The editor over the real services and the stand-in toolchain: what it saves is what a client
// of the command socket sees.
class TestConfigurationEditorEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Arming here and verifying in cleanup bracket each test function; a non-empty string from
    // verify is used as the failure message.
    void init() { m_guard.arm(); }
    void cleanup()
    {
        const QString leak = m_guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void savedConfigurationIsListedOverTheSocket();

private:
    ProcessGuard m_guard;
};

// The root is checked first because the fixture, the panel answer and every expected path below
// come from it.
void TestConfigurationEditorEndToEnd::savedConfigurationIsListedOverTheSocket()
{
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    ServiceFixture f(&root);
    const QString socketPath = f.folder.filePath(QStringLiteral("q.sock"));
    // The handler captures the raw service pointer, so the fixture must outlive the server;
    // declaring server after f makes it destroyed first, in reverse declaration order.
    QuillstemCommandServer server(socketPath,
                                  [service = f.service.get()](QuillstemCommandRequest request,
                                                              std::stop_token callerLeft) {
                                      return service->handle(std::move(request),
                                                             std::move(callerLeft));
                                  });
    // The server must be listening before the exchange at the end of the test.
    QVERIFY_EXPECTED(server.start());

    const QString projectFolder = root.pathOf(QStringLiteral("/Projects/SampleApp"));
    QList<ProjectSelectionService::PanelOptions> panels;
    // The panel callback records each options value it is asked with and always answers with the
    // sample project folder, so chooseProject gets a fixed URL.
    ConfigurationEditorModel editor(
            &f.configurationStore,
            ConfigurationEditorServices::standard(
                    [&](const ProjectSelectionService::PanelOptions &options) {
                        panels << options;
                        return std::optional<QUrl>(QUrl::fromLocalFile(projectFolder));
                    },
                    root.systemPaths()));
    // Wraps waitUntil on isLoading so each asynchronous step can be awaited inside QVERIFY.
    const auto loaded = [&] {
        return QuillstemTest::waitUntil([&] { return !editor.isLoading(); });
    };

    editor.start();
    QVERIFY(loaded());
    // Starting discovers exactly one Xcode, selects it and leaves the editor on a draft.
    QCOMPARE(editor.xcodes().size(), 1);
    QCOMPARE(editor.selectedXcode()->appPath, root.xcodeAppPath());
    QVERIFY(editor.isDraft());

    // chooseProject must ask the panel exactly once, with this title, before the schemes and
    // destinations for the chosen folder load.
    editor.chooseProject();
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.first().title, QStringLiteral("Choose an Xcode Project"));
    QVERIFY(loaded());
    QCOMPARE(editor.errorMessage(), std::nullopt);
    QCOMPARE(editor.selectedContainerID(), root.sampleProjectPath());
    QCOMPARE(editor.selectedScheme(), QStringLiteral("SampleApp"));
    QVERIFY(editor.buildConfigurations().contains(QStringLiteral("Release")));
    // Looks the destination up by display name, because its id is only known from the listing.
    const auto iPhone = std::find_if(
            editor.destinations().cbegin(),
            editor.destinations().cend(),
            [](const RunDestination &d) { return d.name == QLatin1String("iPhone 16"); });
    QVERIFY(iPhone != editor.destinations().cend());
    // A destination is what the selection still lacked; after it, canSave must hold.
    editor.selectDestination(iPhone->id());
    QVERIFY(editor.canSave());

    // The saved name joins the scheme and destination names with an em dash (U+2014), giving
    // "SampleApp — iPhone 16".
    const std::optional<RunnerConfiguration> saved = editor.save(false);
    QVERIFY(saved);
    QCOMPARE(saved->name, QStringLiteral("SampleApp \u2014 iPhone 16"));
    QCOMPARE(editor.saveState(), ConfigurationSaveState::active);

    // The request is written as compact JSON plus a trailing newline. exchange sends it to the
    // socket, and responseOf turns the reply into an optional response.
    QuillstemCommandRequest list
            = ServiceFixture::request(QuillstemCommandName::listConfigurations);
    const std::optional<QuillstemCommandResponse> response
            = responseOf(exchange(socketPath, Json::toCompactJson(list.toJson()) + '\n'));
    QVERIFY(response);
    QCOMPARE(outcome(*response), QStringLiteral("ok"));
    // Exactly one configuration is listed, and its id, name, project path and active flag must
    // match what the editor saved.
    QCOMPARE(response->configurations->size(), 1);
    const QuillstemCommandConfiguration listed = response->configurations->first();
    QCOMPARE(listed.id, saved->id);
    QCOMPARE(listed.name, saved->name);
    QCOMPARE(listed.projectPath, root.sampleProjectPath());
    QVERIFY(listed.isActive);
}

// Registers the class with the runner from support/TestMain.h.
QS_REGISTER_TEST(TestConfigurationEditorEndToEnd);
#include "tst_ConfigurationEditorEndToEnd.moc"
