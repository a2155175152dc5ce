/*
 * Drives ConfigurationRunControlModel against a real store, a started editor and a real run
 * coordinator whose build holds until stopped. It checks what the control offers and that each
 * trigger stores, runs or stops exactly once. RunControlFixture wires recording application
 * actions to that coordinator, so a start request from the model becomes a real run and a stop
 * request stops the named operation. startElsewhere starts runs that bypass the model. Tests save
 * configurations before open(), watch state, button and caption as the coordinator moves between
 * idle and busy, and end every run with stop and waitUntilIdle.
 */
#include "EditorFixture.h"
#include "RunCoordinator/CoordinatorFixture.h"
#include "ViewModels/Configuration/ConfigurationRunControlModel.h"
#include "support/RecordingAppActions.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace EditorSamples;

namespace {

// The configuration window's run control over a real store, an editor on scripted toolchain
// services, a real run coordinator (fake build and run driver) and application actions that
// start and stop on that coordinator, as the application does once the project is trusted.
struct RunControlFixture : EditorFixture
{
    // Owns the coordinator and its fake build driver. Both the model and the action callbacks use
    // it.
    CoordinatorFixture runs;
    RecordingAppActions actions;
    // editor is created in open() and must outlive model, which receives its raw pointer.
    // Declaring editor first means it is destroyed after model.
    std::unique_ptr<ConfigurationEditorModel> editor;
    std::unique_ptr<ConfigurationRunControlModel> model;

    RunControlFixture()
    {
        // Held builds keep every run in the building phase until it is stopped, so tests can
        // observe the busy states without racing the run to completion.
        runs.build->holds = true;
        // A start request from the model becomes a real coordinator run. The QVERIFY inside the
        // lambda fails the current test if the coordinator refuses the start.
        actions.onStartInteractiveRun = [this](const RunnerConfiguration &configuration) {
            QVERIFY(runs.start(configuration).has_value());
        };
        // Stop requests reach the coordinator with exactly the operation ID the model asked for.
        actions.onStopOperation = [this](const QUuid &operationID) {
            runs->stop(operationID);
        };
    }

    ConfigurationRunControlModel &open()
    {
        // Replaces any earlier editor and model. The model receives actions.weak(), a weak handle,
        // which actionsGoneRunsNothing lets outlive its actions.
        editor = startedEditor();
        model = std::make_unique<ConfigurationRunControlModel>(
                editor.get(), runs.coordinator.get(), actions.weak());
        return *model;
    }

    // Starts a run of the configuration behind the window's back, as the menu bar would; the
    // build holds until it is stopped.
    QUuid startElsewhere(const RunnerConfiguration &configuration)
    {
        // A null QUuid stands for a refused start, which callers check for.
        const auto started = runs.start(configuration);
        return started ? *started : QUuid();
    }

    std::optional<ConfigurationRunControlState::Kind> kind() const
    {
        // Reduces the state to its kind, so tests can wait for a phase without knowing the
        // operation ID.
        const std::optional<ConfigurationRunControlState> state = model->state();
        return state ? std::optional(state->kind) : std::nullopt;
    }
};

} // namespace

// The run control model followed through a real run coordinator: what it offers, and that one
// click stores and runs, or stops, exactly once.
class TestConfigurationRunControlModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheRunOfTheEditedConfiguration();
    void stopStopsThatOperation();
    void runStoresFirstAndRunsWhatWasStored();
    void runStartsNothingWhenTheStoreCannotWrite();
    void runAwaitsTheWriteWithoutHoldingTheLoop();
    void blockedWhileAnotherConfigurationRuns();
    void draftOffersNoControl();
    void actionsGoneRunsNothing();
};

void TestConfigurationRunControlModel::followsTheRunOfTheEditedConfiguration()
{
    RunControlFixture f;
    // Saving with the flag set makes this the active configuration, and the started editor opens
    // on it.
    const RunnerConfiguration alpha = f.saved(configuration(), true);
    ConfigurationRunControlModel &model = f.open();
    QCOMPARE(model.state(), ConfigurationRunControlState::run());
    QCOMPARE(model.button().title, QStringLiteral("Run"));
    QVERIFY(model.button().enabled);

    QSignalSpy changed(&model, &ConfigurationRunControlModel::changed);
    const QUuid operationID = f.startElsewhere(alpha);
    QVERIFY(!operationID.isNull());
    // The model follows the coordinator on its own: changed fires for a run it did not start.
    QVERIFY(!changed.isEmpty());
    // Waits for the coordinator to reach building. From then on, the model must offer Stop for
    // that exact operation.
    QTRY_COMPARE(f.runs->activity().kind(), RunnerActivity::Kind::building);
    QCOMPARE(model.state(), ConfigurationRunControlState::stop(operationID));
    QCOMPARE(model.button().title, QStringLiteral("Stop"));
    QVERIFY(model.button().stops);
    QCOMPARE(model.caption().text, QStringLiteral("Building Alpha…"));

    // Stopping the held build returns the coordinator to idle and the control to Run.
    f.runs->stop();
    QVERIFY(f.runs.waitUntilIdle());
    QCOMPARE(model.state(), ConfigurationRunControlState::run());
    QCOMPARE(model.caption().text,
             QStringLiteral("Changes save automatically to this configuration."));
}

void TestConfigurationRunControlModel::stopStopsThatOperation()
{
    RunControlFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(), true);
    ConfigurationRunControlModel &model = f.open();
    const QUuid operationID = f.startElsewhere(alpha);
    // Waits until the model has seen the run, so the click below means Stop.
    QTRY_COMPARE(f.kind(), ConfigurationRunControlState::Kind::stop);

    // The click only stops: the stop list holds that one operation and no run is requested.
    model.trigger();
    QCOMPARE(f.actions.stoppedOperations, QList<QUuid>{operationID});
    QVERIFY(f.actions.interactiveRuns.isEmpty());
    QVERIFY(f.runs.waitUntilIdle());
    QCOMPARE(f.kind(), ConfigurationRunControlState::Kind::run);
    // The coordinator records the operation as stopped, not as failed or finished.
    QCOMPARE(f.runs.record(operationID).outcome, std::optional(RunnerOperationOutcome::stopped));
}

void TestConfigurationRunControlModel::runStoresFirstAndRunsWhatWasStored()
{
    RunControlFixture f;
    // Two configurations with Active marked active, so the test can show that running the edited
    // one leaves the active choice alone.
    const RunnerConfiguration active = f.saved(configuration(QStringLiteral("Active")), true);
    const RunnerConfiguration alpha = f.saved(configuration());
    ConfigurationRunControlModel &model = f.open();
    f.editor->selectSavedConfiguration(alpha.id);
    // The selection must settle before the edit, which then leaves unsaved changes.
    QVERIFY(f.settle(*f.editor));
    f.editor->setAdditionalArgumentsText(QStringLiteral("-verbose\n-trace"));
    QCOMPARE(f.editor->saveState(), ConfigurationSaveState::unsavedChanges);

    // One click stores the edit, then requests a run. "-verbose\n-trace" becomes two arguments,
    // one per line, in both the store and the run request.
    model.trigger();
    const QStringList arguments{QStringLiteral("-verbose"), QStringLiteral("-trace")};
    QTRY_COMPARE(f.actions.interactiveRuns.size(), 1);
    QCOMPARE(f.actions.interactiveRuns.first().id, alpha.id);
    QCOMPARE(f.actions.interactiveRuns.first().additionalLaunchArguments, arguments);
    QCOMPARE(f.stored(alpha.id)->additionalLaunchArguments, arguments);
    // Running alpha does not make it the active configuration.
    QCOMPARE(f.store.snapshot().activeConfigurationID, std::optional(active.id));
    // What runs is what was stored, and the window now offers to stop it.
    QTRY_COMPARE(f.runs.build->builds.size(), 1);
    QCOMPARE(f.runs.build->builds.first().additionalLaunchArguments, arguments);
    QCOMPARE(f.kind(), ConfigurationRunControlState::Kind::stop);

    // A second click stops that run; it never starts another.
    model.trigger();
    // The second click stopped rather than started: there is still one run request and now one
    // stop.
    QCOMPARE(f.actions.interactiveRuns.size(), 1);
    QCOMPARE(f.actions.stoppedOperations.size(), 1);
    QVERIFY(f.runs.waitUntilIdle());
}

void TestConfigurationRunControlModel::runStartsNothingWhenTheStoreCannotWrite()
{
    RunControlFixture f;
    f.saved(configuration(), true);
    ConfigurationRunControlModel &model = f.open();
    // Writes now fail, so the environment edit below cannot be persisted.
    f.writesFail = true;
    f.editor->setEnvironmentOverridesText(QStringLiteral("A=1"));

    // The trigger waits for the write to end. On failure, no run is requested, the change stays
    // pending, the editor shows an error and the coordinator stays idle.
    model.trigger();
    QVERIFY(QuillstemTest::waitUntil([&] { return !model.isAwaitingWrite(); }));
    QVERIFY(f.actions.interactiveRuns.isEmpty());
    QVERIFY(f.store.hasPendingPersistence());
    QVERIFY(f.editor->errorMessage());
    QVERIFY(!f.runs->activity().isBusy());

    // Once writes succeed, the same kind of click stores the pending change and runs.
    f.writesFail = false;
    model.trigger();
    QTRY_COMPARE(f.actions.interactiveRuns.size(), 1);
    QVERIFY(!f.store.hasPendingPersistence());
    f.runs->stop();
    QVERIFY(f.runs.waitUntilIdle());
}

void TestConfigurationRunControlModel::runAwaitsTheWriteWithoutHoldingTheLoop()
{
    RunControlFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(), true);
    ConfigurationRunControlModel &model = f.open();
    f.editor->setEnvironmentOverridesText(QStringLiteral("A=1"));
    // Recorded before the gate is held, so the later comparison shows whether the second click let
    // another write finish.
    const int ended = f.gate.ended();
    // hold keeps the next write waiting in the gate until open() releases it.
    f.gate.hold();

    model.trigger();
    // The click returns while the write waits, and the model reports that it is awaiting the
    // write.
    QVERIFY(QuillstemTest::waitUntil([&] { return f.gate.waiting() == 1; }));
    QVERIFY(model.isAwaitingWrite());
    // What the window asks at every redraw answers while the write is held, and the loop turns.
    QCOMPARE(f.editor->saveState(), ConfigurationSaveState::active);
    QVERIFY(!f.store.hasPendingPersistence());
    // A zero-interval timer that fires proves the event loop still turns during the held write.
    // hangBoundMs bounds the wait.
    QTimer zero;
    zero.setSingleShot(true);
    QSignalSpy fired(&zero, &QTimer::timeout);
    zero.start(0);
    QVERIFY(fired.wait(QuillstemTest::hangBoundMs(5000)));
    // A second click while the first waits starts nothing more.
    model.trigger();
    QCOMPARE(f.gate.ended(), ended);
    QVERIFY(f.actions.interactiveRuns.isEmpty());

    // Releasing the write lets the first click finish with one run, of alpha, carrying the stored
    // A=1 override.
    f.gate.open();
    QTRY_COMPARE(f.actions.interactiveRuns.size(), 1);
    QCOMPARE(f.actions.interactiveRuns.first().id, alpha.id);
    QCOMPARE(f.actions.interactiveRuns.first().environmentOverrides.value(QStringLiteral("A")),
             QStringLiteral("1"));
    QVERIFY(!model.isAwaitingWrite());
    f.runs->stop();
    QVERIFY(f.runs.waitUntilIdle());
}

void TestConfigurationRunControlModel::blockedWhileAnotherConfigurationRuns()
{
    RunControlFixture f;
    // Beta is saved but not active. The configuration saved next becomes active and is the one
    // edited.
    const RunnerConfiguration beta = f.saved(configuration(QStringLiteral("Beta")));
    f.saved(configuration(), true);
    ConfigurationRunControlModel &model = f.open();
    // Beta runs outside the window, so the control is blocked by name and the button is disabled.
    f.startElsewhere(beta);
    QCOMPARE(model.state(), ConfigurationRunControlState::blocked(QStringLiteral("Beta")));
    QVERIFY(!model.button().enabled);

    // A click on a blocked control neither runs nor stops anything.
    model.trigger();
    QVERIFY(f.actions.interactiveRuns.isEmpty());
    QVERIFY(f.actions.stoppedOperations.isEmpty());
    f.runs->stop();
    QVERIFY(f.runs.waitUntilIdle());
    // The block lifts as soon as Beta's run ends.
    QCOMPARE(f.kind(), ConfigurationRunControlState::Kind::run);
}

void TestConfigurationRunControlModel::draftOffersNoControl()
{
    RunControlFixture f;
    ConfigurationRunControlModel &model = f.open();
    // With nothing saved, the editor opens on a draft, which has no control. A click neither runs
    // nor stores anything.
    QVERIFY(f.editor->isDraft());
    QCOMPARE(model.state(), std::nullopt);
    QVERIFY(!model.button().visible);

    model.trigger();
    QVERIFY(f.actions.interactiveRuns.isEmpty());
    QVERIFY(f.store.snapshot().configurations.isEmpty());
}

void TestConfigurationRunControlModel::actionsGoneRunsNothing()
{
    RunControlFixture f;
    const RunnerConfiguration alpha = f.saved(configuration(), true);
    // The editor is started without open(), so the model below can be built on actions whose owner
    // is already gone.
    f.editor = f.startedEditor();
    WeakAppActions gone;
    {
        // shortLived is destroyed at the end of this block, leaving gone with no live actions
        // behind it.
        RecordingAppActions shortLived;
        gone = shortLived.weak();
    }
    ConfigurationRunControlModel model(f.editor.get(), f.runs.coordinator.get(), gone);
    f.editor->setAdditionalArgumentsText(QStringLiteral("-late"));

    // The click still stores the edit, but with no actions no run is requested and the coordinator
    // stays idle.
    model.trigger();
    QCOMPARE(f.stored(alpha.id)->additionalLaunchArguments, QStringList{QStringLiteral("-late")});
    QVERIFY(!f.runs->activity().isBusy());
}

QS_REGISTER_TEST(TestConfigurationRunControlModel);
#include "tst_ConfigurationRunControlModel.moc"
