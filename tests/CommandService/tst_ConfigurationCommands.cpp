#include "Models/JsonTextForms.h"
#include "ServiceFixture.h"
#include "StandinProjects.h"
#include "support/ConfigurationFixtures.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QTest>

namespace {

// Ends every refusal caused by a failed write. The change stays in the store in memory and goes to
// disk with the next write that succeeds, as the last test shows.
const QString writeFailureTail
        = QStringLiteral(" The change is made in Quillstem and is waiting to be written; it is "
                         "saved with the next change or as soon as there is room.");

// Sets only the project path, so the service chooses every other value; createWithEveryDefault
// shows those choices.
QuillstemCommandRequest createRequest(const QString &projectPath)
{
    QuillstemCommandRequest request
            = ServiceFixture::request(QuillstemCommandName::createConfiguration);
    request.projectPath = projectPath;
    return request;
}

// The reference may be a UUID or a name. Names match regardless of case: "second" finds Second,
// and "same" finds both entries named Same.
QuillstemCommandRequest referring(QuillstemCommandName command, const QString &reference)
{
    QuillstemCommandRequest request = ServiceFixture::request(command);
    request.configurationReference = reference;
    return request;
}

} // namespace

class TestConfigurationCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_guard.arm();
        m_root = std::make_unique<StandinRoot>();
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
        // Saved before keepDestinations narrows the state, so a test can restore every destination
        // and narrow them differently.
        m_fullState = m_root->state();
        // Narrows the destinations. Afterwards the only runnable one offered is My Mac, as the
        // suggestion list for the destination refusal shows.
        QVERIFY(StandinProjects::keepDestinations(*m_root));
        m_projects = m_root->pathOf(QStringLiteral("/Work"));
        m_app = StandinProjects::makeContainer(m_projects + QStringLiteral("/App"),
                                               QStringLiteral("App.xcodeproj"),
                                               {QStringLiteral("App"), QStringLiteral("AppTests")});
        // An empty path means the container could not be made.
        QVERIFY(!m_app.isEmpty());
    }
    void cleanup()
    {
        // The root is destroyed before the guard check, so its teardown falls under the check.
        m_root.reset();
        const QString leak = m_guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void listWithoutConfigurations();
    void createWithEveryDefault();
    void createWithGivenValues();
    void createNamesTrimmedOrFromSchemeAndDestination_data();
    void createNamesTrimmedOrFromSchemeAndDestination();
    void createWithoutMakingActive();
    void createRefusals_data();
    void createRefusals();
    void createRefusesNamesAndValuesThatCannotTravel_data();
    void createRefusesNamesAndValuesThatCannotTravel();
    void createOnADeletedSimulator_data();
    void createOnADeletedSimulator();
    void createTwiceWithOneName();
    void storedNamesAreShownOnOneLine();
    void show();
    void activate();
    void activateAnUnrunnableDestination();
    void deleteNeedsConfirmation_data();
    void deleteNeedsConfirmation();
    void deleteTheActiveOne();
    void aChangeThatIsNotOnDiskIsNoSuccess();

private:
    ProcessGuard m_guard;
    std::unique_ptr<StandinRoot> m_root;
    QString m_projects;
    QString m_app;
    QJsonObject m_fullState;
};

void TestConfigurationCommands::listWithoutConfigurations()
{
    ServiceFixture f(m_root.get());
    const QuillstemCommandResponse response = f.send(QuillstemCommandName::listConfigurations);
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    QCOMPARE(response.configurations, QList<QuillstemCommandConfiguration>{});
    // Also checked on the wire: an empty list is still sent as an array rather than left out.
    QVERIFY(ServiceFixture::wire(response).value(QLatin1String("configurations")).isArray());
}

void TestConfigurationCommands::createWithEveryDefault()
{
    ServiceFixture f(m_root.get());
    const QuillstemCommandResponse response
            = f.send(createRequest(m_projects + QStringLiteral("/App")));
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    // Every default traced: the first scheme App, the only destination My Mac and build
    // configuration Debug. The name joins scheme and destination with an em dash.
    QCOMPARE(*response.message, QStringLiteral("Created App \u2014 My Mac."));

    QCOMPARE(f.configurationStore.snapshot().configurations.size(), 1);
    const RunnerConfiguration stored = f.configurationStore.snapshot().configurations.first();
    QuillstemCommandConfiguration expected;
    expected.id = stored.id;
    expected.name = QStringLiteral("App \u2014 My Mac");
    expected.isActive = true;
    expected.xcodeName = QStringLiteral("Xcode 16.4");
    expected.xcodePath = m_root->xcodeAppPath();
    expected.projectPath = m_app;
    expected.containerKind = QStringLiteral("project");
    expected.scheme = QStringLiteral("App");
    expected.destinationID = StandinProjects::macIdentifier(*m_root);
    expected.destinationName = QStringLiteral("My Mac");
    expected.destinationPlatform = QStringLiteral("macOS");
    expected.buildConfiguration = QStringLiteral("Debug");
    expected.inheritsSchemeLaunchSettings = true;
    expected.allowProvisioningUpdates = false;
    QCOMPARE(*response.configuration, expected);
    QCOMPARE(f.configurationStore.activeConfiguration()->id, stored.id);
    QVERIFY(stored.xcode.isCurrent);
    QVERIFY(!stored.uninstallSimulatorAppBeforeRun);
    QVERIFY(stored.createdAt.isValid());
    // A new configuration has never been changed, so updatedAt equals createdAt.
    QCOMPARE(stored.updatedAt, stored.createdAt);
}

void TestConfigurationCommands::createWithGivenValues()
{
    // A second container whose schemes and build configurations differ from App's, so each given
    // value can be observed in the result.
    StandinProjects::makeContainer(m_projects + QStringLiteral("/Multi"),
                                   QStringLiteral("Multi.xcodeproj"),
                                   {QStringLiteral("Server"), QStringLiteral("Client")},
                                   {QStringLiteral("Release"), QStringLiteral("Beta")});
    ServiceFixture f(m_root.get());
    // The "./" in the path is resolved away in the stored projectPath.
    QuillstemCommandRequest request
            = createRequest(m_projects + QStringLiteral("/Multi/./Multi.xcodeproj"));
    // A padded, lower-case Xcode reference still matches. Scheme and build configuration also
    // match regardless of case and are stored with the container's spelling: client becomes
    // Client, beta becomes Beta.
    request.xcodeReference = QStringLiteral(" xcode ");
    request.scheme = QStringLiteral("client");
    // A destination can be named as platform, a vertical bar, then identifier.
    request.destinationReference
            = QStringLiteral("macOS|") + StandinProjects::macIdentifier(*m_root);
    request.buildConfiguration = QStringLiteral("beta");
    request.inheritsSchemeLaunchSettings = false;
    // Given as -b, -a; the comparison below holds only if this order is kept as given.
    request.launchArguments = {QStringLiteral("-b"), QStringLiteral("-a")};
    request.environment = {{QStringLiteral("TOKEN"), QStringLiteral("x=y")}};
    request.allowProvisioningUpdates = true;

    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    const QuillstemCommandConfiguration &created = *response.configuration;
    // The derived name uses the matched spelling Client, not the request's client.
    QCOMPARE(created.name, QStringLiteral("Client \u2014 My Mac"));
    QCOMPARE(created.projectPath, m_projects + QStringLiteral("/Multi/Multi.xcodeproj"));
    QCOMPARE(created.scheme, QStringLiteral("Client"));
    QCOMPARE(created.buildConfiguration, QStringLiteral("Beta"));
    QVERIFY(!created.inheritsSchemeLaunchSettings);
    QCOMPARE(created.launchArguments, request.launchArguments);
    QCOMPARE(created.environment, request.environment);
    QVERIFY(created.allowProvisioningUpdates);
}

void TestConfigurationCommands::createNamesTrimmedOrFromSchemeAndDestination_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("name");
    // Leading and trailing whitespace, including the line feed, is trimmed. A name that trims to
    // nothing falls back to the scheme-and-destination name.
    QTest::newRow("trimmed") << " Nightly\n"
                             << "Nightly";
    QTest::newRow("only spaces") << "   "
                                 << "App \u2014 My Mac";
}

void TestConfigurationCommands::createNamesTrimmedOrFromSchemeAndDestination()
{
    QFETCH(QString, given);
    QFETCH(QString, name);
    ServiceFixture f(m_root.get());
    QuillstemCommandRequest request = createRequest(m_app);
    request.configurationName = given;
    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    QCOMPARE(response.configuration->name, name);
    QCOMPARE(*response.message, QStringLiteral("Created ") + name + QLatin1Char('.'));
}

void TestConfigurationCommands::createWithoutMakingActive()
{
    ServiceFixture f(m_root.get());
    QuillstemCommandRequest request = createRequest(m_app);
    request.makeActive = false;
    // Nothing is active yet: the store makes the new one active all the same.
    const QuillstemCommandResponse first = f.send(request);
    QCOMPARE(outcome(first), QStringLiteral("ok"));
    QVERIFY(first.configuration->isActive);

    // Now something is active, so makeActive false is honoured: the second entry stays inactive
    // and the first remains active.
    const QuillstemCommandResponse second = f.send(request);
    QCOMPARE(outcome(second), QStringLiteral("ok"));
    QVERIFY(!second.configuration->isActive);
    QCOMPARE(f.configurationStore.activeConfiguration()->id, first.configuration->id);
}

void TestConfigurationCommands::createRefusals_data()
{
    // A "-" project path leaves the path unset, and empty columns leave their field unset. The
    // environment name is always inserted, so rows meant to reach a later check give the valid
    // name OK.
    QTest::addColumn<QString>("projectPath");
    QTest::addColumn<QString>("xcode");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("environmentName");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("suggestions");
    const QString nul = QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B");
    const QString environmentRefusal
            = QStringLiteral("invalid_arguments: config create requires environment names that are "
                             "not empty and contain no \"=\" or NUL.");
    // The environment name here is empty too, yet the project path refusal wins, so the project
    // path is checked first.
    QTest::newRow("no project path")
            << "-"
            << ""
            << ""
            << ""
            << ""
            << "invalid_arguments: config create requires a project path." << QStringList{};
    QTest::newRow("empty environment name") << "App"
                                            << ""
                                            << ""
                                            << ""
                                            << "" << environmentRefusal << QStringList{};
    QTest::newRow("environment name with =") << "App"
                                             << ""
                                             << ""
                                             << ""
                                             << "A=B" << environmentRefusal << QStringList{};
    QTest::newRow("environment name with NUL") << "App"
                                               << ""
                                               << ""
                                               << "" << nul << environmentRefusal << QStringList{};
    // Stored, such a name would be spelled out on every read of the configuration.
    QTest::newRow("environment name with an escape sequence")
            << "App"
            << ""
            << ""
            << "" << QStringLiteral("K\x1b[1m")
            << "invalid_arguments: config create requires environment names without control "
               "characters."
            << QStringList{};
    QTest::newRow("environment name with a line feed")
            << "App"
            << ""
            << ""
            << "" << QStringLiteral("K\nL")
            << "invalid_arguments: config create requires environment names without control "
               "characters."
            << QStringList{};
    // Each lookup refusal lists what could match: the installed Xcode with its path, the
    // container's schemes, or the runnable destinations with identifier and platform.
    QTest::newRow("no such Xcode")
            << "App"
            << "Xcode 99"
            << ""
            << ""
            << "OK"
            << "xcode_not_found: No Xcode installation matches 'Xcode 99'."
            << QStringList{QStringLiteral("Xcode 16.4: @/Applications/Xcode.app")};
    QTest::newRow("no such scheme")
            << "App"
            << ""
            << "Server"
            << ""
            << "OK"
            << "scheme_not_found: No scheme matches 'Server'."
            << QStringList{QStringLiteral("App"), QStringLiteral("AppTests")};
    QTest::newRow("no such destination")
            << "App"
            << ""
            << ""
            << "iPad"
            << "OK"
            << "destination_not_found: No runnable destination matches 'iPad'."
            << QStringList{QStringLiteral("My Mac: $ [macOS]")};
    // The folder does not exist, so no project or workspace can be found there.
    QTest::newRow("nothing there")
            << "Missing"
            << ""
            << ""
            << ""
            << "OK"
            << "command_failed: Choose an Xcode project, workspace, or a folder containing one. "
               "Standalone Swift packages are not supported in v1."
            << QStringList{};
}

void TestConfigurationCommands::createRefusals()
{
    QFETCH(QString, projectPath);
    QFETCH(QString, xcode);
    QFETCH(QString, scheme);
    QFETCH(QString, destination);
    QFETCH(QString, environmentName);
    QFETCH(QString, expected);
    QFETCH(QStringList, suggestions);
    ServiceFixture f(m_root.get());
    QuillstemCommandRequest request
            = ServiceFixture::request(QuillstemCommandName::createConfiguration);
    // Fields are set only when given, so an unset field takes the service's default.
    if (projectPath != QLatin1String("-"))
        request.projectPath = m_projects + QLatin1Char('/') + projectPath;
    if (!xcode.isEmpty())
        request.xcodeReference = xcode;
    if (!scheme.isEmpty())
        request.scheme = scheme;
    if (!destination.isEmpty())
        request.destinationReference = destination;
    // Inserted even when empty, which is how the empty-name row produces an empty key.
    request.environment.insert(environmentName, QStringLiteral("value"));

    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response), expected);
    // Suggestions hold the root path and the Mac's identifier, which are known only at run time.
    // The data rows write them as "@" and "$", replaced here before comparing.
    for (QString &suggestion : suggestions) {
        suggestion.replace(QLatin1Char('@'), m_root->path());
        suggestion.replace(QLatin1Char('$'), StandinProjects::macIdentifier(*m_root));
    }
    QCOMPARE(response.error->suggestions, suggestions);
    // Every refusal leaves the store empty.
    QVERIFY(f.configurationStore.snapshot().configurations.isEmpty());
}

void TestConfigurationCommands::createRefusesNamesAndValuesThatCannotTravel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("environmentValue");
    QTest::addColumn<QString>("expected");
    // A line feed, an escape, a right-to-left override and NUL in a name each get this one answer.
    const QString controls = QStringLiteral(
            "invalid_arguments: A configuration name cannot contain line breaks or other control "
            "characters.");
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("a name that forges a stage line")
            << "Inj\n=== Quillstem stage: install ===\nerror: injected"
            << ""
            << "" << controls;
    QTest::newRow("a terminal escape") << "\x1b[31mRed"
                                       << ""
                                       << "" << controls;
    QTest::newRow("a direction override") << "abc\u202Egpj"
                                          << ""
                                          << "" << controls;
    QTest::newRow("NUL in the name") << nul << ""
                                     << "" << controls;
    // 257 is one past the limit of 256 named in the message.
    QTest::newRow("257 characters")
            << QString(257, u'n') << ""
            << ""
            << "invalid_arguments: A configuration name cannot be longer than 256 characters.";
    QTest::newRow("NUL in a launch argument")
            << "" << nul << ""
            << "invalid_arguments: config create requires launch arguments without NUL.";
    QTest::newRow("NUL in an environment value")
            << ""
            << "" << nul
            << "invalid_arguments: config create requires environment values without NUL.";
    // Trimming comes before the checks: "\n" plus 256 n plus "\r\n" trims to exactly 256
    // characters, within the limit and free of control characters, so it is accepted. The argument
    // and environment value here are ordinary.
    QTest::newRow("256 characters, line breaks around them") << "\n" + QString(256, u'n') + "\r\n"
                                                             << "-arg"
                                                             << "value"
                                                             << "ok";
}

void TestConfigurationCommands::createRefusesNamesAndValuesThatCannotTravel()
{
    QFETCH(QString, name);
    QFETCH(QString, argument);
    QFETCH(QString, environmentValue);
    QFETCH(QString, expected);
    ServiceFixture f(m_root.get());
    QuillstemCommandRequest request = createRequest(m_app);
    if (!name.isEmpty())
        request.configurationName = name;
    if (!argument.isEmpty())
        request.launchArguments = {QStringLiteral("-first"), argument};
    if (!environmentValue.isEmpty())
        request.environment.insert(QStringLiteral("TOKEN"), environmentValue);

    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response), expected);
    // One stored entry on success and none on refusal; on success the stored name is the trimmed
    // one.
    QCOMPARE(f.configurationStore.snapshot().configurations.size(), response.ok ? 1 : 0);
    if (response.ok)
        QCOMPARE(response.configuration->name, name.trimmed());
}

void TestConfigurationCommands::createOnADeletedSimulator_data()
{
    QTest::addColumn<SimulatorDestinationInvalidationKind>("kind");
    QTest::newRow("deleted") << SimulatorDestinationInvalidationKind::deleted;
    QTest::newRow("deletion unconfirmed")
            << SimulatorDestinationInvalidationKind::deletionUnconfirmed;
}

void TestConfigurationCommands::createOnADeletedSimulator()
{
    QFETCH(SimulatorDestinationInvalidationKind, kind);
    // Every destination is restored first, because init narrowed them, then only iPhone 16 is kept
    // so its UDID can be looked up.
    QVERIFY(m_root->writeState(m_fullState));
    QVERIFY(StandinProjects::keepDestinations(*m_root, {QStringLiteral("iPhone 16")}));
    const QString udid = StandinProjects::simulatorUdid(*m_root, QStringLiteral("iPhone 16"));
    ServiceFixture f(m_root.get());
    // The invalidation goes into the store before any configuration exists, and create still
    // honours it for both kinds.
    QVERIFY(f.configurationStore.invalidateSimulatorDestination(udid, kind).has_value());

    QuillstemCommandRequest request = createRequest(m_app);
    request.destinationReference = udid;
    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response),
             QStringLiteral("destination_unavailable: iPhone 16 is not currently available. Choose "
                            "a replacement before running."));
    // Here the suggestion points to the app rather than listing other destinations.
    QCOMPARE(response.error->suggestions,
             QStringList{QStringLiteral(
                     "Open Quillstem and choose a runnable destination for this configuration.")});
    QVERIFY(f.configurationStore.snapshot().configurations.isEmpty());
}

void TestConfigurationCommands::createTwiceWithOneName()
{
    ServiceFixture f(m_root.get());
    QuillstemCommandRequest request = createRequest(m_app);
    request.configurationName = QStringLiteral("Same");
    QCOMPARE(outcome(f.send(request)), QStringLiteral("ok"));
    QCOMPARE(outcome(f.send(request)), QStringLiteral("ok"));
    // Duplicate names are allowed at create. Only a lookup by that name is refused as ambiguous,
    // and then the UUID is needed.
    QCOMPARE(f.configurationStore.snapshot().configurations.size(), 2);
    const QuillstemCommandResponse shown
            = f.send(referring(QuillstemCommandName::showConfiguration, QStringLiteral("same")));
    QCOMPARE(outcome(shown),
             QStringLiteral("ambiguous_selection: More than one configuration is named 'same'. Use "
                            "its UUID."));
}

// A name from a hand-edited file is kept as it is, and every sentence shows it on one line.
void TestConfigurationCommands::storedNamesAreShownOnOneLine()
{
    ServiceFixture f(m_root.get());
    const QString stored = QStringLiteral("Inj\n=== Quillstem stage: install ===\x1b[31m");
    const QString shown = QStringLiteral("Inj\\n=== Quillstem stage: install ===\\u{1B}[31m");
    const RunnerConfiguration configuration = f.save(ConfigurationFixtures::configuration(stored));
    const QString id = Json::formatUuid(configuration.id);

    const QuillstemCommandResponse activated
            = f.send(referring(QuillstemCommandName::activateConfiguration, id));
    QCOMPARE(outcome(activated), QStringLiteral("ok"));
    QCOMPARE(*activated.message, QStringLiteral("Activated ") + shown + QLatin1Char('.'));
    QCOMPARE(activated.configuration->name, stored);

    // A reference that matches nothing is escaped the same way in the error. Each suggestion is
    // the UUID, a space and the shown name.
    const QuillstemCommandResponse missing = f.send(
            referring(QuillstemCommandName::showConfiguration, QStringLiteral("Nope\nerror: x")));
    QCOMPARE(outcome(missing),
             QStringLiteral("configuration_not_found: No Quillstem configuration matches "
                            "'Nope\\nerror: x'."));
    QCOMPARE(missing.error->suggestions, QStringList{id + QLatin1Char(' ') + shown});

    QuillstemCommandRequest remove = referring(QuillstemCommandName::deleteConfiguration, id);
    remove.confirmed = true;
    QCOMPARE(*f.send(remove).message,
             QStringLiteral("Deleted ") + shown
                     + QStringLiteral(". The project was not modified."));
}

void TestConfigurationCommands::show()
{
    ServiceFixture f(m_root.get());
    // Without a reference, show acts on the active configuration; with none active, it is refused.
    QCOMPARE(outcome(f.send(QuillstemCommandName::showConfiguration)),
             QStringLiteral("no_active_configuration: Quillstem has no active configuration."));
    const RunnerConfiguration first
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("First")), true);
    const RunnerConfiguration second
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("Second")));

    const QuillstemCommandResponse active = f.send(QuillstemCommandName::showConfiguration);
    QCOMPARE(active.configuration->id, first.id);
    QVERIFY(active.configuration->isActive);
    const QuillstemCommandResponse byName
            = f.send(referring(QuillstemCommandName::showConfiguration, QStringLiteral("second")));
    // Show answers with the configuration only; message stays absent.
    QCOMPARE(active.message, std::nullopt);
    QCOMPARE(byName.configuration->id, second.id);
    QVERIFY(!byName.configuration->isActive);
}

void TestConfigurationCommands::activate()
{
    ServiceFixture f(m_root.get());
    f.save(ConfigurationFixtures::configuration(QStringLiteral("First")), true);
    const RunnerConfiguration second
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("Second")));

    // Activation by UUID moves the active mark from First to Second.
    const QuillstemCommandResponse response = f.send(
            referring(QuillstemCommandName::activateConfiguration, Json::formatUuid(second.id)));
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    QCOMPARE(*response.message, QStringLiteral("Activated Second."));
    QVERIFY(response.configuration->isActive);
    QCOMPARE(f.configurationStore.activeConfiguration()->id, second.id);

    // Activating the active one again answers the same.
    const QuillstemCommandResponse again = f.send(QuillstemCommandName::activateConfiguration);
    QCOMPARE(*again.message, QStringLiteral("Activated Second."));
    QCOMPARE(again.configuration->id, second.id);
}

void TestConfigurationCommands::activateAnUnrunnableDestination()
{
    ServiceFixture f(m_root.get());
    const RunnerConfiguration active
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("First")), true);
    // A placeholder destination is not runnable, so activation is refused and the previous active
    // configuration keeps its place.
    f.save(ConfigurationFixtures::configuration(QStringLiteral("Generic"),
                                                ConfigurationFixtures::placeholder()));
    const QuillstemCommandResponse response = f.send(
            referring(QuillstemCommandName::activateConfiguration, QStringLiteral("Generic")));
    QCOMPARE(outcome(response),
             QStringLiteral("destination_unavailable: Any iOS Device is not currently available. "
                            "Choose a replacement before running."));
    QCOMPARE(f.configurationStore.activeConfiguration()->id, active.id);
}

void TestConfigurationCommands::deleteNeedsConfirmation_data()
{
    QTest::addColumn<std::optional<bool>>("confirmed");
    QTest::newRow("not given") << std::optional<bool>();
    QTest::newRow("false") << std::optional<bool>(false);
}

void TestConfigurationCommands::deleteNeedsConfirmation()
{
    QFETCH(std::optional<bool>, confirmed);
    ServiceFixture f(m_root.get());
    f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    // The reference matches nothing, yet the answer is the confirmation refusal, so confirmation
    // is checked before lookup. Neither an absent flag nor false counts as confirmed.
    QuillstemCommandRequest request
            = referring(QuillstemCommandName::deleteConfiguration, QStringLiteral("no such one"));
    request.confirmed = confirmed;
    QCOMPARE(
            outcome(f.send(request)),
            QStringLiteral(
                    "invalid_arguments: Deleting a configuration requires explicit confirmation."));
    QCOMPARE(f.configurationStore.snapshot().configurations.size(), 1);
}

void TestConfigurationCommands::deleteTheActiveOne()
{
    ServiceFixture f(m_root.get());
    const RunnerConfiguration first
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("Alpha")));
    f.save(ConfigurationFixtures::configuration(QStringLiteral("Beta")), true);
    // With no reference, delete acts on the active Beta; afterwards the remaining Alpha becomes
    // active.
    QuillstemCommandRequest request
            = ServiceFixture::request(QuillstemCommandName::deleteConfiguration);
    request.confirmed = true;
    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    QCOMPARE(*response.message, QStringLiteral("Deleted Beta. The project was not modified."));
    // The wire reply holds exactly these keys, so a delete sends back no configuration or status.
    QCOMPARE(ServiceFixture::wire(response).keys(),
             QStringList({QStringLiteral("invocationID"),
                          QStringLiteral("message"),
                          QStringLiteral("ok"),
                          QStringLiteral("protocolVersion"),
                          QStringLiteral("requestID")}));
    QCOMPARE(f.configurationStore.snapshot().configurations.size(), 1);
    QCOMPARE(f.configurationStore.activeConfiguration()->id, first.id);
}

// The store keeps a change whose write failed and writes it with the next one; answering
// success would tell the client it is saved, and a repeated create finds the first.
void TestConfigurationCommands::aChangeThatIsNotOnDiskIsNoSuccess()
{
    ServiceFixture f(m_root.get());
    const RunnerConfiguration kept
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("Kept")), true);
    const RunnerConfiguration other
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("Other")));
    // From here on, every write of the store file fails with no space left; the failure text names
    // that file.
    f.writesFail = true;
    const QString failure = QStringLiteral("command_failed: Could not write ")
            + f.configurationStore.filePath() + QStringLiteral(": No space left on device.")
            + writeFailureTail;

    // The answer names what was made; asked again, the same one answers.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The first attempt adds a third entry held only in memory. The second attempt finds that
        // entry instead of adding a fourth, so the count is 3 both times.
        const QString created = outcome(f.send(createRequest(m_app)));
        // The message names the created configuration, then its UUID in parentheses, then the
        // write failure without its code prefix.
        QVERIFY2(created.startsWith(QStringLiteral("command_failed: Created App \u2014 My Mac ("))
                         && created.endsWith(
                                 QStringLiteral("), but it is not on disk yet. ")
                                 + failure.mid(QStringLiteral("command_failed: ").size())),
                 qPrintable(created));
        QCOMPARE(f.configurationStore.snapshot().configurations.size(), 3);
    }

    // The answer is the failure, yet the activation took effect in memory: the active
    // configuration is now Other.
    QCOMPARE(outcome(f.send(referring(QuillstemCommandName::activateConfiguration,
                                      QStringLiteral("Other")))),
             failure);
    QCOMPARE(f.configurationStore.activeConfiguration()->id, other.id);

    QuillstemCommandRequest deletion
            = referring(QuillstemCommandName::deleteConfiguration, QStringLiteral("Kept"));
    deletion.confirmed = true;
    // The deletion of Kept also takes effect in memory only, leaving 2 entries.
    QCOMPARE(outcome(f.send(deletion)), failure);
    QCOMPARE(f.configurationStore.snapshot().configurations.size(), 2);

    // While the state is not on disk, even activating the active one is no success; the next
    // change that is written takes everything with it.
    f.writesFail = false;
    QCOMPARE(outcome(f.send(referring(QuillstemCommandName::activateConfiguration,
                                      QStringLiteral("Other")))),
             failure);
    // Activating the third entry is a real change. Its write also carries the earlier activation
    // and deletion to disk.
    const QuillstemCommandResponse next = f.send(referring(
            QuillstemCommandName::activateConfiguration, QStringLiteral("App \u2014 My Mac")));
    QCOMPARE(outcome(next), QStringLiteral("ok"));
    // A second store read from the same paths shows what reached disk: two entries, Kept gone, and
    // the newly activated one active.
    const ConfigurationStore reread(f.paths);
    QCOMPARE(reread.snapshot().configurations.size(), 2);
    for (const RunnerConfiguration &configuration : reread.snapshot().configurations)
        QVERIFY(configuration.id != kept.id);
    QCOMPARE(reread.activeConfiguration()->id, next.configuration->id);
}

QS_REGISTER_TEST(TestConfigurationCommands);
#include "tst_ConfigurationCommands.moc"
