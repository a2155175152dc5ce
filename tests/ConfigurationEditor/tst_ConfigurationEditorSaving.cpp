/*
 * Exercises how ConfigurationEditorModel decides when it may save, what name and state it reports,
 * and what it writes to the ConfigurationStore, whether through an explicit save or through its
 * debounced autosave. Each test builds an EditorFixture, stores configurations with f.saved, and
 * starts editors on them. It then records f.writes before acting, so that comparing the count
 * afterwards shows whether anything reached the store. Autosave tests find the editor's timer by
 * its object name and poll until that timer is idle and no load is running, so every check sees a
 * settled editor. The later tests cover two editors sharing one configuration, failed writes, and
 * configurations deleted outside the editor.
 */
#include "DeletedElsewhere.h"
#include "EditorFixture.h"
#include "Models/NameRules.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QTest>
#include <QTimer>

using namespace EditorSamples;

namespace {

// Finds the editor's autosave timer by object name, searching all its descendants. Every caller
// dereferences the result, so these tests depend on the editor creating a QTimer child with
// exactly this name.
QTimer *debounce(const ConfigurationEditorModel &editor)
{
    return editor.findChild<QTimer *>(QStringLiteral("autosaveDebounce"));
}

// Waits until the debounce has fired and nothing restarted it: the autosave has had its say.
bool autosaveSettled(const ConfigurationEditorModel &editor)
{
    QTimer *timer = debounce(editor);
    // The lambda captures the timer and editor by reference and is polled for at most five
    // seconds. A false return lets QVERIFY fail the test instead of letting it hang. Checking
    // isLoading as well matters because a running query can keep the editor from being settled
    // even when the timer is idle.
    return QuillstemTest::waitUntil([&] { return !timer->isActive() && !editor.isLoading(); },
                                    std::chrono::seconds(5));
}

} // namespace

// What the editor stores, when it may, what it shows about it, and the autosave.
class TestConfigurationEditorSaving : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs these private slots in declaration order, and each _data slot feeds rows to the
    // slot with the same name without that suffix.
    void canSave_data();
    void canSave();
    void effectiveName_data();
    void effectiveName();
    void draftSavedUnderSuggestedName();
    void saveRefusesBadEnvironment();
    void refusesWhatNoChildCanTakeWhole_data();
    void refusesWhatNoChildCanTakeWhole();
    void saveChecksANewName_data();
    void saveChecksANewName();
    void saveStates();
    void autosaveStoresABurstOnce();
    void typedEditsAreStoredBeforeTheEditorLeaves_data();
    void typedEditsAreStoredBeforeTheEditorLeaves();
    void autosaveNeverStores_data();
    void autosaveNeverStores();
    void uninstallFlagOnlyForSimulators();
    void summariesFollowTheEditor();
    void destinationEntryFollowsTheStore();
    void twoEditorsOnOneConfiguration();
    void editsOfTwoEditorsAreMerged();
    void substitutedSchemeWaitsForTheUser();
    void failedWriteIsNotSaved();
    void removedElsewhereKeepsTheEditsAsDraft();
    void returnWaitsForTheUserAfterARemovalElsewhere_data();
    void returnWaitsForTheUserAfterARemovalElsewhere();
    void ownDeleteMovesOnWithoutANotice();
};

// Each row names one change applied to an editor on a saved, active configuration; the empty
// change is the baseline. An unreadable environment or a blank name still leaves canSave true,
// because those are only rejected when save is actually attempted.
void TestConfigurationEditorSaving::canSave_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("canSave");

    QTest::newRow("complete") << QString() << true;
    QTest::newRow("unreadable environment does not matter")
            << QStringLiteral("environment") << true;
    QTest::newRow("blank name does not matter") << QStringLiteral("name") << true;
    QTest::newRow("empty build configuration") << QStringLiteral("build configuration") << false;
    QTest::newRow("query running") << QStringLiteral("loading") << false;
    QTest::newRow("no destination") << QStringLiteral("no destination") << false;
    QTest::newRow("deleted simulator") << QStringLiteral("invalidated") << false;
    QTest::newRow("no scheme") << QStringLiteral("no scheme") << false;
}

void TestConfigurationEditorSaving::canSave()
{
    QFETCH(QString, change);
    QFETCH(bool, canSave);

    EditorFixture f;
    f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    // Baseline: before any change the stored configuration is saveable, so each row's result is
    // caused by its change alone.
    QVERIFY(editor->canSave());
    if (change == QLatin1String("environment"))
        editor->setEnvironmentOverridesText(QStringLiteral("no equals sign"));
    else if (change == QLatin1String("name"))
        editor->setName(QStringLiteral("   "));
    else if (change == QLatin1String("build configuration"))
        editor->setSelectedBuildConfiguration(QString());
    else if (change == QLatin1String("loading")) {
        // Holding the scripted destination query keeps the reload in flight, so the editor stays
        // in its loading state while canSave is checked.
        ScriptedEditorServices::hold(f.scripted->destinations);
        editor->reloadDestinations();
    } else if (change == QLatin1String("no destination"))
        editor->selectDestination(QStringLiteral("iOS|nothing"));
    else if (change == QLatin1String("invalidated"))
        QVERIFY(f.store.invalidateSimulatorDestination(
                simulator().identifier, SimulatorDestinationInvalidationKind::deleted));
    else if (change == QLatin1String("no scheme")) {
        ScriptedEditorServices::hold(f.scripted->destinations);
        editor->selectScheme(QString());
    }
    QCOMPARE(editor->canSave(), canSave);
}

// Blank names fall back differently: a draft suggests "scheme — destination", while a saved
// configuration becomes "Untitled Configuration". Typed names are trimmed of spaces and newlines.
void TestConfigurationEditorSaving::effectiveName_data()
{
    QTest::addColumn<bool>("draft");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("effective");

    QTest::newRow("draft, blank: scheme and destination")
            << true << QStringLiteral("  ") << QStringLiteral("App — iPhone 16");
    QTest::newRow("draft, typed, trimmed")
            << true << QStringLiteral(" Mine ") << QStringLiteral("Mine");
    QTest::newRow("saved, blank") << false << QString() << QStringLiteral("Untitled Configuration");
    QTest::newRow("saved, typed") << false << QStringLiteral("Nightly\n")
                                  << QStringLiteral("Nightly");
}

void TestConfigurationEditorSaving::effectiveName()
{
    QFETCH(bool, draft);
    QFETCH(QString, typed);
    QFETCH(QString, effective);

    EditorFixture f;
    // Only the saved rows store a configuration, so the draft rows start the editor with nothing
    // stored and must choose a project and a destination.
    f.offerProject();
    if (!draft)
        f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    if (draft) {
        QVERIFY(EditorFixture::chooseProject(*editor));
        editor->selectDestination(simulator().id());
    }
    editor->setName(typed);
    // The suggested name is used only for a draft whose typed name trims to empty. For example, "
    // " in a draft gives true, while a blank saved name gives false even though it shows a
    // fallback.
    QCOMPARE(editor->usesSuggestedName(), draft && typed.trimmed().isEmpty());
    QCOMPARE(editor->effectiveName(), effective);
}

// A draft saved with a blank name is stored under the suggestion, and the editor moves over to the
// stored entry.
void TestConfigurationEditorSaving::draftSavedUnderSuggestedName()
{
    EditorFixture f;
    f.offerProject();
    const auto editor = f.startedEditor();
    QVERIFY(EditorFixture::chooseProject(*editor));
    editor->selectDestination(simulator().id());
    editor->setName(QStringLiteral("  "));
    QCOMPARE(editor->saveState(), ConfigurationSaveState::draft);
    QVERIFY(editor->canSave());

    // save returns the configuration it stored, or nullopt when it refuses to store anything.
    const std::optional<RunnerConfiguration> stored = editor->save(false);
    QVERIFY(stored);
    QCOMPARE(stored->name, QStringLiteral("App — iPhone 16"));
    // The editor adopts the stored name, so the blank typed name no longer stays in the field.
    QCOMPARE(editor->name(), stored->name);
    QVERIFY(!editor->isDraft());
    QCOMPARE(editor->selectedSavedConfigurationID(), std::optional<QUuid>(stored->id));
    // Nothing was active, so the first runnable configuration became active.
    QCOMPARE(editor->saveState(), ConfigurationSaveState::active);
    // Exactly one entry was written, so the draft was not stored a second time by the autosave.
    QCOMPARE(f.store.snapshot().configurations.size(), 1);
}

void TestConfigurationEditorSaving::saveRefusesBadEnvironment()
{
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    editor->setEnvironmentOverridesText(QStringLiteral("A=1\n\nB"));
    QVERIFY(editor->canSave());
    QCOMPARE(editor->saveState(), ConfigurationSaveState::unsavedChanges);
    // The write count taken here shows the refusal touched nothing: no write happened, and the
    // stored entry equals alpha field by field.
    const int writes = f.writes;
    QCOMPARE(editor->save(false), std::nullopt);
    QCOMPARE(editor->errorMessage(),
             std::optional<QString>(
                     QStringLiteral("Environment line 2 must use KEY=VALUE format.")));
    QCOMPARE(f.writes, writes);
    QCOMPARE(*f.stored(alpha.id), alpha);

    // A good save clears the older message.
    editor->setEnvironmentOverridesText(QStringLiteral("A=1"));
    QVERIFY(editor->save(false));
    QCOMPARE(editor->errorMessage(), std::nullopt);
}

// Each row embeds a NUL character in one place: a launch argument, an environment value, or an
// environment name. Each place is refused with its own message.
void TestConfigurationEditorSaving::refusesWhatNoChildCanTakeWhole_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("message");
    // A single NUL QChar is spliced into otherwise valid text, so it is the only reason for
    // refusal.
    const QString nul(QChar(u'\0'));
    QTest::newRow("NUL in a launch argument")
            << QStringLiteral("--typed") + nul + QStringLiteral("cut") << QString()
            << QStringLiteral("config create requires launch arguments without NUL.");
    QTest::newRow("NUL in an environment value")
            << QString() << QStringLiteral("TOKEN=ab") + nul + QStringLiteral("cd")
            << QStringLiteral("config create requires environment values without NUL.");
    QTest::newRow("NUL in an environment name")
            << QString() << QStringLiteral("TO") + nul + QStringLiteral("KEN=abcd")
            << QStringLiteral("config create requires environment names that are not empty and "
                              "contain no \"=\" or NUL.");
}

void TestConfigurationEditorSaving::refusesWhatNoChildCanTakeWhole()
{
    QFETCH(QString, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, message);
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    const int writes = f.writes;
    editor->setAdditionalArgumentsText(arguments);
    editor->setEnvironmentOverridesText(environment);
    // Neither the autosave nor an explicit save stores it.
    QVERIFY(autosaveSettled(*editor));
    QCOMPARE(editor->save(false), std::nullopt);
    QCOMPARE(editor->errorMessage(), std::optional<QString>(message));
    QCOMPARE(f.writes, writes);
    QCOMPARE(*f.stored(alpha.id), alpha);
}

// The length bound is inclusive: exactly maximumLength characters is accepted, and one more is
// refused. Line breaks and tabs inside the name are refused for drafts and saved configurations
// alike.
void TestConfigurationEditorSaving::saveChecksANewName_data()
{
    QTest::addColumn<bool>("draft");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");

    const QString tooLong(NameRules::maximumLength + 1, QLatin1Char('x'));
    QTest::newRow("draft, two lines") << true << QStringLiteral("One\nTwo") << true;
    QTest::newRow("draft, too long") << true << tooLong << true;
    QTest::newRow("draft, longest allowed")
            << true << QString(NameRules::maximumLength, QLatin1Char('x')) << false;
    QTest::newRow("saved, tab inside") << false << QStringLiteral("A\tB") << true;
    QTest::newRow("saved, too long") << false << tooLong << true;
    QTest::newRow("saved, fine") << false << QStringLiteral("Nightly") << false;
}

// Names typed through setName (onboarding's setup field) meet the rules a rename meets.
void TestConfigurationEditorSaving::saveChecksANewName()
{
    QFETCH(bool, draft);
    QFETCH(QString, typed);
    QFETCH(bool, refused);

    EditorFixture f;
    f.offerProject();
    std::optional<RunnerConfiguration> alpha;
    if (!draft)
        alpha = f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    if (draft) {
        QVERIFY(EditorFixture::chooseProject(*editor));
        editor->selectDestination(simulator().id());
    }
    // The count is taken before typing so that a refused draft can be shown to have added no
    // entry.
    const qsizetype before = f.store.snapshot().configurations.size();
    editor->setName(typed);
    const std::optional<RunnerConfiguration> stored = editor->save(false);
    // Refusal always comes with an error message, and success with none, checked both ways.
    QCOMPARE(!stored, refused);
    QCOMPARE(editor->errorMessage().has_value(), refused);
    if (refused) {
        QCOMPARE(f.store.snapshot().configurations.size(), before);
        if (alpha)
            QCOMPARE(*f.stored(alpha->id), *alpha);
    } else {
        // The accepted rows have no surrounding whitespace, so the stored name matches the typed
        // text exactly.
        QCOMPARE(stored->name, typed);
    }
}

// alpha is stored as the active configuration and beta only as saved, so switching between them
// moves the state from active to saved.
void TestConfigurationEditorSaving::saveStates()
{
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")), true);
    const RunnerConfiguration beta = f.saved(configuration(QStringLiteral("Beta")));
    const auto editor = f.startedEditor();
    QCOMPARE(editor->saveState(), ConfigurationSaveState::active);
    QVERIFY(editor->isActiveConfigurationSelected());
    editor->selectSavedConfiguration(beta.id);
    // settle waits for the selection to finish loading before the state is read.
    QVERIFY(EditorFixture::settle(*editor));
    QCOMPARE(editor->saveState(), ConfigurationSaveState::saved);
    QVERIFY(!editor->isActiveConfigurationSelected());

    // Spaces around the name count until they are saved away.
    editor->setName(QStringLiteral("Beta "));
    QCOMPARE(editor->saveState(), ConfigurationSaveState::saved);
    // A real field change moves the state from saved to unsavedChanges, unlike the trailing space
    // on the name just before it.
    editor->setAdditionalArgumentsText(QStringLiteral("-v"));
    QCOMPARE(editor->saveState(), ConfigurationSaveState::unsavedChanges);

    // Activating it elsewhere shows at once.
    QSignalSpy changes(editor.get(), &ConfigurationEditorModel::changed);
    // makeActive must emit changed at once, without waiting for any save.
    editor->makeActive(beta.id);
    QVERIFY(!changes.isEmpty());
    // Setting the arguments back to the stored empty text removes the only difference from the
    // store, so the state reads active.
    editor->setAdditionalArgumentsText(QString());
    QCOMPARE(editor->saveState(), ConfigurationSaveState::active);
    QCOMPARE(editor->sidebarItem(), ConfigurationSidebarItem::saved(beta.id));
    Q_UNUSED(alpha);
}

// alpha is the inactive one here, so this test also shows the autosave does not change which
// configuration is active.
void TestConfigurationEditorSaving::autosaveStoresABurstOnce()
{
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")));
    const RunnerConfiguration beta = f.saved(configuration(QStringLiteral("Beta")), true);
    const auto editor = f.startedEditor();
    editor->selectSavedConfiguration(alpha.id);
    // Any autosave caused by the selection itself is let finish before writes are counted.
    QVERIFY(autosaveSettled(*editor));
    const int writes = f.writes;

    QSignalSpy stored(&f.store, &ConfigurationStore::snapshotChanged);
    for (const QString &text : {QStringLiteral("-"),
                                QStringLiteral("-v"),
                                QStringLiteral("-ve"),
                                QStringLiteral("-verbose")}) {
        // Each keystroke restarts the same 500 ms timer, so four quick edits produce a single
        // store.
        editor->setAdditionalArgumentsText(text);
        QVERIFY(debounce(*editor)->isActive());
        QCOMPARE(debounce(*editor)->interval(), 500);
    }
    QCOMPARE(editor->saveState(), ConfigurationSaveState::unsavedChanges);
    // No snapshotChanged signal has arrived yet: nothing is written while the timer is still
    // running.
    QVERIFY(stored.isEmpty());
    // hangBoundMs scales the five-second limit. One snapshotChanged signal means one write, and
    // that write carries only the last text, "-verbose".
    QVERIFY(stored.wait(QuillstemTest::hangBoundMs(5000)));
    QVERIFY(autosaveSettled(*editor));
    QCOMPARE(f.writes, writes + 1);
    QCOMPARE(f.stored(alpha.id)->additionalLaunchArguments,
             QStringList{QStringLiteral("-verbose")});
    QCOMPARE(editor->saveState(), ConfigurationSaveState::saved);
    QCOMPARE(f.store.snapshot().activeConfigurationID, std::optional<QUuid>(beta.id));
}

// Five ways of leaving, each run with and without a pending destination query, give ten rows.
// addRow fills in the row name with printf-style formatting.
void TestConfigurationEditorSaving::typedEditsAreStoredBeforeTheEditorLeaves_data()
{
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<bool>("choicesLoading");
    for (const bool loading : {false, true}) {
        const char *suffix = loading ? ", choices still loading" : "";
        QTest::addRow("another configuration is chosen%s", suffix)
                << QStringLiteral("select") << loading;
        QTest::addRow("a saved configuration is loaded%s", suffix)
                << QStringLiteral("load") << loading;
        QTest::addRow("a new draft is started%s", suffix) << QStringLiteral("draft") << loading;
        QTest::addRow("the sidebar's draft entry is chosen%s", suffix)
                << QStringLiteral("sidebarDraft") << loading;
        QTest::addRow("the editor is destroyed%s", suffix) << QStringLiteral("destroy") << loading;
    }
}

void TestConfigurationEditorSaving::typedEditsAreStoredBeforeTheEditorLeaves()
{
    QFETCH(QString, leaving);
    QFETCH(bool, choicesLoading);
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")));
    const RunnerConfiguration beta = f.saved(configuration(QStringLiteral("Beta")), true);
    // The editor is not const so the "destroy" row can reset it.
    auto editor = f.startedEditor();
    editor->selectSavedConfiguration(alpha.id);
    QVERIFY(autosaveSettled(*editor));
    // With choices still loading, autosaveSettled could not be used after this point, because it
    // waits for loading to end. The leave below must therefore write the pending edits on its own.
    if (choicesLoading) {
        ScriptedEditorServices::hold(f.scripted->destinations);
        editor->reloadDestinations();
        QVERIFY(editor->isLoading());
    }

    // Within the autosave's delay: no time passes before the editor leaves.
    editor->setAdditionalArgumentsText(QStringLiteral("--typed"));
    // The timer is still pending, which proves the edit had not been stored before the editor
    // left.
    QVERIFY(debounce(*editor)->isActive());
    if (leaving == u"select")
        editor->selectSavedConfiguration(beta.id);
    else if (leaving == u"load")
        editor->load(*f.stored(beta.id));
    else if (leaving == u"draft")
        editor->newDraft();
    else if (leaving == u"sidebarDraft")
        editor->select(ConfigurationSidebarItem::draft());
    else
        editor.reset();

    // Only the typed field reaches alpha; its destination and scheme stay as stored, and beta is
    // left untouched.
    const RunnerConfiguration *stored = f.stored(alpha.id);
    QVERIFY(stored);
    QCOMPARE(stored->additionalLaunchArguments, QStringList{QStringLiteral("--typed")});
    QCOMPARE(stored->destination, alpha.destination);
    QCOMPARE(stored->scheme, alpha.scheme);
    QCOMPARE(*f.stored(beta.id), beta);
    // After select or load, the editor shows beta's arguments, which are empty, so alpha's pending
    // edit did not follow it.
    if (editor && (leaving == u"select" || leaving == u"load"))
        QCOMPARE(editor->additionalArgumentsText(), QString());
}

// The two cases autosave never stores: a draft, and a saved configuration whose environment line
// lacks "=".
void TestConfigurationEditorSaving::autosaveNeverStores_data()
{
    QTest::addColumn<bool>("draft");
    QTest::addColumn<QString>("environment");

    QTest::newRow("a draft") << true << QStringLiteral("A=1");
    QTest::newRow("an unreadable environment") << false << QStringLiteral("A");
}

void TestConfigurationEditorSaving::autosaveNeverStores()
{
    QFETCH(bool, draft);
    QFETCH(QString, environment);

    EditorFixture f;
    f.offerProject();
    if (!draft)
        f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    if (draft) {
        QVERIFY(EditorFixture::chooseProject(*editor));
    }
    const int writes = f.writes;
    editor->setEnvironmentOverridesText(environment);
    // The spy waits for the timer to actually fire, so the later write count checks what the
    // autosave did rather than an autosave that never ran.
    QSignalSpy fired(debounce(*editor), &QTimer::timeout);
    QVERIFY(fired.wait(QuillstemTest::hangBoundMs(5000)));
    QVERIFY(autosaveSettled(*editor));
    QCOMPARE(f.writes, writes);
    // The edits remain visible as a draft or as unsaved changes instead of being dropped.
    QCOMPARE(editor->saveState(),
             draft ? ConfigurationSaveState::draft : ConfigurationSaveState::unsavedChanges);
}

// The uninstall flag applies only to simulator destinations. After switching to the Mac
// destination, setting it true is ignored, and the stored entry keeps it false.
void TestConfigurationEditorSaving::uninstallFlagOnlyForSimulators()
{
    EditorFixture f;
    f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    editor->setUninstallSimulatorAppBeforeRun(true);
    QVERIFY(editor->editorSnapshot()->uninstallSimulatorAppBeforeRun);
    editor->selectDestination(mac().id());
    editor->setUninstallSimulatorAppBeforeRun(true);
    QVERIFY(!editor->editorSnapshot()->uninstallSimulatorAppBeforeRun);
    const std::optional<RunnerConfiguration> stored = editor->save(false);
    QVERIFY(stored);
    QVERIFY(!stored->uninstallSimulatorAppBeforeRun);
    QCOMPARE(stored->destination, mac());
}

void TestConfigurationEditorSaving::summariesFollowTheEditor()
{
    EditorFixture f;
    // The scheme "App" is scripted with one argument, one environment variable, and a scheme file.
    // These are the counts the inherited-settings summary reports.
    f.scripted->launchSettings.insert(
            QStringLiteral("App"),
            LaunchSettings{{QStringLiteral("-a")},
                           {{QStringLiteral("A"), QStringLiteral("1")}},
                           QUrl::fromLocalFile(QStringLiteral("/App.xcscheme"))});
    f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    // Arguments are split one per line, with blank lines dropped and surrounding spaces trimmed,
    // so this text yields two arguments.
    editor->setAdditionalArgumentsText(QStringLiteral("-one\n\n  -two  "));
    editor->setUninstallSimulatorAppBeforeRun(true);
    QCOMPARE(editor->additionalLaunchArguments(),
             (QStringList{QStringLiteral("-one"), QStringLiteral("-two")}));
    QCOMPARE(editor->launchOptionsSummary(),
             QStringLiteral("Inherits from scheme · 2 arguments · removes Simulator app"));
    QCOMPARE(editor->inheritedLaunchSettingsSummary(),
             QStringLiteral("Inheriting 1 argument and 1 environment variable from the scheme."));
    QCOMPARE(editor->destinationSummary(), QStringLiteral("iOS Simulator · 18.5 · arm64"));
    QCOMPARE(editor->signingSummary(), QStringLiteral("Xcode 16.4 · signing off"));
    // Deleting the simulator adds "Unavailable" to the destination summary and makes save refuse
    // with a message.
    QVERIFY(f.store.invalidateSimulatorDestination(simulator().identifier,
                                                   SimulatorDestinationInvalidationKind::deleted));
    QCOMPARE(editor->destinationSummary(),
             QStringLiteral("iOS Simulator · 18.5 · arm64 · Unavailable"));
    QCOMPARE(editor->save(false), std::nullopt);
    QCOMPARE(editor->errorMessage(),
             std::optional<QString>(QStringLiteral(
                     "This simulator was deleted. Choose a replacement to run or save changes.")));
}

// The destination entry is replaced by the store's copy, which is marked ineligible.
// destinationsChanged fires once, and a second refresh with the same entry must not fire it again.
void TestConfigurationEditorSaving::destinationEntryFollowsTheStore()
{
    EditorFixture f;
    f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    RunnerConfiguration returned = *f.store.activeConfiguration();
    returned.destination.isEligible = false;
    returned.destination.ineligibilityReason = QStringLiteral("gone");
    QSignalSpy destinations(editor.get(), &ConfigurationEditorModel::destinationsChanged);
    editor->refreshDestinationEntry(returned);
    QCOMPARE(*editor->selectedDestination(), returned.destination);
    QCOMPARE(destinations.size(), 1);
    editor->refreshDestinationEntry(returned);
    QCOMPARE(destinations.size(), 1);
}

// Two editors on the same active configuration. Each edit is written once, and the other editor
// takes up the stored values instead of writing its own copy back.
void TestConfigurationEditorSaving::twoEditorsOnOneConfiguration()
{
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")), true);
    const auto first = f.startedEditor();
    const auto second = f.startedEditor();
    QVERIFY(autosaveSettled(*first) && autosaveSettled(*second));
    const int writes = f.writes;

    first->setAdditionalArgumentsText(QStringLiteral("-first"));
    QVERIFY(QuillstemTest::waitUntil([&] { return f.writes == writes + 1; }));
    // The other editor had no edits: it shows what is stored now instead of writing back.
    QVERIFY(autosaveSettled(*first) && autosaveSettled(*second));
    QCOMPARE(second->additionalArgumentsText(), QStringLiteral("-first"));
    QCOMPARE(second->saveState(), ConfigurationSaveState::active);
    QCOMPARE(f.writes, writes + 1);
    QCOMPARE(f.stored(alpha.id)->additionalLaunchArguments, QStringList{QStringLiteral("-first")});

    second->setEnvironmentOverridesText(QStringLiteral("B=2"));
    // The second edit is the second write in total; first then shows both the new environment and
    // its own earlier arguments.
    QVERIFY(QuillstemTest::waitUntil([&] { return f.writes == writes + 2; }));
    QVERIFY(autosaveSettled(*first) && autosaveSettled(*second));
    QCOMPARE(first->environmentOverridesText(), QStringLiteral("B=2"));
    QCOMPARE(first->additionalArgumentsText(), QStringLiteral("-first"));
    QCOMPARE(f.writes, writes + 2);
}

// Both edits are made before either save, so each editor holds a change the other lacks.
void TestConfigurationEditorSaving::editsOfTwoEditorsAreMerged()
{
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")), true);
    const auto first = f.startedEditor();
    const auto second = f.startedEditor();
    first->setAdditionalArgumentsText(QStringLiteral("-first"));
    second->setEnvironmentOverridesText(QStringLiteral("B=2"));
    QVERIFY(first->save(false));
    // The second editor holds edits of its own: it keeps them, and stores only them.
    QCOMPARE(second->additionalArgumentsText(), QString());
    // This save stores only the second editor's own change, so the stored entry ends up with both
    // the arguments and B=2.
    QVERIFY(second->save(false));
    const RunnerConfiguration *stored = f.stored(alpha.id);
    QCOMPARE(stored->additionalLaunchArguments, QStringList{QStringLiteral("-first")});
    QCOMPARE(stored->environmentOverrides.value(QStringLiteral("B")), QStringLiteral("2"));
    QVERIFY(autosaveSettled(*first) && autosaveSettled(*second));
    QCOMPARE(second->additionalArgumentsText(), QStringLiteral("-first"));
    QCOMPARE(first->environmentOverridesText(), QStringLiteral("B=2"));
    QCOMPARE(first->saveState(), ConfigurationSaveState::active);
    QCOMPARE(second->saveState(), ConfigurationSaveState::active);
}

// The stored scheme "Gone" is not offered, so the editor substitutes "App" and shows unsaved
// changes. The autosave does not store that substitution by itself.
void TestConfigurationEditorSaving::substitutedSchemeWaitsForTheUser()
{
    EditorFixture f;
    RunnerConfiguration gone = configuration();
    gone.scheme = QStringLiteral("Gone");
    gone = f.saved(gone, true);
    const auto editor = f.startedEditor();
    QVERIFY(autosaveSettled(*editor));
    QCOMPARE(editor->selectedScheme(), QStringLiteral("App"));
    QCOMPARE(editor->saveState(), ConfigurationSaveState::unsavedChanges);
    QCOMPARE(f.stored(gone.id)->scheme, QStringLiteral("Gone"));

    // Once the user makes a real edit, the autosave stores the edit together with the substituted
    // scheme.
    editor->setAllowProvisioningUpdates(true);
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return f.stored(gone.id)->scheme == QLatin1String("App"); }));
    QVERIFY(f.stored(gone.id)->allowProvisioningUpdates);
    QVERIFY(autosaveSettled(*editor));
    QCOMPARE(editor->saveState(), ConfigurationSaveState::active);
}

void TestConfigurationEditorSaving::failedWriteIsNotSaved()
{
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(), true);
    const auto editor = f.startedEditor();
    QVERIFY(autosaveSettled(*editor));
    // With writesFail set, the store's snapshot still receives the arguments, which is what the
    // wait below polls. The editor still reports unsavedChanges and shows the store's last write
    // error.
    f.writesFail = true;
    editor->setAdditionalArgumentsText(QStringLiteral("-v"));
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return f.stored(alpha.id)->additionalLaunchArguments.size() == 1; }));
    QVERIFY(autosaveSettled(*editor));
    QCOMPARE(editor->saveState(), ConfigurationSaveState::unsavedChanges);
    QVERIFY(editor->errorMessage());
    QCOMPARE(*editor->errorMessage(), f.store.lastWriteError()->description());
    QVERIFY(editor->errorMessage()->contains(QLatin1String("No space left on device")));
    // Another settle adds no write, so a failed write is not retried by the autosave loop.
    const int writes = f.writes;
    QVERIFY(autosaveSettled(*editor));
    QCOMPARE(f.writes, writes);

    f.writesFail = false;
    // Once writes succeed again, retryPendingWrite completes the write, and the editor returns to
    // active with its error cleared.
    QVERIFY(f.store.retryPendingWrite());
    QCOMPARE(editor->saveState(), ConfigurationSaveState::active);
    QCOMPARE(editor->errorMessage(), std::nullopt);
}

void TestConfigurationEditorSaving::removedElsewhereKeepsTheEditsAsDraft()
{
    EditorFixture f;
    // alpha's name is what deleteElsewhere looks up to remove it from the store.
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Sample Copy")), true);
    const auto editor = f.startedEditor();
    editor->setAdditionalArgumentsText(QStringLiteral("-v"));

    // An agent tidying up through the socket while the user types.
    QVERIFY(deleteElsewhere(&f.store, QStringLiteral("Sample Copy")));

    // Nothing claims an autosave that cannot happen, and the user is told why.
    QVERIFY(editor->isDraft());
    QCOMPARE(editor->saveState(), ConfigurationSaveState::draft);
    QCOMPARE(editor->errorMessage(),
             QStringLiteral("This configuration was deleted elsewhere. Save to add it again."));
    // Edits made after the removal are not autosaved; the store stays empty.
    editor->setEnvironmentOverridesText(QStringLiteral("A=1"));
    QVERIFY(autosaveSettled(*editor));
    QVERIFY(f.store.snapshot().configurations.isEmpty());

    // What the user typed is still there, and their save stores it again.
    QCOMPARE(editor->name(), QStringLiteral("Sample Copy"));
    QCOMPARE(editor->additionalArgumentsText(), QStringLiteral("-v"));
    QVERIFY(editor->canSave());
    // The explicit save stores the draft again under its old name, with both the earlier and the
    // later edits.
    const std::optional<RunnerConfiguration> stored = editor->save(true);
    QVERIFY(stored);
    QCOMPARE(stored->name, QStringLiteral("Sample Copy"));
    QCOMPARE(stored->additionalLaunchArguments, QStringList{QStringLiteral("-v")});
    QCOMPARE(stored->environmentOverrides.value(QStringLiteral("A")), QStringLiteral("1"));
    QCOMPARE(editor->saveState(), ConfigurationSaveState::active);
    QCOMPARE(editor->errorMessage(), std::nullopt);
    Q_UNUSED(alpha);
}

// Each row is something the user does after the configuration was removed elsewhere. Only a real
// act turns Return into save; writing back identical values does not count.
void TestConfigurationEditorSaving::returnWaitsForTheUserAfterARemovalElsewhere_data()
{
    // What the user does once an agent removed the configuration shown.
    QTest::addColumn<QString>("act");
    QTest::addColumn<bool>("returnSaves");

    QTest::newRow("nothing yet") << QString() << false;
    QTest::newRow("values set to what they are: nothing changed")
            << QStringLiteral("same values") << false;
    QTest::newRow("a click in the window") << QStringLiteral("click") << true;
    QTest::newRow("launch arguments typed") << QStringLiteral("arguments") << true;
    QTest::newRow("another build configuration") << QStringLiteral("build configuration") << true;
    QTest::newRow("a new name") << QStringLiteral("rename") << true;
    QTest::newRow("a draft of the user's own, its project chosen")
            << QStringLiteral("new draft") << true;
}

void TestConfigurationEditorSaving::returnWaitsForTheUserAfterARemovalElsewhere()
{
    QFETCH(QString, act);
    QFETCH(bool, returnSaves);

    EditorFixture f;
    f.saved(configuration(QStringLiteral("Sample Copy")), true);
    const auto editor = f.startedEditor();
    // No default action is offered while the stored configuration is simply shown.
    QCOMPARE(editor->defaultAction(), ConfigurationDefaultAction::none());

    QVERIFY(deleteElsewhere(&f.store, QStringLiteral("Sample Copy")));
    QVERIFY(editor->isDraft());
    QVERIFY(editor->canSave());
    // Right after the removal, canSave is already true but Return still does nothing, so the
    // user's first keypress cannot store the removed entry again.
    QCOMPARE(editor->defaultAction(), ConfigurationDefaultAction::none());

    if (act == QLatin1String("same values")) {
        // Each setter receives its current value, so nothing differs from before.
        editor->setName(editor->name());
        editor->setAdditionalArgumentsText(editor->additionalArgumentsText());
        editor->setSelectedBuildConfiguration(editor->selectedBuildConfiguration());
        editor->selectDestination(editor->selectedDestinationID());
        editor->setInheritsSchemeLaunchSettings(editor->inheritsSchemeLaunchSettings());
    } else if (act == QLatin1String("click")) {
        editor->noteUserAct();
    } else if (act == QLatin1String("arguments")) {
        editor->setAdditionalArgumentsText(QStringLiteral("-v"));
    } else if (act == QLatin1String("build configuration")) {
        editor->setSelectedBuildConfiguration(QStringLiteral("Release"));
    } else if (act == QLatin1String("rename")) {
        editor->rename(QStringLiteral("Renamed"));
    } else if (act == QLatin1String("new draft")) {
        // The user's own new draft counts as an act once a project is chosen. offerProject must
        // come first for chooseProject to find a project.
        editor->newDraft();
        f.offerProject();
        QVERIFY(EditorFixture::chooseProject(*editor));
    }

    // canSave holds in every row, so only defaultAction tells the rows apart.
    QVERIFY(editor->canSave());
    QCOMPARE(editor->defaultAction(),
             returnSaves ? ConfigurationDefaultAction::save() : ConfigurationDefaultAction::none());
    // However long the user waits, nothing stores the removed configuration by itself.
    QVERIFY(autosaveSettled(*editor));
    QVERIFY(f.store.snapshot().configurations.isEmpty());
}

// Deleting through the editor moves the selection to the remaining configuration, beta, and leaves
// no error message, unlike a deletion made elsewhere.
void TestConfigurationEditorSaving::ownDeleteMovesOnWithoutANotice()
{
    EditorFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(QStringLiteral("Alpha")), true);
    const RunnerConfiguration beta = f.saved(configuration(QStringLiteral("Beta")));
    const auto editor = f.startedEditor();
    editor->deleteConfiguration(alpha);
    QCOMPARE(editor->selectedSavedConfigurationID(), std::optional<QUuid>(beta.id));
    QCOMPARE(editor->errorMessage(), std::nullopt);
}

QS_REGISTER_TEST(TestConfigurationEditorSaving);
#include "tst_ConfigurationEditorSaving.moc"
