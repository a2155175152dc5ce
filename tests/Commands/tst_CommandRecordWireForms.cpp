/*
 * Checks the exact JSON text that each command record writes, and checks that the record reads
 * back as an equal value. wireForm_data builds one row per record through addWireRow. That helper
 * serialises the record with toJson, compacts it with Json::toCompactJson, and parses the same
 * object again with fromJson. QtTest runs wireForm_data first and then calls wireForm once per
 * row. Each call compares the written bytes with the expected bytes and asserts the round-trip
 * flag. Keys in every expected text are in alphabetical order because QJsonObject keeps its keys
 * sorted.
 */
#include "Commands/QuillstemCommandDiagnosis.h"
#include "Commands/QuillstemCommandDiscovery.h"
#include "Commands/QuillstemCommandDoctor.h"
#include "Commands/QuillstemCommandLogChunk.h"
#include "Commands/QuillstemCommandOperationRecord.h"
#include "Commands/QuillstemCommandSimulatorCatalog.h"
#include "Commands/QuillstemCommandSimulatorResult.h"
#include "Commands/QuillstemCommandStatus.h"
#include "Models/CompactJson.h"
#include "RecordFixtures.h"
#include "WireText.h"
#include "support/TestMain.h"

using namespace Qt::StringLiterals;
using namespace RecordFixtures;

namespace {

// Adds a row with the record's wire text and whether it reads back as itself.
template<typename Record>
void addWireRow(const char *tag, const Record &record, const QByteArray &expected)
{
    // toJson is called once, and the same object feeds both the compact text and the read-back. A
    // field that is written but never read, or read under another key, makes the flag false even
    // when the text matches.
    const QJsonObject json = record.toJson();
    // fromJson is tested for truth before it is dereferenced. A record that fails to parse
    // therefore stores false in the row instead of dereferencing an empty result.
    const auto readBack = Record::fromJson(json);
    // The three values are streamed in the column order declared in wireForm_data: written,
    // expected, readsBack. The comparisons themselves run later in wireForm, so a mismatch is
    // reported against this row's tag.
    QTest::newRow(tag) << Json::toCompactJson(json) << expected
                       << (readBack && *readBack == record);
}

} // namespace

// Every record's exact wire text: key names, optional fields left out, identifiers in upper
// case, whole-second dates, "/" escaped; and each reads back as itself.
class TestCommandRecordWireForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before wireForm. Each QTest::newRow added here produces one separate run
    // of wireForm.
    void wireForm_data();
    void wireForm();
};

// Groups rows by record family: configurations and discovery, simulator catalog records, status,
// operation records, log chunks, doctor and diagnosis.
void TestCommandRecordWireForms::wireForm_data()
{
    // The column names and types must match the QFETCH lines in wireForm. A mismatch in either
    // fails the test at fetch time rather than at compile time.
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("readsBack");

    // Empty collections are written as {} and [] rather than left out. The false flags are written
    // too, so only fields of the kinds seen omitted in later rows are dropped when unset.
    addWireRow("configuration without arguments or environment",
               configuration(),
               wire("{'allowProvisioningUpdates':false,'buildConfiguration':'Debug','containerKind'"
                    ":'project',"
                    "'destinationID':'SIM-1','destinationName':'iPhone "
                    "16','destinationPlatform':'iOS Simulator',"
                    "'environment':{},'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','"
                    "inheritsSchemeLaunchSettings':false,"
                    "'isActive':false,'launchArguments':[],'name':'Main','projectPath':'\\/p\\/"
                    "App.xcodeproj',"
                    "'scheme':'App','xcodeName':'Xcode "
                    "16.4','xcodePath':'\\/Applications\\/Xcode.app'}"));
    // The copy starts from the same fixture, so the only differences from the previous row are the
    // three flags and the two collections set below.
    auto active = configuration();
    active.isActive = true;
    active.inheritsSchemeLaunchSettings = true;
    active.allowProvisioningUpdates = true;
    // The arguments are given out of order on purpose. The expected text keeps them as
    // ['-b','-a'], which shows that a list keeps its order.
    active.launchArguments = {u"-b"_s, u"-a"_s};
    // The environment is given as Z_TOKEN before A_URL, but the expected text has A_URL first. The
    // map becomes a JSON object, whose keys are sorted. The "/" characters in the value are
    // written as "\/".
    active.environment = {{u"Z_TOKEN"_s, u"s3cr3t"_s}, {u"A_URL"_s, u"https://x"_s}};
    addWireRow("active configuration with arguments and environment",
               active,
               wire("{'allowProvisioningUpdates':true,'buildConfiguration':'Debug','containerKind':"
                    "'project',"
                    "'destinationID':'SIM-1','destinationName':'iPhone "
                    "16','destinationPlatform':'iOS Simulator',"
                    "'environment':{'A_URL':'https:\\/\\/"
                    "x','Z_TOKEN':'s3cr3t'},'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF',"
                    "'inheritsSchemeLaunchSettings':true,'isActive':true,'launchArguments':['-b','-"
                    "a'],'name':'Main',"
                    "'projectPath':'\\/p\\/App.xcodeproj','scheme':'App','xcodeName':'Xcode 16.4',"
                    "'xcodePath':'\\/Applications\\/Xcode.app'}"));

    // The expected text shows that xcode(u""_s) gives the name 'Xcode' and an empty version. Other
    // rows expect the no-argument fixture to give 'Xcode 16.4' and '16.4'. The empty version is
    // still written as '' rather than omitted.
    addWireRow("Xcode with an empty version",
               xcode(u""_s),
               wire("{'appPath':'\\/Applications\\/Xcode.app','buildVersion':'16F6',"
                    "'developerDirectory':'\\/Applications\\/Xcode.app\\/Contents\\/"
                    "Developer','isCurrent':true,"
                    "'name':'Xcode','version':''}"));
    // operatingSystem and architecture are unset here and are absent from the expected text. The
    // "|" in the id is written as is; only "/" gets escaped.
    addWireRow("destination without system or architecture",
               QuillstemCommandDestination{.id = u"iOS Simulator|SIM-1"_s,
                                           .identifier = u"SIM-1"_s,
                                           .name = u"iPhone 16"_s,
                                           .platform = u"iOS Simulator"_s},
               wire("{'id':'iOS Simulator|SIM-1','identifier':'SIM-1','name':'iPhone "
                    "16','platform':'iOS Simulator'}"));
    // With both optional fields set, they appear in their sorted positions: architecture first and
    // operatingSystem between name and platform.
    addWireRow("destination with system and architecture",
               QuillstemCommandDestination{.id = u"macOS|MAC"_s,
                                           .identifier = u"MAC"_s,
                                           .name = u"My Mac"_s,
                                           .platform = u"macOS"_s,
                                           .operatingSystem = u"15.5"_s,
                                           .architecture = u"arm64"_s},
               wire("{'architecture':'arm64','id':'macOS|MAC','identifier':'MAC','name':'My Mac',"
                    "'operatingSystem':'15.5','platform':'macOS'}"));
    // Only containers and selectedXcodePath are set. The unset lists still appear as [], while
    // selectedProjectPath and selectedScheme are left out entirely. The two containers keep their
    // given order, project before workspace.
    addWireRow("discovery with two containers",
               QuillstemCommandDiscovery{.containers = {{.name = u"A.xcodeproj"_s,
                                                         .path = u"/p/A.xcodeproj"_s,
                                                         .kind = u"project"_s},
                                                        {.name = u"A.xcworkspace"_s,
                                                         .path = u"/p/A.xcworkspace"_s,
                                                         .kind = u"workspace"_s}},
                                         .selectedXcodePath = u"/X/Contents/Developer"_s},
               wire("{'buildConfigurations':[],'containers':[{'kind':'project','name':'A.xcodeproj'"
                    ",'path':'\\/p\\/A.xcodeproj'},"
                    "{'kind':'workspace','name':'A.xcworkspace','path':'\\/p\\/"
                    "A.xcworkspace'}],'destinations':[],"
                    "'schemes':[],'selectedXcodePath':'\\/X\\/Contents\\/Developer','xcodes':[]}"));
    // The counterpart to the previous row. The selected project and scheme now appear, and the
    // build configurations keep the order Debug, Release.
    addWireRow("discovery with everything selected",
               QuillstemCommandDiscovery{.schemes = {u"App"_s},
                                         .buildConfigurations = {u"Debug"_s, u"Release"_s},
                                         .selectedXcodePath = u"/D"_s,
                                         .selectedProjectPath = u"/p/A.xcodeproj"_s,
                                         .selectedScheme = u"App"_s},
               wire("{'buildConfigurations':['Debug','Release'],'containers':[],'destinations':[],'"
                    "schemes':['App'],"
                    "'selectedProjectPath':'\\/p\\/"
                    "A.xcodeproj','selectedScheme':'App','selectedXcodePath':'\\/D','xcodes':[]}"));

    // A catalog with nothing but its xcode value. The three simulator lists are still written as
    // [], and the nested object is written in full with its own sorted keys.
    addWireRow("catalog without simulators",
               QuillstemCommandSimulatorCatalog{.xcode = xcode()},
               wire("{'deviceTypes':[],'devices':[],'runtimes':[],'xcode':{'appPath':'\\/"
                    "Applications\\/Xcode.app',"
                    "'buildVersion':'16F6','developerDirectory':'\\/Applications\\/Xcode.app\\/"
                    "Contents\\/Developer',"
                    "'isCurrent':true,'name':'Xcode 16.4','version':'16.4'}}"));
    // dataPathSize is 0 and still appears as 0, so a zero here is not treated as absent. The
    // device-type fields are unset and do not appear.
    addWireRow("simulator without device type and a data size of 0",
               QuillstemCommandSimulator{.udid = u"U-1"_s,
                                         .name = u"iPhone"_s,
                                         .state = u"Shutdown"_s,
                                         .runtimeIdentifier
                                         = u"com.apple.CoreSimulator.SimRuntime.iOS-18-5"_s,
                                         .runtimeName = u"iOS 18.5"_s,
                                         .isAvailable = true,
                                         .dataPathSize = 0},
               wire("{'dataPathSize':0,'isAvailable':true,'name':'iPhone','runtimeIdentifier':"
                    "'com.apple.CoreSimulator.SimRuntime.iOS-18-5','runtimeName':'iOS "
                    "18.5','state':'Shutdown','udid':'U-1'}"));
    // The supported device type identifiers are given as T2, T1 and stay in that order.
    // isAvailable is false and is still written.
    addWireRow(
            "runtime",
            QuillstemCommandSimulatorRuntime{.identifier = u"R"_s,
                                             .name = u"iOS 18.5"_s,
                                             .platform = u"iOS"_s,
                                             .version = u"18.5"_s,
                                             .isAvailable = false,
                                             .supportedDeviceTypeIdentifiers = {u"T2"_s, u"T1"_s}},
            wire("{'identifier':'R','isAvailable':false,'name':'iOS 18.5','platform':'iOS',"
                 "'supportedDeviceTypeIdentifiers':['T2','T1'],'version':'18.5'}"));
    // Both runtime bounds are plain strings and are written verbatim.
    addWireRow("device type with runtime bounds",
               QuillstemCommandSimulatorDeviceType{.identifier = u"T"_s,
                                                   .name = u"iPad"_s,
                                                   .productFamily = u"iPad"_s,
                                                   .minRuntimeVersion = u"17.0"_s,
                                                   .maxRuntimeVersion = u"65535.255.255"_s},
               wire("{'identifier':'T','maxRuntimeVersion':'65535.255.255','minRuntimeVersion':'17."
                    "0','name':'iPad',"
                    "'productFamily':'iPad'}"));
    // The mutation enum is written by its lower-case name 'create'. sourceUDID is unset and left
    // out. The nested simulator has no state, isAvailable or dataPathSize keys, unlike the
    // simulator row above, so those are omitted when unset.
    addWireRow(
            "creation result without a refreshed catalog",
            QuillstemCommandSimulatorResult{.mutation = QuillstemCommandSimulatorMutation::create,
                                            .xcode = xcode(u""_s),
                                            .simulator = {.udid = u"NEW"_s,
                                                          .name = u"Test"_s,
                                                          .runtimeIdentifier = u"R"_s,
                                                          .runtimeName = u"iOS 18.5"_s,
                                                          .deviceTypeIdentifier = u"T"_s,
                                                          .deviceTypeName = u"iPhone 16"_s,
                                                          .productFamily = u"iPhone"_s},
                                            .isPersistent = true,
                                            .catalogRefreshed = false,
                                            .idempotentReplay = false},
            wire("{'catalogRefreshed':false,'idempotentReplay':false,'isPersistent':true,'mutation'"
                 ":'create',"
                 "'simulator':{'deviceTypeIdentifier':'T','deviceTypeName':'iPhone "
                 "16','name':'Test','productFamily':'iPhone',"
                 "'runtimeIdentifier':'R','runtimeName':'iOS "
                 "18.5','udid':'NEW'},'xcode':{'appPath':'\\/Applications\\/Xcode.app',"
                 "'buildVersion':'16F6','developerDirectory':'\\/Applications\\/Xcode.app\\/"
                 "Contents\\/Developer',"
                 "'isCurrent':true,'name':'Xcode','version':''}}"));
    // Only the simulator's udid is set. Its name, runtimeIdentifier and runtimeName still appear
    // as empty strings, because those keys are written even when empty. sourceUDID is set and
    // appears between simulator and xcode.
    addWireRow("replayed clone result",
               QuillstemCommandSimulatorResult{.mutation = QuillstemCommandSimulatorMutation::clone,
                                               .xcode = xcode(),
                                               .simulator = {.udid = u"C"_s},
                                               .sourceUDID = u"S"_s,
                                               .isPersistent = true,
                                               .catalogRefreshed = true,
                                               .idempotentReplay = true},
               wire("{'catalogRefreshed':true,'idempotentReplay':true,'isPersistent':true,'"
                    "mutation':'clone',"
                    "'simulator':{'name':'','runtimeIdentifier':'','runtimeName':'','udid':'C'},'"
                    "sourceUDID':'S',"
                    "'xcode':{'appPath':'\\/Applications\\/"
                    "Xcode.app','buildVersion':'16F6','developerDirectory':"
                    "'\\/Applications\\/Xcode.app\\/Contents\\/"
                    "Developer','isCurrent':true,'name':'Xcode 16.4','version':'16.4'}}"));

    // With only activity and message set, activeOperation, launchedProcessIdentifier and
    // lastCompletion all drop out. The result is a two-key object.
    addWireRow("idle status",
               QuillstemCommandStatus{.activity = u"idle"_s, .message = u"Quillstem is ready"_s},
               wire("{'activity':'idle','message':'Quillstem is ready'}"));
    // The expected text shows that operation(build) has kind 'build'. Its startedAt is written in
    // ISO form with a trailing Z and no fractional seconds. The process identifier 812 is written
    // as a JSON integer.
    addWireRow(
            "building a build-only operation from the socket",
            QuillstemCommandStatus{.activity = u"building"_s,
                                   .message = u"Building"_s,
                                   .activeOperation = operation(QuillstemRequestedOperation::build),
                                   .launchedProcessIdentifier = 812},
            wire("{'activeOperation':{'configurationID':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','"
                 "configurationName':'Main',"
                 "'id':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','kind':'build','startedAt':'2026-01-"
                 "31T09:15:00Z',"
                 "'trustConfirmationBypassed':true},'activity':'building','"
                 "launchedProcessIdentifier':812,'message':'Building'}"));
    // The expected text shows that operation() with no argument has kind 'run'. The completion
    // nests that operation in full, and completedAt uses the same whole-second Z form as
    // startedAt.
    addWireRow("failed status with its last completion",
               QuillstemCommandStatus{
                       .activity = u"failed"_s,
                       .message = u"Last run failed: Build failed."_s,
                       .lastCompletion
                       = QuillstemCommandCompletion{.operation = operation(),
                                                    .outcome = QuillstemCommandOutcome::failed,
                                                    .message = u"Build failed."_s,
                                                    .completedAt = finished}},
               wire("{'activity':'failed','lastCompletion':{'completedAt':'2026-01-31T09:16:30Z','"
                    "message':'Build failed.',"
                    "'operation':{'configurationID':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','"
                    "configurationName':'Main',"
                    "'id':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','kind':'run','startedAt':'2026-01-"
                    "31T09:15:00Z',"
                    "'trustConfirmationBypassed':true},'outcome':'failed'},'message':'Last run "
                    "failed: Build failed.'}"));

    // The expected text shows that stage() writes only the stage name and outcome. The succeeded
    // preparing stage therefore carries no dates.
    QuillstemCommandOperationRecord running{
            .operation = operation(),
            .state = u"running"_s,
            .stages = {stage(u"preparing"_s, u"succeeded"_s), stage(u"build"_s, u"running"_s)},
            .processIdentifier = 77,
            .message = u"Preparing"_s};
    // startedAt is set after construction on the second stage only. The expected text has
    // startedAt on the build stage alone. Indexing [1] depends on the two stages listed just
    // above.
    running.stages[1].startedAt = started;
    addWireRow("operation still in progress",
               running,
               wire("{'message':'Preparing','operation':{'configurationID':'6F9619FF-8B86-D011-"
                    "B42D-00CF4FC964FF',"
                    "'configurationName':'Main','id':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','kind':"
                    "'run',"
                    "'startedAt':'2026-01-31T09:15:00Z','trustConfirmationBypassed':true},'"
                    "processIdentifier':77,"
                    "'stages':[{'outcome':'succeeded','stage':'preparing'},{'outcome':'running','"
                    "stage':'build',"
                    "'startedAt':'2026-01-31T09:15:00Z'}],'state':'running'}"));
    // Sets nearly every optional field so the row covers the full record. The nested configuration
    // has no environment, launch arguments or flags set, and the expected text shows none of those
    // keys.
    QuillstemCommandOperationRecord done{
            .operation = operation(QuillstemRequestedOperation::build),
            .configuration
            = QuillstemCommandOperationConfiguration{.id = configurationID,
                                                     .name = u"Main"_s,
                                                     .xcodeName = u"Xcode 16.4"_s,
                                                     .xcodePath = u"/X.app"_s,
                                                     .projectPath = u"/p"_s,
                                                     .containerKind = u"workspace"_s,
                                                     .scheme = u"App"_s,
                                                     .destinationID = u"D"_s,
                                                     .destinationName = u"N"_s,
                                                     .destinationPlatform = u"P"_s,
                                                     .buildConfiguration = u"Release"_s},
            .state = u"failed"_s,
            .stages = {{.stage = u"build"_s,
                        .outcome = u"failed"_s,
                        .startedAt = started,
                        .completedAt = finished,
                        .duration = 90.0,
                        .message = u"error: x"_s,
                        .terminationStatus = 65},
                       stage(u"install"_s, u"skipped"_s)},
            .outcome = QuillstemCommandOutcome::failed,
            .message = u"Build failed."_s,
            .completedAt = finished,
            .logSummary = QuillstemCommandLogSummary{
                    .lineCount = 3, .byteCount = 40, .errorCount = 1, .stages = {u"build"_s}}};
    // The duration 90.0 is written as 90, because QJsonDocument prints a whole double without a
    // fraction. warningCount is never set but appears as 0. The summary's counts are written even
    // when zero, unlike the optional record fields.
    addWireRow("finished operation with its log summary",
               done,
               wire("{'completedAt':'2026-01-31T09:16:30Z','configuration':{'buildConfiguration':'"
                    "Release',"
                    "'containerKind':'workspace','destinationID':'D','destinationName':'N','"
                    "destinationPlatform':'P',"
                    "'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','name':'Main','projectPath':'\\/"
                    "p','scheme':'App',"
                    "'xcodeName':'Xcode "
                    "16.4','xcodePath':'\\/X.app'},'logSummary':{'byteCount':40,'errorCount':1,"
                    "'lineCount':3,'stages':['build'],'warningCount':0},'message':'Build "
                    "failed.','operation':"
                    "{'configurationID':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','configurationName':"
                    "'Main',"
                    "'id':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','kind':'build','startedAt':'2026-"
                    "01-31T09:15:00Z',"
                    "'trustConfirmationBypassed':true},'outcome':'failed','stages':[{'completedAt':"
                    "'2026-01-31T09:16:30Z',"
                    "'duration':90,'message':'error: "
                    "x','outcome':'failed','stage':'build','startedAt':'2026-01-31T09:15:00Z',"
                    "'terminationStatus':65},{'outcome':'skipped','stage':'install'}],'state':'"
                    "failed'}"));
    // Start and end are the same whole second, yet the duration stays 0.25. The stage's duration
    // is written as stored, not taken from the two timestamps.
    addWireRow("stage within one second keeps its fraction",
               QuillstemCommandStageResult{.stage = u"launch"_s,
                                           .outcome = u"succeeded"_s,
                                           .startedAt = started,
                                           .completedAt = started,
                                           .duration = 0.25},
               wire("{'completedAt':'2026-01-31T09:15:00Z','duration':0.25,'outcome':'succeeded','"
                    "stage':'launch',"
                    "'startedAt':'2026-01-31T09:15:00Z'}"));

    // generation and operationID are the same identifier here. A default summary writes zero
    // counts and an empty stages list, and the empty text is still written as ''.
    addWireRow("summary-only log chunk",
               QuillstemCommandLogChunk{.generation = operationID,
                                        .offset = 0,
                                        .nextOffset = 1234,
                                        .text = u""_s,
                                        .operationID = operationID,
                                        .isComplete = true,
                                        .summary = QuillstemCommandLogSummary{}},
               wire("{'generation':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','isComplete':true,'"
                    "nextOffset':1234,'offset':0,"
                    "'operationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','summary':{'byteCount':0,"
                    "'errorCount':0,"
                    "'lineCount':0,'stages':[],'warningCount':0},'text':''}"));
    // operationID and summary are unset and left out. isComplete defaults to false and is still
    // written. The text "line/1" plus a newline becomes 'line\/1\n': the slash is escaped and the
    // newline is written as \n.
    addWireRow("plain live log chunk",
               QuillstemCommandLogChunk{.generation = configurationID,
                                        .offset = 10,
                                        .nextOffset = 20,
                                        .text = u"line/1\n"_s},
               wire("{'generation':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','isComplete':false,'"
                    "nextOffset':20,'offset':10,"
                    "'text':'line\\/1\\n'}"));

    // The check statuses and the overall status are written by their lower-case enum names.
    // protocolVersion is an integer. Every "/" in the socket path and in the message is escaped.
    addWireRow("doctor",
               QuillstemCommandDoctor{
                       .overallStatus = QuillstemCommandDoctorCheckStatus::warning,
                       .protocolVersion = 4,
                       .socketPath = u"/home/me/.local/share/Quillstem/quillstem.sock"_s,
                       .checks = {{.name = u"command protocol"_s,
                                   .status = QuillstemCommandDoctorCheckStatus::passed,
                                   .message = u"CLI and app are using protocol 4."_s},
                                  {.name = u"command installation"_s,
                                   .status = QuillstemCommandDoctorCheckStatus::warning,
                                   .message = u"/usr/local/bin/quillstem"_s}}},
               wire("{'checks':[{'message':'CLI and app are using protocol 4.','name':'command "
                    "protocol','status':'passed'},"
                    "{'message':'\\/usr\\/local\\/bin\\/quillstem','name':'command "
                    "installation','status':'warning'}],"
                    "'overallStatus':'warning','protocolVersion':4,'socketPath':'\\/home\\/me\\/"
                    ".local\\/share\\/Quillstem\\/quillstem.sock'}"));
    addWireRow("diagnosis without a failed stage",
               QuillstemCommandDiagnosis{.operationID = operationID,
                                         .summary = u"Main: stopped \u2014 Stopped."_s,
                                         .likelyCause
                                         = u"The operation was stopped before completion."_s},
               QByteArray("{\"likelyCause\":\"The operation was stopped before "
                          "completion.\",\"operationID\":"
                          "\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"suggestions\":[],\"summary\":"
                          "\"Main: stopped ")
                       + u"\u2014"_s.toUtf8() + QByteArray(" Stopped.\"}"));
    // A negative terminationStatus of -9 is written as a signed integer. likelyCause is unset here
    // and left out, which is the reverse of the previous row.
    addWireRow("diagnosis of a failed build",
               QuillstemCommandDiagnosis{.operationID = operationID,
                                         .summary = u"S"_s,
                                         .failedStage = u"build"_s,
                                         .terminationStatus = -9,
                                         .suggestions = {u"Run quillstem log."_s}},
               wire("{'failedStage':'build','operationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0',"
                    "'suggestions':['Run quillstem log.'],'summary':'S','terminationStatus':-9}"));
}

// Runs once per row from wireForm_data. Both checks use the values computed when the row was
// added.
void TestCommandRecordWireForms::wireForm()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);
    QFETCH(bool, readsBack);
    // QCOMPARE on QByteArray compares byte for byte and prints both texts on failure. Key order,
    // escaping and number formatting all have to match exactly.
    QCOMPARE(written, expected);
    // Runs after the text comparison, so a text mismatch is reported first. A row can match its
    // text and still fail here if fromJson rejects or alters the record.
    QVERIFY2(readsBack, "the written record does not read back as itself");
}
// The class is passed to QS_REGISTER_TEST from support/TestMain.h. The moc include that follows is
// needed because the Q_OBJECT class is declared in this .cpp file, so its moc output has to be
// compiled here.
QS_REGISTER_TEST(TestCommandRecordWireForms);
#include "tst_CommandRecordWireForms.moc"
