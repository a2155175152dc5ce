/*
 * Checks how domain values (a saved configuration, an Xcode installation, a container, a
 * destination, a simulator listing, a runner activity and an operation's history) are turned into
 * the command records sent to clients. Two helpers build one saved configuration and one operation
 * with fixed values. Each test passes them through the record's from or forActivity function and
 * compares fields, or the whole compact JSON text built with wire(). Rows of the data-driven tests
 * come from the matching _data slots.
 */
#include "Commands/QuillstemCommandConfiguration.h"
#include "Commands/QuillstemCommandContainer.h"
#include "Commands/QuillstemCommandDestination.h"
#include "Commands/QuillstemCommandOperationRecord.h"
#include "Commands/QuillstemCommandSimulatorCatalog.h"
#include "Commands/QuillstemCommandStatus.h"
#include "Models/CompactJson.h"
#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperationRecord.h"
#include "Models/SimulatorCatalog.h"
#include "WireText.h"
#include "support/TestMain.h"

using namespace Qt::StringLiterals;

namespace {

// The app path names Xcode-beta.app, so a name derived from it reads "Xcode-beta" and not the
// plain "Xcode" of the fixtures; the version is a parameter so that an empty one can be tested.
XcodeInstallation installation(const QString &version)
{
    return {.appPath = u"/Applications/Xcode-beta.app"_s,
            .developerDirectory = u"/Applications/Xcode-beta.app/Contents/Developer"_s,
            .version = version,
            .buildVersion = u"16F6"_s,
            .isCurrent = false};
}

// Each optional setting is given a value other than its default, so a conversion that drops one
// shows up as a failed comparison. createdAt is the current time and so differs between calls;
// tests use only the fixed id across calls.
RunnerConfiguration savedConfiguration()
{
    RunnerConfiguration configuration;
    configuration.id = QUuid::fromString(u"6f9619ff-8b86-d011-b42d-00cf4fc964ff"_s);
    configuration.name = u"Main"_s;
    configuration.xcode = installation(u"16.4"_s);
    // A workspace, so the converted containerKind ("workspace") differs from the "project" used by
    // the record fixtures.
    configuration.container
            = {.path = u"/p/App.xcworkspace"_s, .kind = ProjectContainerKind::workspace};
    configuration.scheme = u"App"_s;
    // The destination's plain identifier; the record keeps it as identifier and builds its id as
    // platform, '|' and identifier ("iOS Simulator|SIM-1").
    configuration.destination = {.identifier = u"SIM-1"_s,
                                 .name = u"iPhone 16"_s,
                                 .platform = u"iOS Simulator"_s,
                                 .architecture = u"arm64"_s,
                                 .isEligible = true};
    configuration.buildConfiguration = u"Debug"_s;
    configuration.inheritsSchemeLaunchSettings = true;
    // Launch arguments, environment and the two flags below must all reach the record; the
    // uninstall choice must not.
    configuration.additionalLaunchArguments = {u"-x"_s};
    configuration.environmentOverrides = {{u"K"_s, u"V"_s}};
    configuration.allowProvisioningUpdates = true;
    configuration.uninstallSimulatorAppBeforeRun = true;
    configuration.createdAt = QDateTime::currentDateTimeUtc();
    return configuration;
}

// The start time carries 100 ms, so a stage ending 250 ms later (9:15:00.350) still falls in the
// same whole second.
RunnerOperation runnerOperation(RunnerWorkflowKind kind)
{
    return {.id = QUuid::fromString(u"0e984725-c51c-4bf4-9960-e1c80e27aba0"_s),
            .kind = kind,
            .configurationID = savedConfiguration().id,
            .configurationName = u"Main"_s,
            .startedAt = QDateTime(QDate(2026, 1, 31), QTime(9, 15, 0, 100), Qt::UTC),
            .trustConfirmationBypassed = true};
}

} // namespace

class TestCommandRecordConversions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configurationFromSavedConfiguration_data();
    void configurationFromSavedConfiguration();
    void discoveryPiecesFromDomainValues();
    void catalogFromListing();
    void statusForActivity_data();
    void statusForActivity();
    void operationRecordFromHistory();
};

// Only the row whose active id equals the saved configuration's id expects isActive; no active id
// and a different id both give false.
void TestCommandRecordConversions::configurationFromSavedConfiguration_data()
{
    QTest::addColumn<std::optional<QUuid>>("activeID");
    QTest::addColumn<bool>("isActive");
    QTest::newRow("no active configuration") << std::optional<QUuid>() << false;
    QTest::newRow("another one active") << std::optional<QUuid>(QUuid::createUuid()) << false;
    QTest::newRow("this one active") << std::optional<QUuid>(savedConfiguration().id) << true;
}

void TestCommandRecordConversions::configurationFromSavedConfiguration()
{
    QFETCH(std::optional<QUuid>, activeID);
    QFETCH(bool, isActive);
    // The active id is passed separately because the saved configuration does not know whether it
    // is the active one.
    const auto record = QuillstemCommandConfiguration::from(savedConfiguration(), activeID);
    QCOMPARE(record.isActive, isActive);
    QCOMPARE(record.xcodeName, u"Xcode-beta 16.4"_s);
    QCOMPARE(record.xcodePath, u"/Applications/Xcode-beta.app"_s);
    QCOMPARE(record.containerKind, u"workspace"_s);
    QCOMPARE(record.destinationID, u"SIM-1"_s); // the plain identifier
    QCOMPARE(record.destinationPlatform, u"iOS Simulator"_s);
    QCOMPARE(record.launchArguments, QStringList{u"-x"_s});
    QCOMPARE(record.environment.value(u"K"_s), u"V"_s);
    QVERIFY(record.inheritsSchemeLaunchSettings && record.allowProvisioningUpdates);
    // Not carried: the uninstall choice and the times.
    QVERIFY(!record.toJson().contains(u"uninstallSimulatorAppBeforeRun"_s));
    QVERIFY(!record.toJson().contains(u"createdAt"_s));
}

void TestCommandRecordConversions::discoveryPiecesFromDomainValues()
{
    // With an empty version the name is only the app's base name, with no trailing space.
    QCOMPARE(QuillstemCommandXcode::from(installation(u""_s)).name, u"Xcode-beta"_s);
    QCOMPARE(QuillstemCommandXcode::from(installation(u"16.4"_s)).developerDirectory,
             u"/Applications/Xcode-beta.app/Contents/Developer"_s);

    // Only a path is given, ending in a slash: the name is still the last component and the kind
    // reads "project".
    const auto container = QuillstemCommandContainer::from({.path = u"/p/App.xcodeproj/"_s});
    QCOMPARE(container.name, u"App.xcodeproj"_s);
    QCOMPARE(container.kind, u"project"_s);

    const auto destination = QuillstemCommandDestination::from(savedConfiguration().destination);
    // Keys appear in alphabetical order in the expected text, and id joins platform and identifier
    // with '|'.
    QCOMPARE(Json::toCompactJson(destination.toJson()),
             wire("{'architecture':'arm64','id':'iOS "
                  "Simulator|SIM-1','identifier':'SIM-1','name':'iPhone 16',"
                  "'platform':'iOS Simulator'}"));
}

// The device is unavailable while its runtime is available, so each isAvailable flag must come
// from its own entry.
void TestCommandRecordConversions::catalogFromListing()
{
    SimulatorCatalog catalog;
    catalog.devices = {{.udid = u"U"_s,
                        .name = u"iPhone 16"_s,
                        .state = u"Booted"_s,
                        .runtimeIdentifier = u"R"_s,
                        .runtimeName = u"iOS 18.5"_s,
                        .isAvailable = false}};
    catalog.runtimes = {{.identifier = u"R"_s,
                         .name = u"iOS 18.5"_s,
                         .platform = u"iOS"_s,
                         .version = u"18.5"_s,
                         .isAvailable = true,
                         .supportedDeviceTypeIdentifiers = {u"T"_s}}};
    catalog.deviceTypes
            = {{.identifier = u"T"_s, .name = u"iPhone 16"_s, .productFamily = u"iPhone"_s}};
    // The installation is carried as the nested xcode object; in the expected text each / of its
    // paths is written as \/ .
    const auto record = QuillstemCommandSimulatorCatalog::from(installation(u"16.4"_s), catalog);
    QCOMPARE(Json::toCompactJson(record.toJson()),
             wire("{'deviceTypes':[{'identifier':'T','name':'iPhone 16','productFamily':'iPhone'}],"
                  "'devices':[{'isAvailable':false,'name':'iPhone "
                  "16','runtimeIdentifier':'R','runtimeName':'iOS 18.5',"
                  "'state':'Booted','udid':'U'}],'runtimes':[{'identifier':'R','isAvailable':true,'"
                  "name':'iOS 18.5',"
                  "'platform':'iOS','supportedDeviceTypeIdentifiers':['T'],'version':'18.5'}],"
                  "'xcode':{'appPath':'\\/Applications\\/"
                  "Xcode-beta.app','buildVersion':'16F6','developerDirectory':"
                  "'\\/Applications\\/Xcode-beta.app\\/Contents\\/"
                  "Developer','isCurrent':false,'name':'Xcode-beta 16.4',"
                  "'version':'16.4'}}"));
}

// Only "preparing" depends on the operation kind: run gives "Preparing to run", build "Preparing
// to build". A failure's message is appended after "Last run failed: ".
void TestCommandRecordConversions::statusForActivity_data()
{
    QTest::addColumn<RunnerActivity>("activity");
    QTest::addColumn<std::optional<QuillstemRequestedOperation>>("operationKind");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("message");
    const std::optional<QuillstemRequestedOperation> none;
    QTest::newRow("idle") << RunnerActivity::idle() << none << "idle"
                          << "Quillstem is ready";
    QTest::newRow("preparing a run")
            << RunnerActivity::preparing() << std::optional(QuillstemRequestedOperation::run)
            << "preparing"
            << "Preparing to run";
    QTest::newRow("preparing a build")
            << RunnerActivity::preparing() << std::optional(QuillstemRequestedOperation::build)
            << "preparing"
            << "Preparing to build";
    QTest::newRow("building") << RunnerActivity::building()
                              << std::optional(QuillstemRequestedOperation::build) << "building"
                              << "Building";
    QTest::newRow("launching") << RunnerActivity::launching() << none << "launching"
                               << "Launching";
    QTest::newRow("running") << RunnerActivity::running() << none << "running"
                             << "App is running";
    QTest::newRow("stopping") << RunnerActivity::stopping() << none << "stopping"
                              << "Stopping";
    QTest::newRow("failed") << RunnerActivity::failed(u"Build failed."_s) << none << "failed"
                            << "Last run failed: Build failed.";
}

void TestCommandRecordConversions::statusForActivity()
{
    QFETCH(RunnerActivity, activity);
    QFETCH(std::optional<QuillstemRequestedOperation>, operationKind);
    QFETCH(QString, word);
    QFETCH(QString, message);
    // The active operation is built with only its kind set; the status must carry it back
    // unchanged, and nullopt when there is none.
    std::optional<QuillstemCommandOperation> active;
    if (operationKind)
        active = QuillstemCommandOperation{.kind = *operationKind};
    const auto status = QuillstemCommandStatus::forActivity(activity, active);
    QCOMPARE(status.activity, word);
    QCOMPARE(status.message, message);
    QCOMPARE(status.activeOperation, active);
}

void TestCommandRecordConversions::operationRecordFromHistory()
{
    const QDateTime started = runnerOperation(RunnerWorkflowKind::build).startedAt;
    // Three stages show the three shapes: preparing finished after 250 ms, build still running,
    // install skipped with no times.
    RunnerOperationRecord record{.operation = runnerOperation(RunnerWorkflowKind::build),
                                 .configuration
                                 = RunnerOperationConfigurationSnapshot::of(savedConfiguration()),
                                 .state = RunnerOperationState::building,
                                 .stages = {{.stage = RunnerOperationStage::preparing,
                                             .outcome = RunnerOperationStageOutcome::succeeded,
                                             .startedAt = started,
                                             .completedAt = started.addMSecs(250)},
                                            {.stage = RunnerOperationStage::build,
                                             .outcome = RunnerOperationStageOutcome::running,
                                             .startedAt = started.addMSecs(250)},
                                            {.stage = RunnerOperationStage::install,
                                             .outcome = RunnerOperationStageOutcome::skipped}},
                                 .message = u"Building"_s};
    // A log summary is passed in; the record may carry it only once the operation has finished.
    const QuillstemCommandLogSummary summary{.lineCount = 1};

    const auto active = QuillstemCommandOperationRecord::from(record, summary);
    QVERIFY(!active.outcome && !active.completedAt);
    QVERIFY(!active.logSummary); // never for an operation still running
    QCOMPARE(active.state, u"building"_s);
    QCOMPARE(active.operation.kind, QuillstemRequestedOperation::build);
    QVERIFY(active.operation.trustConfirmationBypassed);
    QCOMPARE(active.configuration->containerKind, u"workspace"_s);
    QCOMPARE(active.stages.size(), 3);
    // Both times fall within one second: equal on the wire, the fraction kept in the duration.
    const QJsonObject preparing = active.stages[0].toJson();
    QCOMPARE(preparing.value(u"startedAt"_s), preparing.value(u"completedAt"_s));
    QCOMPARE(preparing.value(u"duration"_s).toDouble(), 0.25);
    // A running stage writes no completedAt and no duration, so only outcome, stage and startedAt
    // are present.
    QCOMPARE(active.stages[1].toJson().keys(),
             QStringList({u"outcome"_s, u"stage"_s, u"startedAt"_s}));
    QCOMPARE(active.stages[2].outcome, u"skipped"_s);

    // Completing the record as failed 3 s after the start with status 65 finishes the running
    // build stage, so 65 appears as stages[1].terminationStatus.
    record.complete(RunnerOperationOutcome::failed, started.addSecs(3), u"Build failed."_s, 65);
    const auto finished = QuillstemCommandOperationRecord::from(record, summary);
    QCOMPARE(finished.outcome, QuillstemCommandOutcome::failed);
    QCOMPARE(finished.state, u"failed"_s);
    QCOMPARE(finished.logSummary, summary);
    QCOMPARE(finished.stages[1].terminationStatus, 65);
    // Without a summary argument the finished record has no log summary either.
    QVERIFY(!QuillstemCommandOperationRecord::from(record).logSummary);
}

QS_REGISTER_TEST(TestCommandRecordConversions);
#include "tst_CommandRecordConversions.moc"
