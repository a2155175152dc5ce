/*
 * Tests ConfigurationEditorModel against an EditorFixture whose ScriptedEditorServices answer
 * discovery, scheme, destination, container and panel requests from per-test scripts and maps.
 * Each test can save configurations into the fixture's store (one marked active), then make an
 * editor and drive it with start, load, select and choose calls. It waits with settle or waitUntil
 * before checking the form. The services record each call. A held service keeps its calls pending
 * until the test answers them with answerNow. The race tests use this with wasStopped and
 * isPending to show that a query the editor has stopped cannot change the form, even when its
 * answer arrives late.
 */
#include "EditorFixture.h"
#include "support/TestMain.h"

#include <QTest>
#include <QTimer>

using namespace EditorSamples;
using Schemes = ScriptedEditorServices::Schemes;
using Destinations = ScriptedEditorServices::Destinations;

namespace {

// The error expected when discovery finds no installation and no active configuration supplies
// one.
const QString noXcodeMessage
        = QStringLiteral("No full Xcode installation was found. Choose Xcode manually.");

// Collects each installation's displayName, in list order, so expectations read as strings like
// "Xcode 16.4".
QStringList ids(const QList<XcodeInstallation> &xcodes)
{
    QStringList result;
    for (const XcodeInstallation &xcode : xcodes)
        result << xcode.displayName();
    return result;
}

} // namespace

// The editor's state, its start, and the loading of schemes and destinations, with the races a
// newer load or a changed selection make.
class TestConfigurationEditorLoading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constructionLoadsNothing();
    void startRunsOnce();
    void startWithoutXcode_data();
    void startWithoutXcode();
    void loadedInstallationIsAppended();
    void loadShowsStoredValuesAtOnce();
    void buildConfigurationChoice_data();
    void buildConfigurationChoice();
    void schemeChangeSelectsFirstDestination();
    void xcodeChangeKeepsDestination_data();
    void xcodeChangeKeepsDestination();
    void schemeWithoutDestinations_data();
    void schemeWithoutDestinations();
    void queryFailures_data();
    void queryFailures();
    void containerSwitchDuringQuery();
    void aListingForTheConfigurationLeftIsDropped_data();
    void aListingForTheConfigurationLeftIsDropped();
    void newDraftDuringQuery();
    void destinationReloadWithoutSchemeEndsLoading();
    void choicesDuringDiscoveryAreKept();
    void noInputBeforeTheActiveConfigurationIsShown();
    void destroyedEditorStopsItsQuery();
};

// Constructing the editor only selects the active saved configuration: the form keeps its defaults
// (empty name, Debug and Release offered, Debug chosen) and no discovery call is made before
// start. A fixture with nothing saved yields a draft instead.
void TestConfigurationEditorLoading::constructionLoadsNothing()
{
    EditorFixture f;
    const RunnerConfiguration active = f.saved(configuration(), true);
    const auto editor = f.makeEditor();
    QCOMPARE(editor->selectedSavedConfigurationID(), std::optional<QUuid>(active.id));
    QVERIFY(!editor->isDraft());
    QCOMPARE(editor->sidebarItem(), ConfigurationSidebarItem::saved(active.id));
    QCOMPARE(editor->name(), QString());
    QVERIFY(editor->xcodes().isEmpty());
    QVERIFY(editor->selectedContainerID().isEmpty());
    QCOMPARE(editor->buildConfigurations(),
             (QStringList{QStringLiteral("Debug"), QStringLiteral("Release")}));
    QCOMPARE(editor->selectedBuildConfiguration(), QStringLiteral("Debug"));
    QVERIFY(editor->inheritsSchemeLaunchSettings());
    QCOMPARE(editor->inheritedLaunchSettings(), LaunchSettings::empty());
    QVERIFY(!editor->isLoading());
    QCOMPARE(editor->errorMessage(), std::nullopt);
    QVERIFY(f.scripted->discovery.calls.isEmpty());

    EditorFixture empty;
    QVERIFY(empty.makeEditor()->isDraft());
}

// A second start must not repeat discovery. The editor owns exactly one QTimer, named
// autosaveDebounce, with a 500 ms interval, and the draft takes the discovered xcode().
void TestConfigurationEditorLoading::startRunsOnce()
{
    EditorFixture f;
    const auto editor = f.makeEditor();
    editor->start();
    editor->start();
    QVERIFY(EditorFixture::settle(*editor));
    QCOMPARE(f.scripted->discovery.calls.size(), 1);
    QCOMPARE(editor->findChildren<QTimer *>().size(), 1);
    QCOMPARE(editor->findChild<QTimer *>(QStringLiteral("autosaveDebounce"))->interval(), 500);
    QVERIFY(editor->isDraft());
    QCOMPARE(editor->selectedXcodeID(), xcode().id());
}

// With no installation discovered, the error shows only when nothing is saved; an active
// configuration brings its own Xcode into the list.
void TestConfigurationEditorLoading::startWithoutXcode_data()
{
    QTest::addColumn<bool>("hasActive");
    QTest::addColumn<QStringList>("xcodes");
    QTest::addColumn<std::optional<QString>>("message");

    QTest::newRow("nothing saved")
            << false << QStringList() << std::optional<QString>(noXcodeMessage);
    QTest::newRow("active configuration brings its Xcode")
            << true << QStringList{QStringLiteral("Xcode 16.4")} << std::optional<QString>();
}

void TestConfigurationEditorLoading::startWithoutXcode()
{
    QFETCH(bool, hasActive);
    QFETCH(QStringList, xcodes);
    QFETCH(std::optional<QString>, message);

    EditorFixture f;
    // Discovery answers with no installations whatever its arguments.
    f.scripted->discovery.script = [](const QStringList &) {
        return QList<XcodeInstallation>{};
    };
    if (hasActive)
        f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    QCOMPARE(ids(editor->xcodes()), xcodes);
    QCOMPARE(editor->isDraft(), !hasActive);
    QCOMPARE(editor->errorMessage(), message);
}

// The active configuration's Xcode 15.4 is not among the discovered ones, so it is appended after
// "Xcode 16.4" and becomes the selection.
void TestConfigurationEditorLoading::loadedInstallationIsAppended()
{
    EditorFixture f;
    RunnerConfiguration older = configuration();
    older.xcode = xcode(QStringLiteral("15.4"), QStringLiteral("15"), false);
    f.saved(older, true);
    const auto editor = f.startedEditor();
    QCOMPARE(ids(editor->xcodes()),
             (QStringList{QStringLiteral("Xcode 16.4"), QStringLiteral("Xcode 15.4")}));
    QCOMPARE(editor->selectedXcodeID(), older.xcode.id());
}

// Holding the scheme query shows what load puts on the form before any query answers.
void TestConfigurationEditorLoading::loadShowsStoredValuesAtOnce()
{
    EditorFixture f;
    ScriptedEditorServices::hold(f.scripted->schemes);
    RunnerConfiguration stored = configuration();
    // The keys are given out of order; the form shows them sorted by key, so C, A, B becomes
    // "A=1\nB=2\nC=3".
    stored.environmentOverrides = {{QStringLiteral("C"), QStringLiteral("3")},
                                   {QStringLiteral("A"), QStringLiteral("1")},
                                   {QStringLiteral("B"), QStringLiteral("2")}};
    stored.additionalLaunchArguments = {QStringLiteral("-one"), QStringLiteral("two words")};
    stored.uninstallSimulatorAppBeforeRun = true;
    stored.allowProvisioningUpdates = true;
    stored.buildConfiguration = QStringLiteral("Release");
    const auto editor = f.makeEditor();
    editor->load(stored);

    QCOMPARE(editor->selectedSavedConfigurationID(), std::optional<QUuid>(stored.id));
    QCOMPARE(editor->name(), stored.name);
    QCOMPARE(editor->containers(), QList<ProjectContainer>{stored.container});
    QCOMPARE(editor->schemes(), QStringList{stored.scheme});
    QCOMPARE(editor->buildConfigurations(), QStringList{QStringLiteral("Release")});
    QCOMPARE(editor->destinations(), QList<RunDestination>{stored.destination});
    QCOMPARE(editor->selectedDestinationID(), stored.destination.id());
    QCOMPARE(editor->environmentOverridesText(), QStringLiteral("A=1\nB=2\nC=3"));
    QCOMPARE(editor->additionalArgumentsText(), QStringLiteral("-one\ntwo words"));
    QVERIFY(editor->uninstallSimulatorAppBeforeRun());
    QVERIFY(editor->allowProvisioningUpdates());
    // Loading is still true because the held scheme query has not answered. The state is draft
    // because this configuration was never saved to the store.
    QVERIFY(editor->isLoading());
    QCOMPARE(editor->saveState(), ConfigurationSaveState::draft); // not in the store

    // A Mac destination clears the simulator-only uninstall flag, even though the stored value is
    // true.
    RunnerConfiguration onMac = configuration(QStringLiteral("Mac"), mac());
    onMac.uninstallSimulatorAppBeforeRun = true;
    editor->load(onMac);
    QVERIFY(!editor->uninstallSimulatorAppBeforeRun());
}

// The rows cover the choice rule. The previous value is kept when listed with the exact same text;
// otherwise Debug is chosen when listed, else the first entry. With nothing listed, the choice
// falls back to Debug. "release" fails to match "Release", so the first entry wins.
void TestConfigurationEditorLoading::buildConfigurationChoice_data()
{
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("selected");

    QTest::newRow("Debug wins over the first")
            << QStringLiteral("Staging")
            << QStringList{QStringLiteral("Release"), QStringLiteral("Debug")}
            << QStringLiteral("Debug");
    QTest::newRow("first without Debug")
            << QStringLiteral("Staging")
            << QStringList{QStringLiteral("Beta"), QStringLiteral("Prod")}
            << QStringLiteral("Beta");
    QTest::newRow("none listed") << QStringLiteral("Staging") << QStringList()
                                 << QStringLiteral("Debug");
    QTest::newRow("previous kept")
            << QStringLiteral("Release")
            << QStringList{QStringLiteral("Debug"), QStringLiteral("Release")}
            << QStringLiteral("Release");
    QTest::newRow("exact text only")
            << QStringLiteral("release")
            << QStringList{QStringLiteral("Release"), QStringLiteral("Beta")}
            << QStringLiteral("Release");
}

void TestConfigurationEditorLoading::buildConfigurationChoice()
{
    QFETCH(QString, previous);
    QFETCH(QStringList, listed);
    QFETCH(QString, selected);

    EditorFixture f;
    // The script captures the row's list by value, and every scheme query answers with scheme
    // "App" and that list.
    f.scripted->schemes.script = [listed](const QStringList &) -> std::optional<Schemes> {
        return SchemeList{{QStringLiteral("App")}, listed};
    };
    RunnerConfiguration stored = configuration();
    stored.buildConfiguration = previous;
    const auto editor = f.makeEditor();
    editor->load(stored);
    QVERIFY(EditorFixture::settle(*editor));
    QCOMPARE(editor->buildConfigurations(), listed);
    QCOMPARE(editor->selectedBuildConfiguration(), selected);
}

// After the stored device() destination is kept on load, switching scheme reloads destinations
// with the scheme as the last argument and selects the first one shown.
void TestConfigurationEditorLoading::schemeChangeSelectsFirstDestination()
{
    EditorFixture f;
    f.scripted->schemes.script = [](const QStringList &) -> std::optional<Schemes> {
        return SchemeList{{QStringLiteral("App"), QStringLiteral("Other")},
                          {QStringLiteral("Debug")}};
    };
    f.scripted->destinations.script = [](const QStringList &) -> std::optional<Destinations> {
        return QList<RunDestination>{device(),
                                     simulator(QStringLiteral("iPhone 16"), QStringLiteral("a")),
                                     mac(),
                                     simulator(QStringLiteral("iPhone 9"), QStringLiteral("b"))};
    };
    const auto editor = f.makeEditor();
    editor->load(configuration(QStringLiteral("Alpha"), device()));
    QVERIFY(EditorFixture::settle(*editor));
    QCOMPARE(editor->selectedDestinationID(), device().id());

    editor->selectScheme(QStringLiteral("Other"));
    QVERIFY(EditorFixture::settle(*editor));
    QStringList names;
    for (const RunDestination &destination : editor->destinations())
        names << destination.name;
    // The shown order differs from the script's: the Mac comes first, then the simulators with
    // "iPhone 9" before "iPhone 16", then the device.
    QCOMPARE(names,
             (QStringList{QStringLiteral("My Mac"),
                          QStringLiteral("iPhone 9"),
                          QStringLiteral("iPhone 16"),
                          QStringLiteral("Pad 2")}));
    QCOMPARE(editor->selectedDestinationID(), mac().id());
    QCOMPARE(f.scripted->destinations.calls.last()->arguments.last(), QStringLiteral("Other"));
}

// A destination counts as still listed when its identifier matches, even if the platform differs;
// only the row with the simulator gone makes it unavailable.
void TestConfigurationEditorLoading::xcodeChangeKeepsDestination_data()
{
    QTest::addColumn<QList<RunDestination>>("listedByNewXcode");
    QTest::addColumn<bool>("unavailable");

    RunDestination otherPlatform = simulator();
    otherPlatform.platform = QStringLiteral("iOS Simulator 2");
    QTest::newRow("still listed") << QList<RunDestination>{mac(), simulator()} << false;
    QTest::newRow("same identifier, other platform")
            << QList<RunDestination>{mac(), otherPlatform} << false;
    QTest::newRow("no longer listed") << QList<RunDestination>{mac()} << true;
}

void TestConfigurationEditorLoading::xcodeChangeKeepsDestination()
{
    QFETCH(QList<RunDestination>, listedByNewXcode);
    QFETCH(bool, unavailable);

    EditorFixture f;
    const XcodeInstallation newer = xcode(QStringLiteral("26.0"), QStringLiteral("26"), false);
    f.scripted->discovery.script = [newer](const QStringList &) {
        return QList<XcodeInstallation>{xcode(), newer};
    };
    // The first argument of a destination query is the Xcode id, which tells the two listings
    // apart.
    f.scripted->destinations.script
            = [=](const QStringList &arguments) -> std::optional<Destinations> {
        if (arguments.first() == newer.id())
            return listedByNewXcode;
        return QList<RunDestination>{simulator(), mac()};
    };
    f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    QCOMPARE(editor->saveState(), ConfigurationSaveState::active);

    // Switching Xcode keeps the destination by identifier. When it is unlisted, saving is blocked,
    // the summary gains " · Unavailable", and the kept destination is put first with an
    // ineligibility reason. That gives 2 entries: it plus the Mac.
    editor->selectXcode(newer.id());
    QVERIFY(EditorFixture::settle(*editor));
    const RunDestination selected = *editor->selectedDestination();
    QCOMPARE(selected.identifier, simulator().identifier);
    QCOMPARE(editor->hasUnavailableDestination(), unavailable);
    QCOMPARE(editor->canSave(), !unavailable);
    QCOMPARE(editor->destinationSummary().endsWith(QStringLiteral(" · Unavailable")), unavailable);
    if (unavailable) {
        QCOMPARE(editor->destinations().first(), selected);
        QCOMPARE(selected.ineligibilityReason,
                 std::optional<QString>(QStringLiteral(
                         "This destination is no longer available from the selected Xcode. "
                         "Choose a replacement to run or save changes.")));
        QCOMPARE(editor->destinations().size(), 2);
    }
    QCOMPARE(editor->errorMessage(), std::nullopt);
}

// An empty destination listing is an error only without a previous choice; a loaded configuration
// keeps its stored destination, shown as the single entry.
void TestConfigurationEditorLoading::schemeWithoutDestinations_data()
{
    QTest::addColumn<bool>("hadChoice");
    QTest::addColumn<int>("shown");
    QTest::addColumn<std::optional<QString>>("message");

    QTest::newRow("no previous choice")
            << false << 0
            << std::optional<QString>(QStringLiteral(
                       "This scheme does not expose a concrete runnable destination. Framework, "
                       "test, and extension-only schemes cannot be run by Quillstem."));
    QTest::newRow("previous choice is kept") << true << 1 << std::optional<QString>();
}

void TestConfigurationEditorLoading::schemeWithoutDestinations()
{
    QFETCH(bool, hadChoice);
    QFETCH(int, shown);
    QFETCH(std::optional<QString>, message);

    EditorFixture f;
    f.scripted->destinations.script = [](const QStringList &) -> std::optional<Destinations> {
        return QList<RunDestination>{};
    };
    // Launch settings are keyed by scheme name; "App" is the scheme the listings below use.
    f.scripted->launchSettings.insert(
            QStringLiteral("App"),
            LaunchSettings{{QStringLiteral("-x")}, {}, QUrl::fromLocalFile(QStringLiteral("/s"))});
    const auto editor = f.makeEditor();
    if (hadChoice) {
        editor->load(configuration());
    } else {
        // Without a stored configuration, the project comes through the panel: the container map
        // and projectChoice answer chooseProject on a started draft.
        f.scripted->containers.insert(QUrl::fromLocalFile(QStringLiteral("/Projects/App")),
                                      QList<ProjectContainer>{project()});
        f.scripted->projectChoice = QUrl::fromLocalFile(QStringLiteral("/Projects/App"));
        editor->newDraft();
        editor->start();
        QVERIFY(EditorFixture::settle(*editor));
        editor->chooseProject();
    }
    QVERIFY(EditorFixture::settle(*editor));
    QCOMPARE(editor->destinations().size(), shown);
    QCOMPARE(editor->selectedDestinationID().isEmpty(), !hadChoice);
    QCOMPARE(editor->errorMessage(), message);
    // The launch settings were read before the step failed.
    QCOMPARE(editor->inheritedLaunchSettings().arguments, QStringList{QStringLiteral("-x")});
}

// Each scheme-listing outcome maps to one error message: a failed tool run shows its error's own
// description, an unreadable answer and an empty scheme list show fixed texts.
void TestConfigurationEditorLoading::queryFailures_data()
{
    QTest::addColumn<Schemes>("schemes");
    QTest::addColumn<QString>("message");

    // The command, exit status and standard error feed the description that the first row compares
    // against.
    Command command;
    command.executableURL = QUrl::fromLocalFile(QStringLiteral("/x/xcodebuild"));
    CommandResult failed;
    failed.command = command;
    failed.terminationStatus = 65;
    failed.standardError = QStringLiteral("xcodebuild: error: broken project");
    const XcodeProjectError exit
            = XcodeProjectError::command(CommandRunnerError::nonZeroExit(failed));
    QTest::newRow("tool failed") << Schemes(std::unexpected(exit)) << exit.description();
    QTest::newRow("unreadable answer")
            << Schemes(std::unexpected(XcodeProjectError::unexpectedFormat()))
            << QStringLiteral("Xcode returned metadata in an unexpected format.");
    QTest::newRow("no scheme")
            << Schemes(SchemeList{{}, {QStringLiteral("Debug")}})
            << QStringLiteral(
                       "Xcode did not report any shared or user schemes for this container.");
}

// Whatever the failure, loading must end alongside the message.
void TestConfigurationEditorLoading::queryFailures()
{
    QFETCH(Schemes, schemes);
    QFETCH(QString, message);

    EditorFixture f;
    f.scripted->schemes.script = [schemes](const QStringList &) {
        return std::optional<Schemes>(schemes);
    };
    const auto editor = f.makeEditor();
    editor->load(configuration());
    QVERIFY(EditorFixture::settle(*editor));
    QCOMPARE(editor->errorMessage(), std::optional<QString>(message));
    QVERIFY(!editor->isLoading());
}

// The chosen folder holds two containers and the first one is selected. Selecting the second must
// stop the first scheme query and start a new one.
void TestConfigurationEditorLoading::containerSwitchDuringQuery()
{
    EditorFixture f;
    ScriptedEditorServices::hold(f.scripted->schemes);
    const ProjectContainer first = workspace(QStringLiteral("One"));
    const ProjectContainer second = project(QStringLiteral("Two"));
    f.scripted->containers.insert(QUrl::fromLocalFile(QStringLiteral("/Projects")),
                                  QList<ProjectContainer>{first, second});
    f.scripted->projectChoice = QUrl::fromLocalFile(QStringLiteral("/Projects"));
    const auto editor = f.startedEditor();
    editor->chooseProject();
    QCOMPARE(editor->selectedContainerID(), first.path);
    editor->selectContainer(second.path);
    QCOMPARE(f.scripted->schemes.calls.size(), 2);
    const auto firstQuery = f.scripted->schemes.calls.at(0);
    const auto secondQuery = f.scripted->schemes.calls.at(1);
    QVERIFY(firstQuery->wasStopped);
    QVERIFY(!secondQuery->wasStopped);

    // The first query's interruption arrives, then the second answers.
    QVERIFY(QuillstemTest::waitUntil([&] { return !firstQuery->isPending(); }));
    // The first query's interruption leaves the schemes empty and loading on, since the second
    // query is still pending.
    QCOMPARE(editor->schemes(), QStringList());
    QVERIFY(editor->isLoading());
    secondQuery->answerNow(SchemeList{{QStringLiteral("Two")}, {QStringLiteral("Debug")}});
    QVERIFY(EditorFixture::settle(*editor));
    QCOMPARE(editor->schemes(), QStringList{QStringLiteral("Two")});
    // Only the second container is queried for destinations, passed as the argument at index 1.
    QCOMPARE(f.scripted->destinations.calls.size(), 1);
    QCOMPARE(f.scripted->destinations.calls.first()->arguments.at(1), second.path);
    QCOMPARE(editor->errorMessage(), std::nullopt);
}

// Every late answer must be dropped, even one matching the chosen configuration's schemes, an
// empty listing, or a failure that would otherwise set an error.
void TestConfigurationEditorLoading::aListingForTheConfigurationLeftIsDropped_data()
{
    QTest::addColumn<Schemes>("lateAnswer");
    QTest::newRow("other schemes")
            << Schemes(SchemeList{{QStringLiteral("Stale")}, {QStringLiteral("Stale Release")}});
    QTest::newRow("the same schemes")
            << Schemes(SchemeList{{QStringLiteral("App")}, {QStringLiteral("Debug")}});
    QTest::newRow("no schemes") << Schemes(SchemeList{});
    QTest::newRow("a failure") << Schemes(std::unexpected(XcodeProjectError::command(
            CommandRunnerError::unableToLaunch(Command{}, QStringLiteral("gone")))));
}

void TestConfigurationEditorLoading::aListingForTheConfigurationLeftIsDropped()
{
    QFETCH(Schemes, lateAnswer);
    EditorFixture f;
    ScriptedEditorServices::hold(f.scripted->schemes);
    // Two configurations of the same project and Xcode: only the stop tells their listings apart.
    const RunnerConfiguration left = f.saved(configuration(QStringLiteral("Left")));
    RunnerConfiguration chosen = configuration(QStringLiteral("Chosen"));
    chosen.buildConfiguration = QStringLiteral("Release");
    // Reassigned to the stored copy so the id selected below is the one in the store.
    chosen = f.saved(chosen);
    const auto editor = f.makeEditor();
    editor->selectSavedConfiguration(left.id);
    // Selecting a saved configuration starts the scheme query asynchronously, so the test waits
    // for it to become pending.
    QVERIFY(QuillstemTest::waitUntil([&] { return !f.scripted->schemes.pending().isEmpty(); }));
    const auto leftQuery = f.scripted->schemes.pending().first();

    editor->selectSavedConfiguration(chosen.id);
    QVERIFY(leftQuery->wasStopped);
    // The listing of the configuration left answers after all, before its stop is seen.
    leftQuery->answerNow(lateAnswer);
    QVERIFY(QuillstemTest::waitUntil([&] { return !f.scripted->schemes.pending().isEmpty(); }));
    f.scripted->schemes.pending().first()->answerNow(SchemeList{
            {QStringLiteral("App")}, {QStringLiteral("Debug"), QStringLiteral("Release")}});
    QVERIFY(EditorFixture::settle(*editor));

    // The chosen configuration's Release survives, which it would not if the late "Stale" listing
    // had been applied.
    QCOMPARE(editor->selectedSavedConfigurationID(), std::optional(chosen.id));
    QCOMPARE(editor->schemes(), QStringList{QStringLiteral("App")});
    QCOMPARE(editor->selectedScheme(), QStringLiteral("App"));
    QCOMPARE(editor->selectedBuildConfiguration(), QStringLiteral("Release"));
    QCOMPARE(editor->errorMessage(), std::nullopt);
}

// newDraft stops the pending destination query while loading. The stopped query's later answer
// must not fill destinations or set an error on the draft.
void TestConfigurationEditorLoading::newDraftDuringQuery()
{
    EditorFixture f;
    ScriptedEditorServices::hold(f.scripted->destinations);
    f.saved(configuration(), true);
    const auto editor = f.makeEditor();
    editor->start();
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return !f.scripted->destinations.pending().isEmpty(); }));
    QVERIFY(editor->isLoading());
    const auto query = f.scripted->destinations.pending().first();

    editor->newDraft();
    QVERIFY(query->wasStopped);
    // Nothing replaces the stopped load, so nothing is loading any more.
    QVERIFY(!editor->isLoading());
    QVERIFY(QuillstemTest::waitUntil([&] { return !query->isPending(); }));
    QVERIFY(editor->isDraft());
    QVERIFY(editor->destinations().isEmpty());
    QVERIFY(!editor->isLoading());
    QCOMPARE(editor->errorMessage(), std::nullopt);
}

// Clearing the scheme leaves nothing to list destinations for, so the pending query is stopped and
// loading ends at once.
void TestConfigurationEditorLoading::destinationReloadWithoutSchemeEndsLoading()
{
    EditorFixture f;
    ScriptedEditorServices::hold(f.scripted->destinations);
    const auto editor = f.makeEditor();
    editor->load(configuration());
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return !f.scripted->destinations.pending().isEmpty(); }));
    editor->selectScheme(QString());
    QVERIFY(f.scripted->destinations.calls.first()->wasStopped);
    QVERIFY(!editor->isLoading());
}

// A saved configuration selected while discovery is held stays selected once discovery answers,
// rather than being replaced by the active one.
void TestConfigurationEditorLoading::choicesDuringDiscoveryAreKept()
{
    EditorFixture f;
    ScriptedEditorServices::hold(f.scripted->discovery);
    f.saved(configuration(QStringLiteral("Active")), true);
    const RunnerConfiguration other = f.saved(configuration(QStringLiteral("Other")));
    const auto editor = f.makeEditor();
    editor->start();
    editor->selectSavedConfiguration(other.id);
    f.scripted->discovery.calls.first()->answerNow({xcode()});
    QVERIFY(EditorFixture::settle(*editor));
    QCOMPARE(editor->selectedSavedConfigurationID(), std::optional<QUuid>(other.id));
    QCOMPARE(editor->name(), QStringLiteral("Other"));

    // A name typed into the draft while discovery runs stays, and the draft gets an Xcode.
    EditorFixture empty;
    ScriptedEditorServices::hold(empty.scripted->discovery);
    const auto draft = empty.makeEditor();
    draft->start();
    draft->setName(QStringLiteral("Mine"));
    empty.scripted->discovery.calls.first()->answerNow({xcode()});
    QVERIFY(EditorFixture::settle(*draft));
    QCOMPARE(draft->name(), QStringLiteral("Mine"));
    QCOMPARE(draft->selectedXcodeID(), xcode().id());
    QVERIFY(draft->isDraft());
}

// Until the active configuration is shown, the form ignores every input: fields keep their
// defaults, no project panel opens and no Xcode is selected. The stored configuration stays
// active.
void TestConfigurationEditorLoading::noInputBeforeTheActiveConfigurationIsShown()
{
    EditorFixture f;
    ScriptedEditorServices::hold(f.scripted->discovery);
    f.offerProject();
    RunnerConfiguration stored = configuration(QStringLiteral("Active"));
    stored.additionalLaunchArguments = {QStringLiteral("-stored")};
    const RunnerConfiguration active = f.saved(stored, true);
    const auto editor = f.makeEditor();
    QVERIFY(editor->isAwaitingConfiguration());
    editor->start();
    QVERIFY(editor->isLoading());

    // Everything the form offers, tried on the empty form while the installations are found.
    editor->setName(QStringLiteral("Typed"));
    editor->setAdditionalArgumentsText(QStringLiteral("-typed"));
    editor->setEnvironmentOverridesText(QStringLiteral("A=1"));
    editor->setInheritsSchemeLaunchSettings(false);
    editor->setAllowProvisioningUpdates(true);
    editor->setSelectedBuildConfiguration(QStringLiteral("Release"));
    editor->chooseProject();
    editor->selectXcode(xcode().id());
    QCOMPARE(editor->name(), QString());
    QCOMPARE(editor->additionalArgumentsText(), QString());
    QCOMPARE(editor->environmentOverridesText(), QString());
    QVERIFY(editor->inheritsSchemeLaunchSettings());
    QVERIFY(!editor->allowProvisioningUpdates());
    QCOMPARE(editor->selectedBuildConfiguration(), QStringLiteral("Debug"));
    QCOMPARE(f.scripted->projectPanels, 0);
    QVERIFY(editor->selectedXcodeID().isEmpty());
    // Nothing was edited: the configuration stands as stored.
    QCOMPARE(editor->saveState(), ConfigurationSaveState::active);
    // The sidebar's rename works on what is stored, and does not keep the form from loading it.
    editor->rename(QStringLiteral("Renamed"));

    // Once discovery answers, the form shows the stored configuration with the sidebar's rename
    // applied, and none of the ignored input.
    f.scripted->discovery.calls.first()->answerNow({xcode()});
    QVERIFY(EditorFixture::settle(*editor));
    QVERIFY(!editor->isAwaitingConfiguration());
    QCOMPARE(editor->selectedSavedConfigurationID(), std::optional(active.id));
    QCOMPARE(editor->name(), QStringLiteral("Renamed"));
    QCOMPARE(editor->additionalLaunchArguments(), QStringList{QStringLiteral("-stored")});
    QCOMPARE(editor->selectedContainerID(), active.container.path);
    QCOMPARE(editor->saveState(), ConfigurationSaveState::active);

    // Shown, the form is the configuration's: an edit lands in it and nothing else is stored.
    editor->setAdditionalArgumentsText(QStringLiteral("-typed"));
    // QTRY_COMPARE waits out the autosave debounce; the edit is written into the active
    // configuration and no second configuration is created.
    QTRY_COMPARE(f.stored(active.id)->additionalLaunchArguments,
                 QStringList{QStringLiteral("-typed")});
    QCOMPARE(f.store.snapshot().configurations.size(), 1);
}

// Destroying the editor must stop its pending scheme query; the wait lets that query's answer
// arrive after the editor is gone.
void TestConfigurationEditorLoading::destroyedEditorStopsItsQuery()
{
    EditorFixture f;
    ScriptedEditorServices::hold(f.scripted->schemes);
    auto editor = f.makeEditor();
    editor->load(configuration());
    const auto query = f.scripted->schemes.calls.first();
    editor.reset();
    QVERIFY(query->wasStopped);
    // Its answer finds no editor and changes nothing.
    QVERIFY(QuillstemTest::waitUntil([&] { return !query->isPending(); }));
}

// Registers the class with the runner from support/TestMain.h.
QS_REGISTER_TEST(TestConfigurationEditorLoading);
#include "tst_ConfigurationEditorLoading.moc"
