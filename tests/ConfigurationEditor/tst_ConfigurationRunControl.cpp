/*
 * Tests the value-level rules behind the configuration window's run control, its button, the
 * Return-key default action, the status-bar caption and the header's name edit. Every case builds
 * plain values and calls one static derivation, so no model, coordinator or event loop runs. Three
 * fixed UUIDs set the edited configuration apart from another one and identify the operation.
 * operationOf builds a runner operation for either configuration, and complete builds caption
 * inputs with every required part present, which rows then alter. The state derived in the first
 * group is the input to the button group, so together they trace one chain from runner activity to
 * what the button shows.
 */
#include "ViewModels/Configuration/ConfigurationDefaultAction.h"
#include "ViewModels/Configuration/ConfigurationNameEditingSession.h"
#include "ViewModels/Configuration/ConfigurationRunButton.h"
#include "ViewModels/Configuration/ConfigurationRunControlState.h"
#include "ViewModels/Configuration/ConfigurationStatusCaption.h"
#include "support/TestMain.h"

#include <QTest>

using RunState = std::optional<ConfigurationRunControlState>;
using Operation = std::optional<RunnerOperation>;
using Inputs = ConfigurationStatusCaption::Inputs;

// The optional aliases and the caption inputs travel through QTest data columns, so each needs a
// meta-type declaration.
Q_DECLARE_METATYPE(RunnerActivity)
Q_DECLARE_METATYPE(RunState)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Inputs)

namespace {

// Fixed, distinct identifiers let expected states be compared by value from row to row.
const QUuid edited = QUuid::fromString(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
const QUuid other = QUuid::fromString(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));
const QUuid operationID
        = QUuid::fromString(QStringLiteral("{33333333-3333-3333-3333-333333333333}"));

// Fills only the operation ID, the configuration ID and the name. Every other field stays as
// default construction leaves it.
RunnerOperation operationOf(const QUuid &configurationID, const QString &name)
{
    RunnerOperation operation;
    operation.id = operationID;
    operation.configurationID = configurationID;
    operation.configurationName = name;
    return operation;
}

// Starts from default Inputs, which the "no Xcode" row shows to lack every part. It then marks
// every required part present and saving allowed, so with no activity added the caption falls
// through to the draft or saved message.
Inputs complete(bool isDraft)
{
    Inputs inputs;
    inputs.canSave = true;
    inputs.isDraft = isDraft;
    inputs.hasXcode = inputs.hasContainer = inputs.hasScheme = inputs.hasDestination = true;
    return inputs;
}

} // namespace

// The run control, its button, the default action and the caption of the configuration window's
// status bar, and the name edit of its header, told from plain values.
class TestConfigurationRunControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runControlState_data()
    {
        QTest::addColumn<bool>("isDraft");
        QTest::addColumn<RunnerActivity>("activity");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<RunState>("expected");

        // ofThis belongs to the edited configuration and ofOther to a second one named Beta. The
        // busy rows below differ mainly in which of the two the runner reports.
        const Operation ofThis = operationOf(edited, QStringLiteral("Alpha"));
        const Operation ofOther = operationOf(other, QStringLiteral("Beta"));
        // A draft has no stored identity, so derive receives nullopt and yields no control,
        // whatever the runner is doing.
        QTest::newRow("draft shows no control")
                << true << RunnerActivity::idle() << Operation() << RunState();
        QTest::newRow("draft during a run shows none either")
                << true << RunnerActivity::building() << ofOther << RunState();
        QTest::newRow("idle") << false << RunnerActivity::idle() << Operation()
                              << RunState(ConfigurationRunControlState::run());
        // A failed activity does not count as busy. A failure of this very configuration therefore
        // offers Run again.
        QTest::newRow("failed is not busy")
                << false << RunnerActivity::failed(QStringLiteral("Build failed")) << ofThis
                << RunState(ConfigurationRunControlState::run());
        // Building or running the edited configuration offers Stop, carrying the operation ID that
        // a click will stop.
        QTest::newRow("building this") << false << RunnerActivity::building() << ofThis
                                       << RunState(ConfigurationRunControlState::stop(operationID));
        QTest::newRow("running this") << false << RunnerActivity::running() << ofThis
                                      << RunState(ConfigurationRunControlState::stop(operationID));
        // Once stopping has begun, the state is stopping() and carries no operation ID.
        QTest::newRow("stopping this") << false << RunnerActivity::stopping() << ofThis
                                       << RunState(ConfigurationRunControlState::stopping());
        // A busy activity of another configuration blocks the control and names that
        // configuration. Stopping counts as busy here too.
        QTest::newRow("building another")
                << false << RunnerActivity::building() << ofOther
                << RunState(ConfigurationRunControlState::blocked(QStringLiteral("Beta")));
        QTest::newRow("stopping another")
                << false << RunnerActivity::stopping() << ofOther
                << RunState(ConfigurationRunControlState::blocked(QStringLiteral("Beta")));
        // When the runner is busy but has no operation, the block falls back to the generic name
        // "another configuration".
        QTest::newRow("busy without operation")
                << false << RunnerActivity::preparing() << Operation()
                << RunState(ConfigurationRunControlState::blocked(
                           QStringLiteral("another configuration")));
    }

    void runControlState()
    {
        QFETCH(bool, isDraft);
        QFETCH(RunnerActivity, activity);
        QFETCH(Operation, operation);
        QFETCH(RunState, expected);

        // Only a saved configuration passes its ID, so the draft rows model the lack of one.
        const std::optional<QUuid> selected = isDraft ? std::nullopt : std::optional(edited);
        QCOMPARE(ConfigurationRunControlState::derive(selected, activity, operation), expected);
    }

    void runButton_data()
    {
        QTest::addColumn<RunState>("state");
        QTest::addColumn<bool>("isDraft");
        QTest::addColumn<bool>("canSave");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("stops");
        QTest::addColumn<QString>("title");

        const RunState run = ConfigurationRunControlState::run();
        // With no state, or for a draft even when a state exists, the button is hidden, disabled
        // and untitled.
        QTest::newRow("no control")
                << RunState() << false << true << false << false << false << QString();
        QTest::newRow("draft hides even a control")
                << run << true << true << false << false << false << QString();
        QTest::newRow("run") << run << false << true << true << true << false << "Run";
        // Run stays visible but is disabled while canSave is false.
        QTest::newRow("run of what cannot be saved")
                << run << false << false << true << false << false << "Run";
        // Stop is enabled even when canSave is false, and stops is set so a click means stop.
        QTest::newRow("stop, even when it cannot be saved")
                << RunState(ConfigurationRunControlState::stop(operationID)) << false << false
                << true << true << true << "Stop";
        // Stopping keeps the stop role with its own title, but the button is disabled while the
        // stop is under way.
        QTest::newRow("stopping") << RunState(ConfigurationRunControlState::stopping()) << false
                                  << true << true << false << true << "Stopping…";
        // Blocked shows the Run title and is disabled. The tooltip that names the busy
        // configuration is checked in a separate test.
        QTest::newRow("blocked") << RunState(
                ConfigurationRunControlState::blocked(QStringLiteral("Beta")))
                                 << false << true << true << false << false << "Run";
    }

    void runButton()
    {
        QFETCH(RunState, state);
        QFETCH(bool, isDraft);
        QFETCH(bool, canSave);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        QFETCH(bool, stops);
        QFETCH(QString, title);

        const ConfigurationRunButton button = ConfigurationRunButton::of(state, isDraft, canSave);
        QCOMPARE(button.visible, visible);
        QCOMPARE(button.enabled, enabled);
        QCOMPARE(button.stops, stops);
        QCOMPARE(button.title, title);
        // Each visible row has a tooltip and each hidden row has none. This ties the tooltip to
        // visibility without fixing its text.
        QCOMPARE(button.toolTip.isEmpty(), !visible);
    }

    void blockedButtonNamesTheBusyConfiguration()
    {
        // The name carried by the blocked state reaches the tooltip verbatim.
        const ConfigurationRunButton button = ConfigurationRunButton::of(
                ConfigurationRunControlState::blocked(QStringLiteral("Beta")), false, true);
        QCOMPARE(button.toolTip,
                 QStringLiteral("Quillstem is already working on Beta. Stop it before running "
                                "this configuration."));
    }

    void defaultAction_data()
    {
        QTest::addColumn<bool>("isDraft");
        QTest::addColumn<bool>("canSave");
        QTest::addColumn<bool>("awaitsTheUser");
        QTest::addColumn<bool>("returnSaves");

        // Return saves only a draft that can be saved and is not awaiting the user. A saved
        // configuration stores itself, so Return has nothing to do.
        QTest::newRow("draft that can be saved") << true << true << false << true;
        QTest::newRow("draft that cannot be saved yet") << true << false << false << false;
        QTest::newRow("saved configuration: stores itself, nothing to press")
                << false << true << false << false;
        // awaitsTheUser marks a draft left in place by a removal elsewhere. Until the user comes
        // back to it, Return saves nothing, even when saving would succeed.
        QTest::newRow("left by a removal elsewhere, the user not back yet")
                << true << true << true << false;
        QTest::newRow("left by a removal elsewhere, incomplete") << true << false << true << false;
    }

    void defaultAction()
    {
        QFETCH(bool, isDraft);
        QFETCH(bool, canSave);
        QFETCH(bool, awaitsTheUser);
        QFETCH(bool, returnSaves);

        QCOMPARE(ConfigurationDefaultAction::derive(isDraft, canSave, awaitsTheUser),
                 returnSaves ? ConfigurationDefaultAction::save()
                             : ConfigurationDefaultAction::none());
    }

    void caption_data()
    {
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<bool>("showsProgress");
        QTest::addColumn<QString>("text");

        const RunnerOperation beta = operationOf(other, QStringLiteral("Beta"));
        // Overlays an activity and an operation on a copy of the given inputs, so one complete or
        // incomplete set is reused under several activities.
        auto during = [&](RunnerActivity activity, Operation operation, Inputs inputs) {
            inputs.activity = activity;
            inputs.activeOperation = operation;
            return inputs;
        };

        // Loading outranks everything. Even with Beta building, the caption reports reading the
        // project, and this is the only row that shows progress.
        Inputs loading = during(RunnerActivity::building(), beta, complete(false));
        loading.isLoading = true;
        QTest::newRow("loading wins over a run") << loading << true << "Reading Xcode project…";
        // Busy activities name the operation's configuration, here Beta, not the configuration the
        // inputs describe.
        QTest::newRow("preparing") << during(RunnerActivity::preparing(), beta, complete(false))
                                   << false << "Preparing Beta…";
        QTest::newRow("building") << during(RunnerActivity::building(), beta, complete(false))
                                  << false << "Building Beta…";
        QTest::newRow("launching") << during(RunnerActivity::launching(), beta, complete(false))
                                   << false << "Launching Beta…";
        QTest::newRow("running") << during(RunnerActivity::running(), beta, complete(false))
                                 << false << "Beta is running.";
        QTest::newRow("stopping") << during(RunnerActivity::stopping(), beta, complete(false))
                                  << false << "Stopping Beta…";
        // With no operation to name, the caption uses the activity's own statusMessage.
        QTest::newRow("busy without operation: the activity's own text")
                << during(RunnerActivity::building(), Operation(), complete(false)) << false
                << RunnerActivity::building().statusMessage();
        // A failed activity contributes no message, so the caption falls through to the
        // saved-configuration text.
        QTest::newRow("failed falls through")
                << during(RunnerActivity::failed(QStringLiteral("x")), beta, complete(false))
                << false << "Changes save automatically to this configuration.";

        // Default inputs lack every part. Each row below supplies one more, which shows the order
        // in which missing parts are reported: Xcode, container, scheme, then destination.
        Inputs incomplete;
        QTest::newRow("no Xcode") << incomplete << false
                                  << "Choose an Xcode installation to continue.";
        incomplete.hasXcode = true;
        QTest::newRow("no container")
                << incomplete << false << "Choose a project or workspace to continue.";
        incomplete.hasContainer = true;
        QTest::newRow("no scheme") << incomplete << false << "Choose a scheme to continue.";
        incomplete.hasScheme = true;
        QTest::newRow("no destination")
                << incomplete << false << "Choose a runnable destination to continue.";
        incomplete.hasDestination = true;
        // A destination that is present but flagged unavailable gives a request for a replacement
        // instead.
        incomplete.hasUnavailableDestination = true;
        QTest::newRow("unavailable destination")
                << incomplete << false << "Choose a replacement for the unavailable destination.";
        incomplete.hasUnavailableDestination = false;
        // Every named part is now present, but canSave stays false in these inputs, which gives
        // the generic message.
        QTest::newRow("something else missing")
                << incomplete << false << "Complete the remaining fields to save.";
        // A run's message outranks every incomplete-form message.
        QTest::newRow("incomplete during a run: the run's message")
                << during(RunnerActivity::running(), beta, incomplete) << false
                << "Beta is running.";
        // Once every part is present, draft and saved differ only in isDraft.
        QTest::newRow("draft") << complete(true) << false
                               << "Not saved yet. Save to add this configuration.";
        QTest::newRow("saved") << complete(false) << false
                               << "Changes save automatically to this configuration.";
    }

    void caption()
    {
        QFETCH(Inputs, inputs);
        QFETCH(bool, showsProgress);
        QFETCH(QString, text);

        const ConfigurationStatusCaption caption = ConfigurationStatusCaption::of(inputs);
        QCOMPARE(caption.text, text);
        QCOMPARE(caption.showsProgress, showsProgress);
    }

    void nameSessionFinish_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sameItem");
        QTest::addColumn<std::optional<QString>>("result");

        // The session begins on "Alpha", so typing the same text yields no rename.
        QTest::newRow("unchanged") << QStringLiteral("Alpha") << true << std::optional<QString>();
        QTest::newRow("changed") << QStringLiteral("Beta") << true
                                 << std::optional<QString>(QStringLiteral("Beta"));
        // The typed text is compared and returned as it stands, so surrounding spaces count as a
        // change and are kept.
        QTest::newRow("white space only is a change, kept untrimmed")
                << QStringLiteral(" Alpha ") << true
                << std::optional<QString>(QStringLiteral(" Alpha "));
        // If the selection has moved to another item by the time editing finishes, nothing is
        // renamed, even though the name changed.
        QTest::newRow("another configuration is never renamed")
                << QStringLiteral("Beta") << false << std::optional<QString>();
    }

    void nameSessionFinish()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sameItem);
        QFETCH(std::optional<QString>, result);

        // Begins editing the saved edited configuration with "Alpha" as the original name.
        ConfigurationNameEditingSession session = ConfigurationNameEditingSession::begin(
                ConfigurationSidebarItem::saved(edited), QStringLiteral("Alpha"));
        QVERIFY(session.isEditing());
        session.draft = typed;
        const ConfigurationSidebarItem now = sameItem ? ConfigurationSidebarItem::saved(edited)
                                                      : ConfigurationSidebarItem::draft();
        // finish returns the name to apply, if there is one, and must leave the session cleared
        // whichever way it ends.
        QCOMPARE(session.finish(now), result);
        // Field by field: gcc's sanitized build takes a compared empty temporary for unset.
        QVERIFY(!session.selection.has_value());
        QVERIFY(session.originalDraft.isEmpty());
        QVERIFY(session.draft.isEmpty());
    }
};

QS_REGISTER_TEST(TestConfigurationRunControl);
#include "tst_ConfigurationRunControl.moc"
