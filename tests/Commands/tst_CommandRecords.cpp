/*
 * Checks how each command record is written to and read from JSON. wireForm serialises hand-built
 * records to compact JSON, compares the bytes with an expected string, and confirms that the text
 * decodes back to an equal record. reading passes hand-edited JSON through a name-keyed table of
 * type-erased decoders and checks either that decoding succeeds or the exact key path the error
 * reports. Smaller slots cover null optionals, ignored extra keys, how doctor check statuses fold
 * into one overall status, and case-exact parsing of enum words. Fixed identifiers, instants and
 * factory helpers feed both tables so the expected strings stay byte-stable.
 */
#include "Commands/QuillstemCommandConfiguration.h"
#include "Commands/QuillstemCommandDiagnosis.h"
#include "Commands/QuillstemCommandDiscovery.h"
#include "Commands/QuillstemCommandDoctor.h"
#include "Commands/QuillstemCommandLogChunk.h"
#include "Commands/QuillstemCommandOperationRecord.h"
#include "Commands/QuillstemCommandSimulatorCatalog.h"
#include "Commands/QuillstemCommandSimulatorResult.h"
#include "Commands/QuillstemCommandStatus.h"
#include "WireText.h"

#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QHash>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Fixed identifiers and instants keep every expected string byte-for-byte stable. finished is
// ninety seconds after started, which matches the 90.0 duration in the finished-operation row.
const QUuid configurationID = QUuid::fromString(u"6f9619ff-8b86-d011-b42d-00cf4fc964ff"_s);
const QUuid operationID = QUuid::fromString(u"0e984725-c51c-4bf4-9960-e1c80e27aba0"_s);
// Both instants are built in UTC, and the expected text shows them with a trailing Z. Reading
// rejects a completedAt written without a zone.
const QDateTime started(QDate(2026, 1, 31), QTime(9, 15, 0), Qt::UTC);
const QDateTime finished(QDate(2026, 1, 31), QTime(9, 16, 30), Qt::UTC);

// Adds a row with the record's wire text and whether it reads back as itself.
template<typename Record>
void addWireRow(const char *tag, const Record &record, const QByteArray &expected)
{
    // readsBack is worked out here, against the exact record the row was built from, so wireForm
    // only has to fetch a bool. readBack is checked for success before it is dereferenced, so a
    // failed decode gives false rather than a crash.
    const QJsonObject json = record.toJson();
    const auto readBack = Record::fromJson(json);
    QTest::newRow(tag) << Json::toCompactJson(json) << expected << (readBack && *readBack == record);
}

QuillstemCommandXcode xcode(const QString &version = u"16.4"_s)
{
    // An empty version gives the bare name 'Xcode'. Any other version gives 'Xcode ' plus the
    // version, so the default '16.4' yields 'Xcode 16.4'.
    return {.name = version.isEmpty() ? u"Xcode"_s : u"Xcode "_s + version,
            .appPath = u"/Applications/Xcode.app"_s,
            .developerDirectory = u"/Applications/Xcode.app/Contents/Developer"_s,
            .version = version,
            .buildVersion = u"16F6"_s,
            .isCurrent = true};
}

QuillstemCommandOperation operation(QuillstemRequestedOperation kind = QuillstemRequestedOperation::run)
{
    // Every operation shares operationID, configurationID and the started instant. Its nested JSON
    // is therefore identical across the status, completion and record rows except for kind.
    return {.id = operationID, .kind = kind, .configurationID = configurationID,
            .configurationName = u"Main"_s, .startedAt = started, .trustConfirmationBypassed = true};
}

QuillstemCommandConfiguration configuration()
{
    // launchArguments, environment, inheritsSchemeLaunchSettings and allowProvisioningUpdates are
    // left at their defaults. The first wire row shows these written as [], {} and false rather
    // than omitted.
    return {.id = configurationID, .name = u"Main"_s, .isActive = false, .xcodeName = u"Xcode 16.4"_s,
            .xcodePath = u"/Applications/Xcode.app"_s, .projectPath = u"/p/App.xcodeproj"_s,
            .containerKind = u"project"_s, .scheme = u"App"_s, .destinationID = u"SIM-1"_s,
            .destinationName = u"iPhone 16"_s, .destinationPlatform = u"iOS Simulator"_s,
            .buildConfiguration = u"Debug"_s};
}

QuillstemCommandStageResult stage(const QString &word, const QString &outcome)
{
    // Only the two required words are set. The optional times, duration, message and termination
    // status stay empty and are left out of the written JSON, as the running-operation row shows.
    return {.stage = word, .outcome = outcome};
}

using Reader = std::function<std::optional<JsonDecodingError>(const QJsonObject &)>;

template<typename Record>
Reader readerOf()
{
    // Hides each record type behind one signature so reading can pick a decoder by the string in
    // its data row. Success collapses to nullopt and only the decoding error is kept.
    return [](const QJsonObject &object) -> std::optional<JsonDecodingError> {
        const auto record = Record::fromJson(object);
        if (record)
            return std::nullopt;
        return record.error();
    };
}

const QHash<QString, Reader> &readers()
{
    // Built once, on first call, as a function-local static. Its keys must match the record column
    // strings in reading_data; a row naming a missing key is caught by the contains check in
    // reading.
    static const QHash<QString, Reader> all{
            {u"configuration"_s, readerOf<QuillstemCommandConfiguration>()},
            {u"discovery"_s, readerOf<QuillstemCommandDiscovery>()},
            {u"destination"_s, readerOf<QuillstemCommandDestination>()},
            {u"simulator"_s, readerOf<QuillstemCommandSimulator>()},
            {u"simulatorResult"_s, readerOf<QuillstemCommandSimulatorResult>()},
            {u"status"_s, readerOf<QuillstemCommandStatus>()},
            {u"completion"_s, readerOf<QuillstemCommandCompletion>()},
            {u"operationRecord"_s, readerOf<QuillstemCommandOperationRecord>()},
            {u"stageResult"_s, readerOf<QuillstemCommandStageResult>()},
            {u"logChunk"_s, readerOf<QuillstemCommandLogChunk>()},
            {u"doctor"_s, readerOf<QuillstemCommandDoctor>()},
            {u"diagnosis"_s, readerOf<QuillstemCommandDiagnosis>()},
    };
    return all;
}

} // namespace

// Qt Test runs each private slot in turn. For a slot with a matching _data slot, it first calls
// that slot to fill the table, then runs the test once per row.
class TestCommandRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wireForm_data();
    void wireForm();
    void reading_data();
    void reading();
    void nullOptionalReadsAsAbsent();
    void doctorOverallStatus_data();
    void doctorOverallStatus();
    void statusWordsAreExact();
};

void TestCommandRecords::wireForm_data()
{
    // written comes from toJson, expected is literal text, and readsBack is the round-trip result
    // worked out in addWireRow.
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("readsBack");

    // Keys in the expected text appear in alphabetical order, matching how QJsonObject keeps its
    // keys. UUIDs come out in upper case without braces, and each '/' appears escaped as '\/'.
    addWireRow("configuration without arguments or environment", configuration(),
               wire("{'allowProvisioningUpdates':false,'buildConfiguration':'Debug','containerKind':'project',"
                    "'destinationID':'SIM-1','destinationName':'iPhone 16','destinationPlatform':'iOS Simulator',"
                    "'environment':{},'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','inheritsSchemeLaunchSettings':false,"
                    "'isActive':false,'launchArguments':[],'name':'Main','projectPath':'\\/p\\/App.xcodeproj',"
                    "'scheme':'App','xcodeName':'Xcode 16.4','xcodePath':'\\/Applications\\/Xcode.app'}"));
    auto active = configuration();
    active.isActive = true;
    // These four fields differ from the defaults in the previous row, so each one is seen written
    // with a non-default value.
    active.inheritsSchemeLaunchSettings = true;
    active.allowProvisioningUpdates = true;
    // launchArguments keeps its given order, -b before -a, while the environment below is written
    // with its keys sorted, A_URL before Z_TOKEN.
    active.launchArguments = {u"-b"_s, u"-a"_s};
    active.environment = {{u"Z_TOKEN"_s, u"s3cr3t"_s}, {u"A_URL"_s, u"https://x"_s}};
    addWireRow("active configuration with arguments and environment", active,
               wire("{'allowProvisioningUpdates':true,'buildConfiguration':'Debug','containerKind':'project',"
                    "'destinationID':'SIM-1','destinationName':'iPhone 16','destinationPlatform':'iOS Simulator',"
                    "'environment':{'A_URL':'https:\\/\\/x','Z_TOKEN':'s3cr3t'},'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF',"
                    "'inheritsSchemeLaunchSettings':true,'isActive':true,'launchArguments':['-b','-a'],'name':'Main',"
                    "'projectPath':'\\/p\\/App.xcodeproj','scheme':'App','xcodeName':'Xcode 16.4',"
                    "'xcodePath':'\\/Applications\\/Xcode.app'}"));

    // An empty version is still written as '' rather than dropped, and the name falls back to
    // 'Xcode'.
    addWireRow("Xcode with an empty version", xcode(u""_s),
               wire("{'appPath':'\\/Applications\\/Xcode.app','buildVersion':'16F6',"
                    "'developerDirectory':'\\/Applications\\/Xcode.app\\/Contents\\/Developer','isCurrent':true,"
                    "'name':'Xcode','version':''}"));
    // Unset operatingSystem and architecture are omitted entirely; they appear only in the next
    // row, where they are set.
    addWireRow("destination without system or architecture",
               QuillstemCommandDestination{.id = u"iOS Simulator|SIM-1"_s, .identifier = u"SIM-1"_s,
                                           .name = u"iPhone 16"_s, .platform = u"iOS Simulator"_s},
               wire("{'id':'iOS Simulator|SIM-1','identifier':'SIM-1','name':'iPhone 16','platform':'iOS Simulator'}"));
    addWireRow("destination with system and architecture",
               QuillstemCommandDestination{.id = u"macOS|MAC"_s, .identifier = u"MAC"_s, .name = u"My Mac"_s,
                                           .platform = u"macOS"_s, .operatingSystem = u"15.5"_s,
                                           .architecture = u"arm64"_s},
               wire("{'architecture':'arm64','id':'macOS|MAC','identifier':'MAC','name':'My Mac',"
                    "'operatingSystem':'15.5','platform':'macOS'}"));
    // Unset lists are written as empty arrays and unset selections are omitted, so only
    // selectedXcodePath appears among the selection keys.
    addWireRow("discovery with two containers",
               QuillstemCommandDiscovery{
                       .containers = {{.name = u"A.xcodeproj"_s, .path = u"/p/A.xcodeproj"_s, .kind = u"project"_s},
                                      {.name = u"A.xcworkspace"_s, .path = u"/p/A.xcworkspace"_s,
                                       .kind = u"workspace"_s}},
                       .selectedXcodePath = u"/X/Contents/Developer"_s},
               wire("{'buildConfigurations':[],'containers':[{'kind':'project','name':'A.xcodeproj','path':'\\/p\\/A.xcodeproj'},"
                    "{'kind':'workspace','name':'A.xcworkspace','path':'\\/p\\/A.xcworkspace'}],'destinations':[],"
                    "'schemes':[],'selectedXcodePath':'\\/X\\/Contents\\/Developer','xcodes':[]}"));
    // Each selection that is set appears as its own key, while the unset lists xcodes, containers
    // and destinations still appear as [].
    addWireRow("discovery with everything selected",
               QuillstemCommandDiscovery{.schemes = {u"App"_s}, .buildConfigurations = {u"Debug"_s, u"Release"_s},
                                         .selectedXcodePath = u"/D"_s, .selectedProjectPath = u"/p/A.xcodeproj"_s,
                                         .selectedScheme = u"App"_s},
               wire("{'buildConfigurations':['Debug','Release'],'containers':[],'destinations':[],'schemes':['App'],"
                    "'selectedProjectPath':'\\/p\\/A.xcodeproj','selectedScheme':'App','selectedXcodePath':'\\/D','xcodes':[]}"));

    // A catalog with no simulators still writes deviceTypes, devices and runtimes as empty arrays
    // beside its nested xcode.
    addWireRow("catalog without simulators", QuillstemCommandSimulatorCatalog{.xcode = xcode()},
               wire("{'deviceTypes':[],'devices':[],'runtimes':[],'xcode':{'appPath':'\\/Applications\\/Xcode.app',"
                    "'buildVersion':'16F6','developerDirectory':'\\/Applications\\/Xcode.app\\/Contents\\/Developer',"
                    "'isCurrent':true,'name':'Xcode 16.4','version':'16.4'}}"));
    // A dataPathSize of 0 is written rather than omitted, so a set zero stays distinct from an
    // absent size. The unset device-type fields do not appear.
    addWireRow("simulator without device type and a data size of 0",
               QuillstemCommandSimulator{.udid = u"U-1"_s, .name = u"iPhone"_s, .state = u"Shutdown"_s,
                                         .runtimeIdentifier = u"com.apple.CoreSimulator.SimRuntime.iOS-18-5"_s,
                                         .runtimeName = u"iOS 18.5"_s, .isAvailable = true, .dataPathSize = 0},
               wire("{'dataPathSize':0,'isAvailable':true,'name':'iPhone','runtimeIdentifier':"
                    "'com.apple.CoreSimulator.SimRuntime.iOS-18-5','runtimeName':'iOS 18.5','state':'Shutdown','udid':'U-1'}"));
    // supportedDeviceTypeIdentifiers keeps its given order, T2 before T1, rather than being
    // sorted.
    addWireRow("runtime",
               QuillstemCommandSimulatorRuntime{.identifier = u"R"_s, .name = u"iOS 18.5"_s, .platform = u"iOS"_s,
                                                .version = u"18.5"_s, .isAvailable = false,
                                                .supportedDeviceTypeIdentifiers = {u"T2"_s, u"T1"_s}},
               wire("{'identifier':'R','isAvailable':false,'name':'iOS 18.5','platform':'iOS',"
                    "'supportedDeviceTypeIdentifiers':['T2','T1'],'version':'18.5'}"));
    // Both runtime bounds are carried as plain strings and written back verbatim.
    addWireRow("device type with runtime bounds",
               QuillstemCommandSimulatorDeviceType{.identifier = u"T"_s, .name = u"iPad"_s, .productFamily = u"iPad"_s,
                                                   .minRuntimeVersion = u"17.0"_s, .maxRuntimeVersion = u"65535.255.255"_s},
               wire("{'identifier':'T','maxRuntimeVersion':'65535.255.255','minRuntimeVersion':'17.0','name':'iPad',"
                    "'productFamily':'iPad'}"));
    // sourceUDID is unset and so absent. The nested xcode has an empty version and therefore the
    // bare name 'Xcode'.
    addWireRow("creation result without a refreshed catalog",
               QuillstemCommandSimulatorResult{
                       .mutation = QuillstemCommandSimulatorMutation::create, .xcode = xcode(u""_s),
                       .simulator = {.udid = u"NEW"_s, .name = u"Test"_s, .runtimeIdentifier = u"R"_s,
                                     .runtimeName = u"iOS 18.5"_s, .deviceTypeIdentifier = u"T"_s,
                                     .deviceTypeName = u"iPhone 16"_s, .productFamily = u"iPhone"_s},
                       .isPersistent = true, .catalogRefreshed = false, .idempotentReplay = false},
               wire("{'catalogRefreshed':false,'idempotentReplay':false,'isPersistent':true,'mutation':'create',"
                    "'simulator':{'deviceTypeIdentifier':'T','deviceTypeName':'iPhone 16','name':'Test','productFamily':'iPhone',"
                    "'runtimeIdentifier':'R','runtimeName':'iOS 18.5','udid':'NEW'},'xcode':{'appPath':'\\/Applications\\/Xcode.app',"
                    "'buildVersion':'16F6','developerDirectory':'\\/Applications\\/Xcode.app\\/Contents\\/Developer',"
                    "'isCurrent':true,'name':'Xcode','version':''}}"));
    // A simulator given only a udid still writes name, runtimeIdentifier and runtimeName as empty
    // strings, while its unset device-type fields are omitted. sourceUDID appears here because it
    // is set.
    addWireRow("replayed clone result",
               QuillstemCommandSimulatorResult{.mutation = QuillstemCommandSimulatorMutation::clone, .xcode = xcode(),
                                               .simulator = {.udid = u"C"_s}, .sourceUDID = u"S"_s,
                                               .isPersistent = true, .catalogRefreshed = true, .idempotentReplay = true},
               wire("{'catalogRefreshed':true,'idempotentReplay':true,'isPersistent':true,'mutation':'clone',"
                    "'simulator':{'name':'','runtimeIdentifier':'','runtimeName':'','udid':'C'},'sourceUDID':'S',"
                    "'xcode':{'appPath':'\\/Applications\\/Xcode.app','buildVersion':'16F6','developerDirectory':"
                    "'\\/Applications\\/Xcode.app\\/Contents\\/Developer','isCurrent':true,'name':'Xcode 16.4','version':'16.4'}}"));

    addWireRow("idle status", QuillstemCommandStatus{.activity = u"idle"_s, .message = u"Quillstem is ready"_s},
               wire("{'activity':'idle','message':'Quillstem is ready'}"));
    // The nested operation is written in full under activeOperation, with its kind as the word
    // 'build'. launchedProcessIdentifier 812 appears as a bare number.
    addWireRow("building a build-only operation from the socket",
               QuillstemCommandStatus{.activity = u"building"_s, .message = u"Building"_s,
                                      .activeOperation = operation(QuillstemRequestedOperation::build),
                                      .launchedProcessIdentifier = 812},
               wire("{'activeOperation':{'configurationID':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','configurationName':'Main',"
                    "'id':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','kind':'build','startedAt':'2026-01-31T09:15:00Z',"
                    "'trustConfirmationBypassed':true},'activity':'building','launchedProcessIdentifier':812,'message':'Building'}"));
    // The completion nests its own operation, and the outcome enum is written as the lower-case
    // word 'failed'.
    addWireRow("failed status with its last completion",
               QuillstemCommandStatus{.activity = u"failed"_s, .message = u"Last run failed: Build failed."_s,
                                      .lastCompletion = QuillstemCommandCompletion{
                                              .operation = operation(), .outcome = QuillstemCommandOutcome::failed,
                                              .message = u"Build failed."_s, .completedAt = finished}},
               wire("{'activity':'failed','lastCompletion':{'completedAt':'2026-01-31T09:16:30Z','message':'Build failed.',"
                    "'operation':{'configurationID':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','configurationName':'Main',"
                    "'id':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','kind':'run','startedAt':'2026-01-31T09:15:00Z',"
                    "'trustConfirmationBypassed':true},'outcome':'failed'},'message':'Last run failed: Build failed.'}"));

    QuillstemCommandOperationRecord running{
            .operation = operation(), .state = u"running"_s,
            .stages = {stage(u"preparing"_s, u"succeeded"_s), stage(u"build"_s, u"running"_s)},
            .processIdentifier = 77, .message = u"Preparing"_s};
    // Only the second stage gets a start time, so only it writes startedAt. The first stage object
    // carries just outcome and stage, in list order.
    running.stages[1].startedAt = started;
    addWireRow("operation still in progress", running,
               wire("{'message':'Preparing','operation':{'configurationID':'6F9619FF-8B86-D011-B42D-00CF4FC964FF',"
                    "'configurationName':'Main','id':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','kind':'run',"
                    "'startedAt':'2026-01-31T09:15:00Z','trustConfirmationBypassed':true},'processIdentifier':77,"
                    "'stages':[{'outcome':'succeeded','stage':'preparing'},{'outcome':'running','stage':'build',"
                    "'startedAt':'2026-01-31T09:15:00Z'}],'state':'running'}"));
    // Every optional part of a record is filled in here: the configuration snapshot, outcome,
    // completedAt, a full stage and a log summary.
    QuillstemCommandOperationRecord done{
            .operation = operation(QuillstemRequestedOperation::build),
            .configuration = QuillstemCommandOperationConfiguration{
                    .id = configurationID, .name = u"Main"_s, .xcodeName = u"Xcode 16.4"_s, .xcodePath = u"/X.app"_s,
                    .projectPath = u"/p"_s, .containerKind = u"workspace"_s, .scheme = u"App"_s,
                    .destinationID = u"D"_s, .destinationName = u"N"_s, .destinationPlatform = u"P"_s,
                    .buildConfiguration = u"Release"_s},
            .state = u"failed"_s,
            .stages = {{.stage = u"build"_s, .outcome = u"failed"_s, .startedAt = started, .completedAt = finished,
                        .duration = 90.0, .message = u"error: x"_s, .terminationStatus = 65},
                       stage(u"install"_s, u"skipped"_s)},
            .outcome = QuillstemCommandOutcome::failed, .message = u"Build failed."_s, .completedAt = finished,
            .logSummary = QuillstemCommandLogSummary{.lineCount = 3, .byteCount = 40, .errorCount = 1,
                                                     .stages = {u"build"_s}}};
    // warningCount is written as 0 although it was never set. The stage duration 90.0 comes out as
    // 90.
    addWireRow("finished operation with its log summary", done,
               wire("{'completedAt':'2026-01-31T09:16:30Z','configuration':{'buildConfiguration':'Release',"
                    "'containerKind':'workspace','destinationID':'D','destinationName':'N','destinationPlatform':'P',"
                    "'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','name':'Main','projectPath':'\\/p','scheme':'App',"
                    "'xcodeName':'Xcode 16.4','xcodePath':'\\/X.app'},'logSummary':{'byteCount':40,'errorCount':1,"
                    "'lineCount':3,'stages':['build'],'warningCount':0},'message':'Build failed.','operation':"
                    "{'configurationID':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','configurationName':'Main',"
                    "'id':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','kind':'build','startedAt':'2026-01-31T09:15:00Z',"
                    "'trustConfirmationBypassed':true},'outcome':'failed','stages':[{'completedAt':'2026-01-31T09:16:30Z',"
                    "'duration':90,'message':'error: x','outcome':'failed','stage':'build','startedAt':'2026-01-31T09:15:00Z',"
                    "'terminationStatus':65},{'outcome':'skipped','stage':'install'}],'state':'failed'}"));
    // startedAt and completedAt are equal, yet the duration 0.25 survives as a fraction rather
    // than being derived from the two times.
    addWireRow("stage within one second keeps its fraction",
               QuillstemCommandStageResult{.stage = u"launch"_s, .outcome = u"succeeded"_s,
                                           .startedAt = started, .completedAt = started, .duration = 0.25},
               wire("{'completedAt':'2026-01-31T09:15:00Z','duration':0.25,'outcome':'succeeded','stage':'launch',"
                    "'startedAt':'2026-01-31T09:15:00Z'}"));

    // A default summary writes every count as 0 and its stages as []. An empty text is still
    // written as ''.
    addWireRow("summary-only log chunk",
               QuillstemCommandLogChunk{.generation = operationID, .offset = 0, .nextOffset = 1234, .text = u""_s,
                                        .operationID = operationID, .isComplete = true,
                                        .summary = QuillstemCommandLogSummary{}},
               wire("{'generation':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','isComplete':true,'nextOffset':1234,'offset':0,"
                    "'operationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','summary':{'byteCount':0,'errorCount':0,"
                    "'lineCount':0,'stages':[],'warningCount':0},'text':''}"));
    // With no operationID or summary, those keys are omitted. isComplete defaults to false and is
    // still written, and the newline is escaped as \n.
    addWireRow("plain live log chunk",
               QuillstemCommandLogChunk{.generation = configurationID, .offset = 10, .nextOffset = 20,
                                        .text = u"line/1\n"_s},
               wire("{'generation':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','isComplete':false,'nextOffset':20,'offset':10,"
                    "'text':'line\\/1\\n'}"));

    // overallStatus is set directly here rather than computed from the checks. Each status is
    // written as its lower-case word.
    addWireRow("doctor", QuillstemCommandDoctor{
                       .overallStatus = QuillstemCommandDoctorCheckStatus::warning, .protocolVersion = 4,
                       .socketPath = u"/home/me/.local/share/Quillstem/quillstem.sock"_s,
                       .checks = {{.name = u"command protocol"_s, .status = QuillstemCommandDoctorCheckStatus::passed,
                                   .message = u"CLI and app are using protocol 4."_s},
                                  {.name = u"command installation"_s,
                                   .status = QuillstemCommandDoctorCheckStatus::warning, .message = u"/usr/local/bin/quillstem"_s}}},
               wire("{'checks':[{'message':'CLI and app are using protocol 4.','name':'command protocol','status':'passed'},"
                    "{'message':'\\/usr\\/local\\/bin\\/quillstem','name':'command installation','status':'warning'}],"
                    "'overallStatus':'warning','protocolVersion':4,'socketPath':'\\/home\\/me\\/.local\\/share\\/Quillstem\\/quillstem.sock'}"));
    // The expected bytes are spelled out with double quotes, and the em dash is appended as UTF-8,
    // so the row shows non-ASCII text written as raw UTF-8. Empty suggestions are still written as
    // [].
    addWireRow("diagnosis without a failed stage",
               QuillstemCommandDiagnosis{.operationID = operationID, .summary = u"Main: stopped \u2014 Stopped."_s,
                                         .likelyCause = u"The operation was stopped before completion."_s},
               QByteArray("{\"likelyCause\":\"The operation was stopped before completion.\",\"operationID\":"
                          "\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"suggestions\":[],\"summary\":\"Main: stopped ")
                       + u"\u2014"_s.toUtf8() + QByteArray(" Stopped.\"}"));
    // A negative terminationStatus of -9 is kept as a signed number, and the unset likelyCause is
    // omitted.
    addWireRow("diagnosis of a failed build",
               QuillstemCommandDiagnosis{.operationID = operationID, .summary = u"S"_s, .failedStage = u"build"_s,
                                         .terminationStatus = -9, .suggestions = {u"Run quillstem log."_s}},
               wire("{'failedStage':'build','operationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0',"
                    "'suggestions':['Run quillstem log.'],'summary':'S','terminationStatus':-9}"));
}

void TestCommandRecords::wireForm()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);
    QFETCH(bool, readsBack);
    // QCOMPARE ends the row on a mismatch, so the round-trip check below is reported only for rows
    // whose text already matches.
    QCOMPARE(written, expected);
    QVERIFY2(readsBack, "the written record does not read back as itself");
}

void TestCommandRecords::reading_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    // An empty failingKey means the row must decode. Otherwise the error must name exactly that
    // key path.
    QTest::addColumn<QString>("failingKey");

    const QByteArray configurationJson = Json::toCompactJson(configuration().toJson());
    // Starts from a valid record's JSON and changes one key. An Undefined value removes the key;
    // anything else, including Null, is inserted. Each row therefore differs from a passing record
    // in one place, and the input always comes from toCompactJson, so it parses.
    const auto edited = [](const QByteArray &json, const QString &key, const QJsonValue &value) {
        QJsonObject object = Json::parseObject(json).value();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        return Json::toCompactJson(object);
    };
    const QByteArray operationJson = Json::toCompactJson(operation().toJson());
    // These bases leave outcome, message and stages at their defaults. recordJson has an empty
    // stages array, which the 'record with empty stages' row accepts.
    const QByteArray completionJson = Json::toCompactJson(
            QuillstemCommandCompletion{.operation = operation(), .completedAt = finished}.toJson());
    const QByteArray recordJson = Json::toCompactJson(
            QuillstemCommandOperationRecord{.operation = operation(), .state = u"succeeded"_s}.toJson());

    // A missing required key and a null one both fail, naming that key. An id in lower case is
    // accepted.
    QTest::newRow("configuration without environment")
            << "configuration" << edited(configurationJson, u"environment"_s, QJsonValue::Undefined) << "environment";
    QTest::newRow("configuration with isActive null")
            << "configuration" << edited(configurationJson, u"isActive"_s, QJsonValue::Null) << "isActive";
    QTest::newRow("configuration id in lower case")
            << "configuration" << edited(configurationJson, u"id"_s, configurationID.toString(QUuid::WithoutBraces)) << "";
    // Unknown keys are ignored rather than rejected, both here and in the discovery row below.
    QTest::newRow("configuration with an unknown key")
            << "configuration" << edited(configurationJson, u"uninstallSimulatorAppBeforeRun"_s, true) << "";
    QTest::newRow("discovery with an extra key")
            << "discovery" << wire("{'xcodes':[],'containers':[],'schemes':[],'buildConfigurations':[],'destinations':[],'x':1}") << "";
    // Errors inside nested lists report a path: index in brackets, then the inner key.
    QTest::newRow("discovery with a bad Xcode")
            << "discovery" << wire("{'xcodes':[{'name':1}],'containers':[],'schemes':[],'buildConfigurations':[],'destinations':[]}")
            << "xcodes[0].name";
    QTest::newRow("destination with null architecture")
            << "destination" << wire("{'id':'a|b','identifier':'b','name':'n','platform':'a','architecture':null}") << "";
    // An integer field given 1.5 is rejected rather than truncated.
    QTest::newRow("simulator with a fractional size")
            << "simulator" << wire("{'udid':'u','name':'n','runtimeIdentifier':'r','runtimeName':'r','dataPathSize':1.5}")
            << "dataPathSize";
    // mutation is the key reported even though xcode and simulator are empty objects too.
    QTest::newRow("result of a deletion")
            << "simulatorResult"
            << wire("{'mutation':'delete','xcode':{},'simulator':{},'isPersistent':true,'catalogRefreshed':true,'idempotentReplay':false}")
            << "mutation";
    QTest::newRow("status with null active operation")
            << "status" << wire("{'activity':'idle','message':'Quillstem is ready','activeOperation':null}") << "";
    QTest::newRow("status without message") << "status" << wire("{'activity':'idle'}") << "message";
    // 2147483648 is one past the largest signed 32-bit value, and it is rejected under
    // launchedProcessIdentifier.
    QTest::newRow("status with a process identifier beyond 32 bits")
            << "status" << wire("{'activity':'running','message':'App is running','launchedProcessIdentifier':2147483648}")
            << "launchedProcessIdentifier";
    // The edited operation text is spliced in as raw bytes, and its error path is prefixed with
    // activeOperation.
    QTest::newRow("status with a bad nested operation")
            << "status" << (wire("{'activity':'running','message':'m','activeOperation':") + edited(operationJson, u"kind"_s, u"deploy"_s) + "}")
            << "activeOperation.kind";
    // Outcome words are matched exactly. 'Succeeded' fails, and 'skipped' is not an accepted
    // outcome for a completion or a record.
    QTest::newRow("completion outcome in other capitals")
            << "completion" << edited(completionJson, u"outcome"_s, u"Succeeded"_s) << "outcome";
    QTest::newRow("completion outcome skipped")
            << "completion" << edited(completionJson, u"outcome"_s, u"skipped"_s) << "outcome";
    QTest::newRow("completion date without zone")
            << "completion" << edited(completionJson, u"completedAt"_s, u"2026-01-31T09:16:30"_s) << "completedAt";
    // An empty stages array passes, but a missing one fails, so stages is required even when
    // empty.
    QTest::newRow("record with empty stages") << "operationRecord" << recordJson << "";
    QTest::newRow("record without stages")
            << "operationRecord" << edited(recordJson, u"stages"_s, QJsonValue::Undefined) << "stages";
    QTest::newRow("record outcome skipped")
            << "operationRecord" << edited(recordJson, u"outcome"_s, u"skipped"_s) << "outcome";
    // state is read as text without checking it against a word list, so 'paused' decodes.
    QTest::newRow("record state outside the nine words")
            << "operationRecord" << edited(recordJson, u"state"_s, u"paused"_s) << "";
    // A stage object missing outcome reports stages[0].outcome, while a non-object element reports
    // just stages[0].
    QTest::newRow("record with a bad stage")
            << "operationRecord" << edited(recordJson, u"stages"_s, QJsonArray{QJsonObject{{u"stage"_s, u"build"_s}}})
            << "stages[0].outcome";
    QTest::newRow("record with a stage that is not an object")
            << "operationRecord" << edited(recordJson, u"stages"_s, QJsonArray{u"build"_s}) << "stages[0]";
    // A stage outcome is free text, so 'skipped' is accepted here although it is rejected as a
    // completion or record outcome.
    QTest::newRow("stage outcome skipped") << "stageResult" << wire("{'stage':'install','outcome':'skipped'}") << "";
    QTest::newRow("stage duration as text")
            << "stageResult" << wire("{'stage':'build','outcome':'failed','duration':'1'}") << "duration";
    // A negative offset decodes; the reader checks only that it is a number.
    QTest::newRow("chunk with a negative offset stays a number")
            << "logChunk" << wire("{'generation':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','offset':-1,'nextOffset':0,'text':'','isComplete':true}")
            << "";
    QTest::newRow("chunk without generation")
            << "logChunk" << wire("{'offset':0,'nextOffset':0,'text':'','isComplete':true}") << "generation";
    // Doctor status words are matched exactly and only against the known set, both per check and
    // overall.
    QTest::newRow("doctor check status in other capitals")
            << "doctor" << wire("{'overallStatus':'passed','protocolVersion':4,'socketPath':'s','checks':[{'name':'n','status':'Passed','message':'m'}]}")
            << "checks[0].status";
    QTest::newRow("doctor overall status outside the three")
            << "doctor" << wire("{'overallStatus':'ok','protocolVersion':4,'socketPath':'s','checks':[]}") << "overallStatus";
    // summary is required, while a null likelyCause reads as absent.
    QTest::newRow("diagnosis without summary")
            << "diagnosis" << wire("{'operationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','suggestions':[]}") << "summary";
    QTest::newRow("diagnosis with null likely cause")
            << "diagnosis" << wire("{'operationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','summary':'s','suggestions':[],'likelyCause':null}")
            << "";
}

void TestCommandRecords::reading()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, failingKey);
    // Checked first because QHash::value would return an empty std::function for an unknown name,
    // and calling that would throw instead of failing the row cleanly.
    QVERIFY(readers().contains(record));
    const auto object = Json::parseObject(json);
    QVERIFY_EXPECTED(object);
    const auto error = readers().value(record)(*object);
    if (failingKey.isEmpty()) {
        // On an unexpected failure, the error's description becomes the failure message.
        QVERIFY2(!error, qPrintable(error ? error->description() : QString()));
    } else {
        QVERIFY(error.has_value());
        // Only the reported key path is compared, not the error's wording.
        QCOMPARE(error->key, failingKey);
    }
}

void TestCommandRecords::nullOptionalReadsAsAbsent()
{
    const auto destination = QuillstemCommandDestination::fromJson(
            Json::parseObject(wire("{'id':'a|b','identifier':'b','name':'n','platform':'a','architecture':null}")).value());
    QVERIFY_EXPECTED(destination);
    // A null optional reads as an empty optional rather than as an empty string.
    QVERIFY(!destination->architecture);
    // An extra key changes nothing: the record equals one read without it.
    QJsonObject status{{u"activity"_s, u"idle"_s}, {u"message"_s, u"Quillstem is ready"_s}};
    const auto plain = QuillstemCommandStatus::fromJson(status);
    // The extra key is inserted only after the plain read, so the second read differs from the
    // first only by that key.
    status.insert(u"later"_s, QJsonArray{1});
    QCOMPARE(QuillstemCommandStatus::fromJson(status).value(), plain.value());
}

void TestCommandRecords::doctorOverallStatus_data()
{
    using Status = QuillstemCommandDoctorCheckStatus;
    QTest::addColumn<QList<Status>>("statuses");
    QTest::addColumn<Status>("overall");
    // Failure outranks warning, which outranks passed. An empty list folds to passed.
    QTest::newRow("no checks") << QList<Status>{} << Status::passed;
    QTest::newRow("all passed") << QList<Status>{Status::passed, Status::passed} << Status::passed;
    QTest::newRow("one warning") << QList<Status>{Status::passed, Status::warning, Status::passed} << Status::warning;
    QTest::newRow("one failure wins") << QList<Status>{Status::failed, Status::warning, Status::passed} << Status::failed;
}

void TestCommandRecords::doctorOverallStatus()
{
    QFETCH(QList<QuillstemCommandDoctorCheckStatus>, statuses);
    QFETCH(QuillstemCommandDoctorCheckStatus, overall);
    QList<QuillstemCommandDoctorCheck> checks;
    for (const auto status : statuses)
        checks.append({.name = u"check"_s, .status = status});
    QCOMPARE(QuillstemCommandDoctor::worstStatus(checks), overall);
}

void TestCommandRecords::statusWordsAreExact()
{
    QCOMPARE(toWireText(QuillstemCommandDoctorCheckStatus::warning), u"warning"_s);
    // Parsing is case-sensitive: an upper-case word and a word with trailing whitespace both fail
    // to parse.
    QVERIFY(!doctorCheckStatusFromWireText(u"WARNING"_s));
    QCOMPARE(commandOutcomeFromWireText(u"stopped"_s), QuillstemCommandOutcome::stopped);
    QVERIFY(!commandOutcomeFromWireText(u"stopped "_s));
    QCOMPARE(simulatorMutationFromWireText(u"clone"_s), QuillstemCommandSimulatorMutation::clone);
    QVERIFY(!simulatorMutationFromWireText(u"Clone"_s));
}

QS_REGISTER_TEST(TestCommandRecords);
#include "tst_CommandRecords.moc"
