/*
 * Checks the run-operation record model: the wire texts of its enums, JSON for stage results,
 * records, completions and configuration snapshots, and the stage transitions of
 * RunnerOperationRecord. Records start from OperationFixtures::freshRecord and times come from
 * moment(n). The transition tests begin stages or complete the record, then inspect per-stage
 * outcomes and times, the overall state, the message and the end time. The JSON tests check which
 * keys are written, which QJsonObject::keys returns sorted. Reading back must give an equal value,
 * and malformed input must make fromJson return an error with a description.
 */
#include "Models/RunnerOperationCompletion.h"
#include "Models/RunnerOperationRecord.h"
#include "TestPrinting.h"
#include "support/ConfigurationFixtures.h"
#include "support/OperationFixtures.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>

class TestRunnerOperationModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wireTextsRoundTripExactly();
    void stageResultWritesOnlyPresentKeys();
    void freshRecordLeavesOutAbsentKeys();
    void recordRoundTrips();
    void unreadableRecords_data();
    void unreadableRecords();
    void beginningTheRunningStageAgain();
    void beginningTheNextStageEndsTheRunningOne();
    void beginningAnEarlierStage();
    void beginningIsIgnored_data();
    void beginningIsIgnored();
    void completingEndsTheRunningStage();
    void completingWithoutARunningStage();
    void completingTwiceKeepsTheFirstEnd();
    void fractionsOfASecondDoNotSurviveTheFile();
    void completionRoundTrips();
    void snapshotOfAConfiguration_data();
    void snapshotOfAConfiguration();
};

using OperationFixtures::freshRecord;
using OperationFixtures::moment;

void TestRunnerOperationModel::wireTextsRoundTripExactly()
{
    // Every stage must survive toWireText and back. The parse calls below show parsing is
    // case-sensitive and rejects unknown or empty text with nullopt.
    for (const RunnerOperationStage stage : allRunnerOperationStages())
        QCOMPARE(parseRunnerOperationStage(toWireText(stage)), std::optional(stage));
    QCOMPARE(allRunnerOperationStages().size(), 5);
    QCOMPARE(toWireText(RunnerOperationStage::runtime), QStringLiteral("runtime"));
    QCOMPARE(toWireText(RunnerOperationState::installing), QStringLiteral("installing"));
    QCOMPARE(toWireText(RunnerOperationStageOutcome::skipped), QStringLiteral("skipped"));
    QCOMPARE(toWireText(RunnerWorkflowKind::build), QStringLiteral("build"));
    QCOMPARE(toWireText(RunnerOperationOutcome::stopped), QStringLiteral("stopped"));
    QCOMPARE(parseRunnerOperationState(u"Preparing"), std::nullopt);
    QCOMPARE(parseRunnerOperationStageOutcome(u"done"), std::nullopt);
    QCOMPARE(parseRunnerWorkflowKind(u""), std::nullopt);
    // The correspondences between stages, outcomes and states.
    QS_COMPARE_ENUM(stateFor(RunnerOperationStage::build), RunnerOperationState::building);
    QS_COMPARE_ENUM(stateFor(RunnerOperationStage::runtime), RunnerOperationState::running);
    QS_COMPARE_ENUM(stateFor(RunnerOperationOutcome::stopped), RunnerOperationState::stopped);
    QS_COMPARE_ENUM(stageOutcomeFor(RunnerOperationOutcome::failed),
                    RunnerOperationStageOutcome::failed);
}

void TestRunnerOperationModel::stageResultWritesOnlyPresentKeys()
{
    // With only stage and outcome set, just those two keys are written; absent optionals are left
    // out rather than written as null.
    const RunnerOperationStageResult result{
            RunnerOperationStage::install, RunnerOperationStageOutcome::pending, {}, {}, {}, {}};
    const QJsonObject object = result.toJson();
    QCOMPARE(object.keys(), (QStringList{QStringLiteral("outcome"), QStringLiteral("stage")}));
    QCOMPARE(RunnerOperationStageResult::fromJson(object), result);

    RunnerOperationStageResult full = result;
    full.startedAt = moment(1);
    full.completedAt = moment(2);
    full.message = QString(); // an empty text is still written
    // A status of -1 is written too, so a key's presence follows whether the optional holds a
    // value, not what the value is.
    full.terminationStatus = -1;
    QCOMPARE(full.toJson().keys(),
             (QStringList{QStringLiteral("completedAt"),
                          QStringLiteral("message"),
                          QStringLiteral("outcome"),
                          QStringLiteral("stage"),
                          QStringLiteral("startedAt"),
                          QStringLiteral("terminationStatus")}));
    QCOMPARE(RunnerOperationStageResult::fromJson(full.toJson()), full);
}

void TestRunnerOperationModel::freshRecordLeavesOutAbsentKeys()
{
    // A fresh record has no outcome, completedAt or processIdentifier, so those keys are missing,
    // not null.
    const QJsonObject object = freshRecord().toJson();
    QCOMPARE(object.keys(),
             (QStringList{QStringLiteral("configuration"),
                          QStringLiteral("message"),
                          QStringLiteral("operation"),
                          QStringLiteral("stages"),
                          QStringLiteral("state")}));
    // One stage result per stage, matching the five stages of allRunnerOperationStages.
    QCOMPARE(object.value(QStringLiteral("stages")).toArray().size(), 5);
    QCOMPARE(object.value(QStringLiteral("operation")).toObject().keys(),
             (QStringList{QStringLiteral("configurationID"),
                          QStringLiteral("configurationName"),
                          QStringLiteral("id"),
                          QStringLiteral("kind"),
                          QStringLiteral("startedAt"),
                          QStringLiteral("trustConfirmationBypassed")}));
    // Eleven keys, one for each field of the configuration snapshot built in
    // snapshotOfAConfiguration.
    QCOMPARE(object.value(QStringLiteral("configuration")).toObject().size(), 11);
}

void TestRunnerOperationModel::recordRoundTrips()
{
    RunnerOperationRecord record = freshRecord();
    record.beginStage(RunnerOperationStage::build, moment(3), QStringLiteral("Building"));
    record.processIdentifier = 4242;
    // After completion, the keys missing from a fresh record (outcome, completedAt,
    // processIdentifier) must all appear.
    record.complete(RunnerOperationOutcome::failed, moment(9), QStringLiteral("Build failed"), 65);
    const QJsonObject object = record.toJson();
    QCOMPARE(object.keys(),
             (QStringList{QStringLiteral("completedAt"),
                          QStringLiteral("configuration"),
                          QStringLiteral("message"),
                          QStringLiteral("operation"),
                          QStringLiteral("outcome"),
                          QStringLiteral("processIdentifier"),
                          QStringLiteral("stages"),
                          QStringLiteral("state")}));
    QCOMPARE(RunnerOperationRecord::fromJson(object), record);
    // Through the file's text form as well.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(object).toJson()).object();
    QCOMPARE(RunnerOperationRecord::fromJson(reread), record);
}

void TestRunnerOperationModel::unreadableRecords_data()
{
    // Each row edits one path in a fresh record's JSON, and readable says whether fromJson must
    // still accept the result. An Undefined value removes the key.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("readable");

    QTest::newRow("state in other letter case")
            << "state" << QJsonValue(QStringLiteral("Preparing")) << false;
    QTest::newRow("unknown stage outcome")
            << "stages/0/outcome" << QJsonValue(QStringLiteral("done")) << false;
    QTest::newRow("message missing") << "message" << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("message null") << "message" << QJsonValue(QJsonValue::Null) << false;
    // A null outcome is accepted as no outcome, while a null or missing message is rejected, so
    // message is a required string.
    QTest::newRow("outcome null reads as absent")
            << "outcome" << QJsonValue(QJsonValue::Null) << true;
    QTest::newRow("unknown outcome") << "outcome" << QJsonValue(QStringLiteral("crashed")) << false;
    // Process identifiers must be whole numbers within 32 bits; 4294967296 is one past the
    // unsigned 32-bit range.
    QTest::newRow("process identifier beyond 32 bits")
            << "processIdentifier" << QJsonValue(4294967296.0) << false;
    QTest::newRow("process identifier not whole")
            << "processIdentifier" << QJsonValue(1.5) << false;
    QTest::newRow("operation id in braces")
            << "operation/id"
            << QJsonValue(QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}")) << false;
    QTest::newRow("started at not a date")
            << "operation/startedAt" << QJsonValue(QStringLiteral("yesterday")) << false;
    QTest::newRow("snapshot without scheme")
            << "configuration/scheme" << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("stages not an array") << "stages" << QJsonValue(QStringLiteral("none")) << false;
    // Unknown keys are ignored, not treated as errors.
    QTest::newRow("extra key") << "comment" << QJsonValue(QStringLiteral("ignored")) << true;
}

void TestRunnerOperationModel::unreadableRecords()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(bool, readable);

    // Sets or removes one value at a "/"-separated path inside the record's JSON.
    const std::function<QJsonValue(QJsonValue, QStringList)> edit
            = [&](QJsonValue node, QStringList keys) -> QJsonValue {
        const QString key = keys.takeFirst();
        // Inside an array the path segment is taken as an index, as in "stages/0/outcome".
        if (node.isArray()) {
            QJsonArray array = node.toArray();
            const int index = key.toInt();
            array[index] = keys.isEmpty() ? value : edit(array.at(index), keys);
            return array;
        }
        QJsonObject object = node.toObject();
        if (keys.isEmpty()) {
            // Only at the last segment is the key removed or replaced.
            if (value.isUndefined())
                object.remove(key);
            else
                object.insert(key, value);
        } else {
            // QJsonObject and QJsonArray are values, so each edited child is inserted back into
            // its parent all the way up to the root.
            object.insert(key, edit(object.value(key), keys));
        }
        return object;
    };
    const QJsonObject object
            = edit(freshRecord().toJson(), path.split(QLatin1Char('/'))).toObject();
    const auto decoded = RunnerOperationRecord::fromJson(object);
    QCOMPARE(decoded.has_value(), readable);
    if (!decoded)
        QVERIFY(!decoded.error().description().isEmpty());
}

void TestRunnerOperationModel::beginningTheRunningStageAgain()
{
    RunnerOperationRecord record = freshRecord();
    record.message = QStringLiteral("Something else");
    // Beginning the stage that is already running keeps its first start, moment(0) from the
    // fixture, and ignores moment(5). It still replaces both the stage message and the record
    // message.
    record.beginStage(
            RunnerOperationStage::preparing, moment(5), QStringLiteral("Still preparing"));
    const RunnerOperationStageResult *preparing
            = record.stageResult(RunnerOperationStage::preparing);
    QS_COMPARE_ENUM(preparing->outcome, RunnerOperationStageOutcome::running);
    QCOMPARE(preparing->startedAt, std::optional(moment(0)));
    QCOMPARE(preparing->message, std::optional(QStringLiteral("Still preparing")));
    QCOMPARE(record.message, QStringLiteral("Still preparing"));
}

void TestRunnerOperationModel::beginningTheNextStageEndsTheRunningOne()
{
    RunnerOperationRecord record = freshRecord();
    record.beginStage(RunnerOperationStage::build, moment(3), QStringLiteral("Building"));
    record.stages[1].terminationStatus = 7; // kept by a later begin of the same stage
    // Beginning install ends the running build as succeeded at install's start, moment(8), and
    // keeps build's own start and message.
    record.beginStage(RunnerOperationStage::install, moment(8), QStringLiteral("Installing"));

    const RunnerOperationStageResult *build = record.stageResult(RunnerOperationStage::build);
    QS_COMPARE_ENUM(build->outcome, RunnerOperationStageOutcome::succeeded);
    QCOMPARE(build->completedAt, std::optional(moment(8)));
    QCOMPARE(build->startedAt, std::optional(moment(3)));
    QCOMPARE(build->message, std::optional(QStringLiteral("Building")));
    const RunnerOperationStageResult *install = record.stageResult(RunnerOperationStage::install);
    QS_COMPARE_ENUM(install->outcome, RunnerOperationStageOutcome::running);
    QCOMPARE(install->startedAt, std::optional(moment(8)));
    QCOMPARE(install->completedAt, std::nullopt);
    QS_COMPARE_ENUM(record.state, RunnerOperationState::installing);
    QCOMPARE(record.message, QStringLiteral("Installing"));
    QCOMPARE(record.completedAt, std::nullopt);
    // Exactly one stage may be running after a begin.
    const int running
            = std::count_if(record.stages.cbegin(), record.stages.cend(), [](const auto &result) {
                  return result.outcome == RunnerOperationStageOutcome::running;
              });
    QCOMPARE(running, 1);
}

void TestRunnerOperationModel::beginningAnEarlierStage()
{
    RunnerOperationRecord record = freshRecord();
    // Going back to an earlier stage also ends the running one as succeeded, and the record's
    // state follows the stage just begun: build gives building.
    record.beginStage(RunnerOperationStage::launch, moment(4), QStringLiteral("Launching"));
    record.beginStage(RunnerOperationStage::build, moment(6), QStringLiteral("Building again"));
    QS_COMPARE_ENUM(record.stageResult(RunnerOperationStage::launch)->outcome,
                    RunnerOperationStageOutcome::succeeded);
    QCOMPARE(record.stageResult(RunnerOperationStage::launch)->completedAt,
             std::optional(moment(6)));
    QS_COMPARE_ENUM(record.stageResult(RunnerOperationStage::build)->outcome,
                    RunnerOperationStageOutcome::running);
    QS_COMPARE_ENUM(record.state, RunnerOperationState::building);
}

void TestRunnerOperationModel::beginningIsIgnored_data()
{
    // The two ways a begin is ignored: the record has already been completed, or it holds no
    // result for the stage. Removing index 2 drops install in the fixture's stage order.
    QTest::addColumn<bool>("ended");
    QTest::addColumn<bool>("withoutInstallStage");
    QTest::newRow("ended record") << true << false;
    QTest::newRow("no result for the stage") << false << true;
}

void TestRunnerOperationModel::beginningIsIgnored()
{
    QFETCH(bool, ended);
    QFETCH(bool, withoutInstallStage);
    RunnerOperationRecord record = freshRecord();
    if (ended)
        record.complete(RunnerOperationOutcome::succeeded, moment(2), QStringLiteral("Done"));
    if (withoutInstallStage)
        record.stages.removeAt(2);
    const RunnerOperationRecord before = record;
    record.beginStage(RunnerOperationStage::install, moment(4), QStringLiteral("Installing"));
    // The whole record is compared, so not even the message or state may change.
    QCOMPARE(record, before);
}

void TestRunnerOperationModel::completingEndsTheRunningStage()
{
    RunnerOperationRecord record = freshRecord();
    record.beginStage(RunnerOperationStage::build, moment(3), QStringLiteral("Building"));
    record.processIdentifier = 12;
    // Completing marks the running stage with the outcome's stage outcome and the end time,
    // message and status 65. Stages not yet begun stay pending.
    record.complete(RunnerOperationOutcome::failed, moment(9), QStringLiteral("Build failed"), 65);

    const RunnerOperationStageResult *build = record.stageResult(RunnerOperationStage::build);
    QS_COMPARE_ENUM(build->outcome, RunnerOperationStageOutcome::failed);
    QCOMPARE(build->completedAt, std::optional(moment(9)));
    QCOMPARE(build->startedAt, std::optional(moment(3)));
    QCOMPARE(build->message, std::optional(QStringLiteral("Build failed")));
    QCOMPARE(build->terminationStatus, std::optional<qint32>(65));
    QS_COMPARE_ENUM(record.stageResult(RunnerOperationStage::install)->outcome,
                    RunnerOperationStageOutcome::pending);
    QS_COMPARE_ENUM(record.state, RunnerOperationState::failed);
    QCOMPARE(record.outcome, std::optional(RunnerOperationOutcome::failed));
    QCOMPARE(record.completedAt, std::optional(moment(9)));
    QCOMPARE(record.processIdentifier, std::optional<qint32>(12));
    // A completed record is no longer active, and the process identifier set while running is
    // kept.
    QVERIFY(!record.isActive());
}

void TestRunnerOperationModel::completingWithoutARunningStage()
{
    RunnerOperationRecord record = freshRecord();
    // With stage 0 marked succeeded, no stage is running, so completing changes only the record's
    // own fields.
    record.stages[0].outcome = RunnerOperationStageOutcome::succeeded;
    const QList<RunnerOperationStageResult> stagesBefore = record.stages;
    record.complete(RunnerOperationOutcome::stopped, moment(5), QStringLiteral("Stopped"));
    QCOMPARE(record.stages, stagesBefore);
    QS_COMPARE_ENUM(record.state, RunnerOperationState::stopped);
    QCOMPARE(record.message, QStringLiteral("Stopped"));
}

void TestRunnerOperationModel::completingTwiceKeepsTheFirstEnd()
{
    RunnerOperationRecord record = freshRecord();
    record.complete(RunnerOperationOutcome::succeeded, moment(5), QStringLiteral("Succeeded"));
    const RunnerOperationRecord ended = record;
    // A second complete is ignored entirely: the first outcome, time and message stay.
    record.complete(RunnerOperationOutcome::failed, moment(7), QStringLiteral("Failed"), 1);
    QCOMPARE(record, ended);
}

void TestRunnerOperationModel::fractionsOfASecondDoNotSurviveTheFile()
{
    RunnerOperationRecord record = freshRecord();
    // The stored time keeps only whole seconds, so 250 ms is lost. The reread record differs from
    // the original but equals moment(1).
    record.operation.startedAt = moment(1).addMSecs(250);
    const auto reread = RunnerOperationRecord::fromJson(record.toJson());
    QVERIFY(reread.has_value());
    QVERIFY(*reread != record);
    QCOMPARE(reread->operation.startedAt, moment(1));
}

void TestRunnerOperationModel::completionRoundTrips()
{
    // A completion is the operation, outcome, message and end time; all four are written.
    const RunnerOperationCompletion completion{freshRecord().operation,
                                               RunnerOperationOutcome::stopped,
                                               QStringLiteral("Stopped"),
                                               moment(4)};
    QCOMPARE(completion.toJson().keys(),
             (QStringList{QStringLiteral("completedAt"),
                          QStringLiteral("message"),
                          QStringLiteral("operation"),
                          QStringLiteral("outcome")}));
    QCOMPARE(RunnerOperationCompletion::fromJson(completion.toJson()), completion);
    QJsonObject withoutDate = completion.toJson();
    withoutDate.remove(QStringLiteral("completedAt"));
    // Without completedAt the completion cannot be read.
    QVERIFY(!RunnerOperationCompletion::fromJson(withoutDate));
}

void TestRunnerOperationModel::snapshotOfAConfiguration_data()
{
    // The container kind is written as lowercase text.
    QTest::addColumn<ProjectContainerKind>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("project") << ProjectContainerKind::project << QStringLiteral("project");
    QTest::newRow("workspace") << ProjectContainerKind::workspace << QStringLiteral("workspace");
}

void TestRunnerOperationModel::snapshotOfAConfiguration()
{
    QFETCH(ProjectContainerKind, kind);
    QFETCH(QString, expected);
    RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("Nightly"));
    configuration.container.kind = kind;
    configuration.xcode.appPath = QStringLiteral("/Applications/Xcode-beta.app");
    const RunnerOperationConfigurationSnapshot snapshot
            = RunnerOperationConfigurationSnapshot::of(configuration);
    // The expected snapshot copies fields from the fixture configuration. The third field pairs
    // the base name of appPath with a version that this test does not set.
    const RunnerOperationConfigurationSnapshot expectedSnapshot{
            configuration.id,
            QStringLiteral("Nightly"),
            QStringLiteral("Xcode-beta 16.4"),
            QStringLiteral("/Applications/Xcode-beta.app"),
            configuration.container.path,
            expected,
            QStringLiteral("SampleApp"),
            QStringLiteral("SIM-1"),
            QStringLiteral("iPhone 16"),
            QStringLiteral("iOS Simulator"),
            QStringLiteral("Debug")};
    QCOMPARE(snapshot, expectedSnapshot);
    // The snapshot must also survive its own JSON round trip.
    QCOMPARE(RunnerOperationConfigurationSnapshot::fromJson(snapshot.toJson()), snapshot);
}

QS_REGISTER_TEST(TestRunnerOperationModel);
#include "tst_RunnerOperationModel.moc"
