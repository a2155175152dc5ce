/*
 * Tests how the configuration editor reacts to the user's choices of Xcode, project, scheme,
 * destination and sidebar item, and its actions on a configuration as a whole: rename, duplicate,
 * make active and delete. Each test builds an EditorFixture, saves configurations into its store
 * and usually starts an editor over the scripted services. It then checks the editor's properties,
 * the questions the services received, and what the store holds once its writes end. Data-driven
 * slots list their cases in the matching _data function and fetch one row per run.
 */
#include "EditorFixture.h"
#include "support/TestMain.h"

#include <QTest>

using namespace EditorSamples;

namespace {

// Display names in list order, so a comparison checks both which installations are listed and
// their order.
QStringList names(const QList<XcodeInstallation> &xcodes)
{
    QStringList result;
    for (const XcodeInstallation &xcode : xcodes)
        result << xcode.displayName();
    return result;
}

// Names in the store's order, used to see where a duplicate is placed.
QStringList names(const ConfigurationList &configurations)
{
    QStringList result;
    for (const RunnerConfiguration &configuration : configurations)
        result << configuration.name;
    return result;
}

// Eligible like the other samples, but with the generic identifier given here. makeActive expects
// the editor to refuse to activate a configuration stored with it.
RunDestination placeholder()
{
    RunDestination any = destination(QStringLiteral("iOS"),
                                     QStringLiteral("Any iOS Device"),
                                     QStringLiteral("dvtdevice-generic"));
    return any;
}

} // namespace

// Lets QTest hold std::optional<XcodeInstallation> in the inspected column, which only works for
// registered types.
Q_DECLARE_METATYPE(std::optional<XcodeInstallation>)

// The user's choices and the actions on a configuration as a whole.
class TestConfigurationEditorChoices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chooseXcode_data();
    void chooseXcode();
    void chooseProject();
    void chooseProjectFailure();
    void sameChoiceStartsNoReload();
    void destinationKindAndUninstall_data();
    void destinationKindAndUninstall();
    void sidebarSelection();
    void rename_data();
    void rename();
    void renameKeepsOtherEditsUnsaved();
    void duplicate();
    void makeActive_data();
    void makeActive();
    void deleteConfiguration_data();
    void deleteConfiguration();
};

void TestConfigurationEditorChoices::chooseXcode_data()
{
    QTest::addColumn<bool>("panelCancelled");
    QTest::addColumn<std::optional<XcodeInstallation>>("inspected");
    QTest::addColumn<QStringList>("xcodes");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<std::optional<QString>>("message");

    const XcodeInstallation current = xcode(QStringLiteral("15.4"), QStringLiteral("15"), true);
    const XcodeInstallation newest = xcode(QStringLiteral("26.0"), QStringLiteral("26"), false);
    const QStringList discovered{QStringLiteral("Xcode 15.4"), QStringLiteral("Xcode 16.4")};
    // Discovery lists 15.4 and 16.4. Inspecting the chosen application yields 26.0, which is
    // placed at the top of the list and becomes selected.
    QTest::newRow("new installation sorted in by name, highest first")
            << false << std::optional<XcodeInstallation>(newest)
            << QStringList{QStringLiteral("Xcode 26.0"),
                           QStringLiteral("Xcode 16.4"),
                           QStringLiteral("Xcode 15.4")}
            << newest.id() << std::optional<QString>();
    // An application that inspects as the already listed 16.4 is selected without adding a second
    // entry.
    QTest::newRow("listed installation selected, list unchanged")
            << false << std::optional<XcodeInstallation>(xcode()) << discovered << xcode().id()
            << std::optional<QString>();
    // An inspection that finds nothing keeps 15.4 selected and shows this message instead.
    QTest::newRow("not an Xcode")
            << false << std::optional<XcodeInstallation>() << discovered << current.id()
            << std::optional<QString>(QStringLiteral(
                       "That application does not contain a complete Xcode developer directory."));
    // With no choice from the panel, no inspection is asked for and nothing changes.
    QTest::newRow("panel cancelled") << true << std::optional<XcodeInstallation>() << discovered
                                     << current.id() << std::optional<QString>();
}

void TestConfigurationEditorChoices::chooseXcode()
{
    QFETCH(bool, panelCancelled);
    QFETCH(std::optional<XcodeInstallation>, inspected);
    QFETCH(QStringList, xcodes);
    QFETCH(QString, selected);
    QFETCH(std::optional<QString>, message);

    EditorFixture f;
    f.scripted->discovery.script = [](const QStringList &) {
        return QList<XcodeInstallation>{xcode(QStringLiteral("15.4"), QStringLiteral("15"), true),
                                        xcode()};
    };
    f.scripted->installation.script = [inspected](const QStringList &) {
        return std::optional<std::optional<XcodeInstallation>>(inspected);
    };
    // Leaving xcodeChoice empty is what makes the panel look cancelled.
    if (!panelCancelled)
        f.scripted->xcodeChoice = QUrl::fromLocalFile(QStringLiteral("/Applications/Chosen.app"));
    const auto editor = f.startedEditor();
    editor->chooseXcode();
    QVERIFY(EditorFixture::settle(*editor));
    QCOMPARE(names(editor->xcodes()), xcodes);
    QCOMPARE(editor->selectedXcodeID(), selected);
    QCOMPARE(editor->errorMessage(), message);
    // Exactly one inspection when a path was chosen, none otherwise.
    QCOMPARE(f.scripted->installation.calls.size(), panelCancelled ? 0 : 1);
    if (!panelCancelled) {
        // The second argument comes from the default currentDeveloperDirectory script, which
        // answers the developer directory of the 16.4 sample.
        QCOMPARE(f.scripted->installation.calls.first()->arguments,
                 (QStringList{QStringLiteral("/Applications/Chosen.app"),
                              xcode().developerDirectory}));
    }
}

void TestConfigurationEditorChoices::chooseProject()
{
    EditorFixture f;
    const QList<ProjectContainer> found{workspace(QStringLiteral("A")),
                                        workspace(QStringLiteral("B")),
                                        project(QStringLiteral("C"))};
    f.scripted->containers.insert(QUrl::fromLocalFile(QStringLiteral("/Projects")), found);
    f.scripted->projectChoice = QUrl::fromLocalFile(QStringLiteral("/Projects"));
    f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    QVERIFY(!editor->selectedScheme().isEmpty());
    // Holding schemes only after start keeps the load started by the new project pending, so the
    // state right after the choice can be checked.
    ScriptedEditorServices::hold(f.scripted->schemes);

    editor->chooseProject();
    // Container discovery answers without waiting for the event loop, and the first container
    // found becomes the selection.
    QCOMPARE(editor->containers(), found);
    QCOMPARE(editor->selectedContainerID(), found.first().path);
    // A new container clears scheme and destination until the held scheme question is answered.
    QCOMPARE(editor->selectedScheme(), QString());
    QCOMPARE(editor->selectedDestinationID(), QString());
    QVERIFY(editor->isLoading());
    // A scheme question carries the installation id first and the container path last.
    QCOMPARE(f.scripted->schemes.pending().first()->arguments.last(), found.first().path);
}

void TestConfigurationEditorChoices::chooseProjectFailure()
{
    EditorFixture f;
    f.scripted->projectChoice = QUrl::fromLocalFile(QStringLiteral("/Empty"));
    f.scripted->containers.insert(
            *f.scripted->projectChoice,
            std::unexpected(ProjectDiscoveryError::noContainers(*f.scripted->projectChoice)));
    f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    const QList<ProjectContainer> before = editor->containers();
    editor->chooseProject();
    // The message names the chosen folder by its last component, "Empty".
    QCOMPARE(editor->errorMessage(),
             std::optional<QString>(
                     QStringLiteral("No .xcworkspace or .xcodeproj was found in Empty.")));
    // A failed discovery keeps the previous containers and starts no load.
    QCOMPARE(editor->containers(), before);
    QVERIFY(!editor->isLoading());
}

void TestConfigurationEditorChoices::sameChoiceStartsNoReload()
{
    EditorFixture f;
    f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    const qsizetype schemes = f.scripted->schemes.calls.size();
    const qsizetype destinations = f.scripted->destinations.calls.size();
    // Reselecting every current value must ask no service again. The call counts taken before are
    // compared afterwards.
    editor->selectXcode(editor->selectedXcodeID());
    editor->selectContainer(editor->selectedContainerID());
    editor->selectScheme(editor->selectedScheme());
    editor->selectDestination(editor->selectedDestinationID());
    QVERIFY(!editor->isLoading());
    QCOMPARE(f.scripted->schemes.calls.size(), schemes);
    QCOMPARE(f.scripted->destinations.calls.size(), destinations);
}

void TestConfigurationEditorChoices::destinationKindAndUninstall_data()
{
    QTest::addColumn<RunDestination>("chosen");
    QTest::addColumn<bool>("uninstall");

    QTest::newRow("Mac turns it off") << mac() << false;
    QTest::newRow("device turns it off") << device() << false;
    QTest::newRow("simulator leaves it")
            << simulator(QStringLiteral("iPhone 9"), QStringLiteral("SIM-9")) << true;
}

void TestConfigurationEditorChoices::destinationKindAndUninstall()
{
    QFETCH(RunDestination, chosen);
    QFETCH(bool, uninstall);

    EditorFixture f;
    // The destinations offered are the default simulator plus the row's destination, so the chosen
    // one is always selectable.
    f.scripted->destinations.script = [chosen](const QStringList &) {
        return std::optional<ScriptedEditorServices::Destinations>(
                QList<RunDestination>{simulator(), chosen});
    };
    f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    // The option is switched on first, so the test can see whether choosing a destination turns it
    // off.
    editor->setUninstallSimulatorAppBeforeRun(true);
    editor->selectDestination(chosen.id());
    // A Mac or a device turns the uninstall option off. Another simulator leaves it on.
    QCOMPARE(editor->uninstallSimulatorAppBeforeRun(), uninstall);
    QVERIFY(!editor->isLoading());
}

void TestConfigurationEditorChoices::sidebarSelection()
{
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")), true);
    const RunnerConfiguration beta = f.saved(configuration(QStringLiteral("Beta")));
    const auto editor = f.startedEditor();
    const qsizetype queries = f.scripted->schemes.calls.size();

    // Alpha is already under edit, so selecting it again asks for no schemes.
    editor->select(ConfigurationSidebarItem::saved(alpha.id));
    QCOMPARE(f.scripted->schemes.calls.size(), queries);

    editor->select(ConfigurationSidebarItem::saved(beta.id));
    // The name changes at once on selection, before Beta's loads have settled.
    QCOMPARE(editor->name(), QStringLiteral("Beta"));
    QVERIFY(EditorFixture::settle(*editor));

    editor->select(ConfigurationSidebarItem::draft());
    QVERIFY(editor->isDraft());
    editor->setName(QStringLiteral("Typed"));
    // Selecting the draft while it is already shown keeps what was typed instead of starting a
    // fresh draft.
    editor->select(ConfigurationSidebarItem::draft());
    QCOMPARE(editor->name(), QStringLiteral("Typed"));

    // An id the store does not know falls back to the draft.
    editor->selectSavedConfiguration(QUuid::createUuid());
    QVERIFY(editor->isDraft());
}

void TestConfigurationEditorChoices::rename_data()
{
    QTest::addColumn<bool>("draft");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("stores");

    // A draft takes the trimmed name, even an empty one, and never writes to the store.
    QTest::newRow("draft to blanks") << true << QStringLiteral("   ") << QString() << false;
    QTest::newRow("draft trimmed")
            << true << QStringLiteral(" Nightly\n") << QStringLiteral("Nightly") << false;
    // A saved configuration renamed to blanks gets "Untitled Configuration", and that name is
    // stored.
    QTest::newRow("saved to blanks")
            << false << QStringLiteral(" \t ") << QStringLiteral("Untitled Configuration") << true;
    QTest::newRow("saved renamed")
            << false << QStringLiteral("  Nightly ") << QStringLiteral("Nightly") << true;
    // A name that equals the stored one after trimming makes no write.
    QTest::newRow("saved to its own name")
            << false << QStringLiteral(" Alpha  ") << QStringLiteral("Alpha") << false;
    // Refused names leave both the shown and the stored name as they were.
    QTest::newRow("saved, line break inside refused")
            << false << QStringLiteral("Al\npha") << QStringLiteral("Alpha") << false;
    QTest::newRow("saved, too long refused")
            << false << QString(257, u'x') << QStringLiteral("Alpha") << false;
    QTest::newRow("draft, control character refused")
            << true << QStringLiteral("A\u0007") << QString() << false;
}

void TestConfigurationEditorChoices::rename()
{
    QFETCH(bool, draft);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, stores);

    EditorFixture f;
    // Alpha is made active only in the saved rows. In draft rows it stays stored while the editor
    // moves to a new draft.
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")), !draft);
    const auto editor = f.startedEditor();
    if (draft)
        editor->newDraft();
    // Writes are counted from here, so the saves above are left out.
    const int writes = f.writes;
    editor->rename(typed);
    QCOMPARE(editor->name(), shown);
    // The store writes on its own thread, so waiting makes the write count final before it is
    // compared.
    f.store.waitForWrites();
    QCOMPARE(f.writes, writes + (stores ? 1 : 0));
    QCOMPARE(f.stored(alpha.id)->name, stores ? shown : QStringLiteral("Alpha"));
    const QString trimmed = typed.trimmed();
    // The refusal rule is recomputed from the typed text: after trimming, more than 256
    // characters, a line feed, or the bell character. With 257 x's it holds. With " Nightly\n" the
    // line feed is trimmed away, so it does not.
    const bool refused = trimmed.size() > 256 || trimmed.contains(QLatin1Char('\n'))
            || trimmed.contains(QChar(0x07));
    QCOMPARE(editor->errorMessage().has_value(), refused);
    if (refused)
        QVERIFY(editor->errorMessage()->startsWith(QLatin1String("A configuration name cannot")));
    // Renaming a saved configuration with no other edits leaves its save state at active.
    if (!draft)
        QCOMPARE(editor->saveState(), ConfigurationSaveState::active);
}

void TestConfigurationEditorChoices::renameKeepsOtherEditsUnsaved()
{
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")), true);
    const auto editor = f.startedEditor();
    // An unsaved edit that the rename below must not write.
    editor->setAdditionalArgumentsText(QStringLiteral("-verbose"));
    editor->rename(QStringLiteral("Beta"));
    // Rename stores only the name: Beta is stored with no arguments, and the editor still reports
    // unsaved changes.
    QCOMPARE(f.stored(alpha.id)->name, QStringLiteral("Beta"));
    QVERIFY(f.stored(alpha.id)->additionalLaunchArguments.isEmpty());
    QCOMPARE(editor->saveState(), ConfigurationSaveState::unsavedChanges);
}

void TestConfigurationEditorChoices::duplicate()
{
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")), true);
    f.saved(configuration(QStringLiteral("Alpha Copy")));
    f.saved(configuration(QStringLiteral("Alpha Copy 2")));
    const auto editor = f.startedEditor();
    editor->setEnvironmentOverridesText(QStringLiteral("TOKEN=1"));
    // Duplicating takes the first free suffix. "Alpha Copy" and "Alpha Copy 2" exist, so the copy
    // is named "Alpha Copy 3".
    editor->duplicate();

    QCOMPARE(editor->name(), QStringLiteral("Alpha Copy 3"));
    QVERIFY(editor->selectedSavedConfigurationID() != std::optional<QUuid>(alpha.id));
    const RunnerConfiguration *copy = f.stored(*editor->selectedSavedConfigurationID());
    QVERIFY(copy);
    // The copy carries the editor's unsaved environment edit, while the original stays without it.
    QCOMPARE(copy->environmentOverrides.value(QStringLiteral("TOKEN")), QStringLiteral("1"));
    QVERIFY(f.stored(alpha.id)->environmentOverrides.isEmpty());
    // Duplicating leaves the active configuration unchanged and appends the copy after the
    // existing ones.
    QCOMPARE(f.store.snapshot().activeConfigurationID, std::optional<QUuid>(alpha.id));
    QCOMPARE(names(f.store.snapshot().configurations),
             (QStringList{QStringLiteral("Alpha"),
                          QStringLiteral("Alpha Copy"),
                          QStringLiteral("Alpha Copy 2"),
                          QStringLiteral("Alpha Copy 3")}));

    // Text that fails to parse stops the duplicate with the parse error, and the store keeps its
    // count.
    editor->setEnvironmentOverridesText(QStringLiteral("broken"));
    const qsizetype count = f.store.snapshot().configurations.size();
    editor->duplicate();
    QCOMPARE(editor->errorMessage(),
             std::optional<QString>(
                     QStringLiteral("Environment line 1 must use KEY=VALUE format.")));
    QCOMPARE(f.store.snapshot().configurations.size(), count);
}

void TestConfigurationEditorChoices::makeActive_data()
{
    QTest::addColumn<RunDestination>("storedDestination");
    QTest::addColumn<bool>("becomesActive");

    QTest::newRow("runnable") << simulator() << true;
    QTest::newRow("placeholder destination") << placeholder() << false;
}

void TestConfigurationEditorChoices::makeActive()
{
    QFETCH(RunDestination, storedDestination);
    QFETCH(bool, becomesActive);

    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")), true);
    const RunnerConfiguration beta
            = f.saved(configuration(QStringLiteral("Beta"), storedDestination));
    // This editor is never started, so makeActive is checked without any load.
    const auto editor = f.makeEditor();
    // Neither an empty id nor an id the store does not know changes the active configuration.
    editor->makeActive(std::nullopt);
    editor->makeActive(QUuid::createUuid());
    QCOMPARE(f.store.snapshot().activeConfigurationID, std::optional<QUuid>(alpha.id));
    // Beta becomes active only when its stored destination is runnable. With the placeholder,
    // Alpha stays active.
    editor->makeActive(beta.id);
    QCOMPARE(f.store.snapshot().activeConfigurationID,
             std::optional<QUuid>(becomesActive ? beta.id : alpha.id));
}

void TestConfigurationEditorChoices::deleteConfiguration_data()
{
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<bool>("underEdit");
    QTest::addColumn<QString>("afterwards");

    // Deleting a configuration other than the one under edit leaves the editor on Alpha.
    QTest::newRow("another one: editor unchanged")
            << QStringList{QStringLiteral("Beta")} << false << QStringLiteral("Alpha");
    // After Alpha is deleted the editor shows Beta although Gamma was saved first, so the next one
    // shown does not follow save order.
    QTest::newRow("under edit: the first stored")
            << QStringList{QStringLiteral("Gamma"), QStringLiteral("Beta")} << true
            << QStringLiteral("Beta");
    // With nothing left the editor falls back to a draft, whose name is empty.
    QTest::newRow("under edit, nothing left: a draft") << QStringList{} << true << QString();
}

void TestConfigurationEditorChoices::deleteConfiguration()
{
    QFETCH(QStringList, others);
    QFETCH(bool, underEdit);
    QFETCH(QString, afterwards);

    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")), true);
    QList<RunnerConfiguration> stored;
    for (const QString &name : others)
        stored << f.saved(configuration(name));
    const auto editor = f.startedEditor();
    // Alpha is deleted in the under-edit rows, otherwise the first of the others.
    editor->deleteConfiguration(underEdit ? alpha : stored.first());
    QCOMPARE(editor->name(), afterwards);
    // In every row an empty name goes with draft state.
    QCOMPARE(editor->isDraft(), afterwards.isEmpty());
}

// Registers the class with the shared test main. The moc include supplies the Q_OBJECT code for a
// class defined in this .cpp file.
QS_REGISTER_TEST(TestConfigurationEditorChoices);
#include "tst_ConfigurationEditorChoices.moc"
