/*
 * Checks reading records from JSON as a client does. readers() maps a record's name to a function
 * that runs that record's fromJson and keeps only the error, so each data row names its record as
 * text. reading() parses the row's JSON, calls the reader, and expects no error when failingKey is
 * empty and otherwise an error whose key path equals failingKey. Further tests check that null and
 * extra keys change nothing, how the doctor's overall status is chosen, and that wire words must
 * match exactly.
 */
#include "Commands/QuillstemCommandConfiguration.h"
#include "Commands/QuillstemCommandDiagnosis.h"
#include "Commands/QuillstemCommandDiscovery.h"
#include "Commands/QuillstemCommandDoctor.h"
#include "Commands/QuillstemCommandLogChunk.h"
#include "Commands/QuillstemCommandOperationRecord.h"
#include "Commands/QuillstemCommandSimulatorResult.h"
#include "Commands/QuillstemCommandStatus.h"
#include "Models/CompactJson.h"
#include "RecordFixtures.h"
#include "WireText.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QHash>

#include <functional>

using namespace Qt::StringLiterals;
using namespace RecordFixtures;

namespace {

using Reader = std::function<std::optional<JsonDecodingError>(const QJsonObject &)>;

// Wraps Record::fromJson and drops the decoded record, returning nullopt on success or the
// decoding error; this lets readers of different record types share one std::function type.
template<typename Record>
Reader readerOf()
{
    return [](const QJsonObject &object) -> std::optional<JsonDecodingError> {
        const auto record = Record::fromJson(object);
        if (record)
            return std::nullopt;
        return record.error();
    };
}

// The table is built once, on first use. Its keys are the names in the first column of
// reading_data; a row naming a record missing here fails at the contains check in reading().
const QHash<QString, Reader> &readers()
{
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

// Reading the records as a client does: required keys present and not null, optional ones
// absent when missing or null, words exact, the first failure naming its key path.
class TestCommandRecordReading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data();
    void reading();
    void nullOptionalReadsAsAbsent();
    void doctorOverallStatus_data();
    void doctorOverallStatus();
    void statusWordsAreExact();
};

void TestCommandRecordReading::reading_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("failingKey");

    // Rows start from a fixture's own JSON and change a single key, so any failure comes from that
    // key alone.
    const QByteArray configurationJson = Json::toCompactJson(configuration().toJson());
    // Undefined means "remove the key" and any other value, Null included, is inserted in its
    // place; this is how rows tell a missing key from one that is present but null. value() relies
    // on the fixture JSON parsing.
    const auto edited = [](const QByteArray &json, const QString &key, const QJsonValue &value) {
        QJsonObject object = Json::parseObject(json).value();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        return Json::toCompactJson(object);
    };
    const QByteArray operationJson = Json::toCompactJson(operation().toJson());
    const QByteArray completionJson = Json::toCompactJson(
            QuillstemCommandCompletion{.operation = operation(), .completedAt = finished}.toJson());
    // A record with a state and no stages; its JSON still holds an empty stages array, which the
    // "record with empty stages" row reads without error.
    const QByteArray recordJson = Json::toCompactJson(
            QuillstemCommandOperationRecord{.operation = operation(), .state = u"succeeded"_s}
                    .toJson());

    // environment is required: removing it fails on that key even when the map would be empty.
    QTest::newRow("configuration without environment")
            << "configuration" << edited(configurationJson, u"environment"_s, QJsonValue::Undefined)
            << "environment";
    QTest::newRow("configuration with isActive null")
            << "configuration" << edited(configurationJson, u"isActive"_s, QJsonValue::Null)
            << "isActive";
    // An id written in lower case is read without error.
    QTest::newRow("configuration id in lower case")
            << "configuration"
            << edited(configurationJson, u"id"_s, configurationID.toString(QUuid::WithoutBraces))
            << "";
    // A key the record does not know is ignored, even one the saved configuration has.
    QTest::newRow("configuration with an unknown key")
            << "configuration"
            << edited(configurationJson, u"uninstallSimulatorAppBeforeRun"_s, true) << "";
    QTest::newRow("discovery with an extra key")
            << "discovery"
            << wire("{'xcodes':[],'containers':[],'schemes':[],'buildConfigurations':[],'"
                    "destinations':[],'x':1}")
            << "";
    QTest::newRow("discovery with a bad Xcode")
            << "discovery"
            << wire("{'xcodes':[{'name':1}],'containers':[],'schemes':[],'buildConfigurations':[],'"
                    "destinations':[]}")
            << "xcodes[0].name";
    QTest::newRow("destination with null architecture")
            << "destination"
            << wire("{'id':'a|b','identifier':'b','name':'n','platform':'a','architecture':null}")
            << "";
    // A size must be a whole number; 1.5 fails on dataPathSize.
    QTest::newRow("simulator with a fractional size")
            << "simulator"
            << wire("{'udid':'u','name':'n','runtimeIdentifier':'r','runtimeName':'r','"
                    "dataPathSize':1.5}")
            << "dataPathSize";
    // "delete" is not one of the mutation words, so the error names mutation.
    QTest::newRow("result of a deletion")
            << "simulatorResult"
            << wire("{'mutation':'delete','xcode':{},'simulator':{},'isPersistent':true,'"
                    "catalogRefreshed':true,'idempotentReplay':false}")
            << "mutation";
    QTest::newRow("status with null active operation")
            << "status"
            << wire("{'activity':'idle','message':'Quillstem is ready','activeOperation':null}")
            << "";
    QTest::newRow("status without message") << "status" << wire("{'activity':'idle'}") << "message";
    // 2147483648 is 2^31, one past the largest signed 32-bit value, so the identifier fails to
    // read.
    QTest::newRow("status with a process identifier beyond 32 bits")
            << "status"
            << wire("{'activity':'running','message':'App is "
                    "running','launchedProcessIdentifier':2147483648}")
            << "launchedProcessIdentifier";
    // A failure inside a nested object names its path joined by a dot.
    QTest::newRow("status with a bad nested operation")
            << "status"
            << (wire("{'activity':'running','message':'m','activeOperation':")
                + edited(operationJson, u"kind"_s, u"deploy"_s) + "}")
            << "activeOperation.kind";
    // Words are matched with their case: "Succeeded" fails.
    QTest::newRow("completion outcome in other capitals")
            << "completion" << edited(completionJson, u"outcome"_s, u"Succeeded"_s) << "outcome";
    // "skipped" is a stage outcome (read without error in the stageResult row) but not a
    // completion or operation outcome.
    QTest::newRow("completion outcome skipped")
            << "completion" << edited(completionJson, u"outcome"_s, u"skipped"_s) << "outcome";
    // A date with no zone fails.
    QTest::newRow("completion date without zone")
            << "completion" << edited(completionJson, u"completedAt"_s, u"2026-01-31T09:16:30"_s)
            << "completedAt";
    QTest::newRow("record with empty stages") << "operationRecord" << recordJson << "";
    QTest::newRow("record without stages")
            << "operationRecord" << edited(recordJson, u"stages"_s, QJsonValue::Undefined)
            << "stages";
    QTest::newRow("record outcome skipped")
            << "operationRecord" << edited(recordJson, u"outcome"_s, u"skipped"_s) << "outcome";
    // Unlike outcome, an unknown state word is read without error.
    QTest::newRow("record state outside the nine words")
            << "operationRecord" << edited(recordJson, u"state"_s, u"paused"_s) << "";
    // Array elements are named by index; a missing outcome inside the first stage gives
    // "stages[0].outcome", and an element that is not an object gives "stages[0]".
    QTest::newRow("record with a bad stage")
            << "operationRecord"
            << edited(recordJson, u"stages"_s, QJsonArray{QJsonObject{{u"stage"_s, u"build"_s}}})
            << "stages[0].outcome";
    QTest::newRow("record with a stage that is not an object")
            << "operationRecord" << edited(recordJson, u"stages"_s, QJsonArray{u"build"_s})
            << "stages[0]";
    QTest::newRow("stage outcome skipped")
            << "stageResult" << wire("{'stage':'install','outcome':'skipped'}") << "";
    QTest::newRow("stage duration as text")
            << "stageResult" << wire("{'stage':'build','outcome':'failed','duration':'1'}")
            << "duration";
    // The offset is read as any number, negative included.
    QTest::newRow("chunk with a negative offset stays a number")
            << "logChunk"
            << wire("{'generation':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','offset':-1,'nextOffset':"
                    "0,'text':'','isComplete':true}")
            << "";
    // A chunk without generation fails on that key even when all else is present.
    QTest::newRow("chunk without generation")
            << "logChunk" << wire("{'offset':0,'nextOffset':0,'text':'','isComplete':true}")
            << "generation";
    QTest::newRow("doctor check status in other capitals")
            << "doctor"
            << wire("{'overallStatus':'passed','protocolVersion':4,'socketPath':'s','checks':[{'"
                    "name':'n','status':'Passed','message':'m'}]}")
            << "checks[0].status";
    // overallStatus must be one of the three check-status words; "ok" fails.
    QTest::newRow("doctor overall status outside the three")
            << "doctor"
            << wire("{'overallStatus':'ok','protocolVersion':4,'socketPath':'s','checks':[]}")
            << "overallStatus";
    QTest::newRow("diagnosis without summary")
            << "diagnosis"
            << wire("{'operationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','suggestions':[]}")
            << "summary";
    // A null likelyCause reads as absent, while a missing summary fails.
    QTest::newRow("diagnosis with null likely cause")
            << "diagnosis"
            << wire("{'operationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','summary':'s','"
                    "suggestions':[],'likelyCause':null}")
            << "";
}

void TestCommandRecordReading::reading()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, failingKey);
    QVERIFY(readers().contains(record));
    const auto object = Json::parseObject(json);
    QVERIFY_EXPECTED(object);
    const auto error = readers().value(record)(*object);
    if (failingKey.isEmpty()) {
        // When success is expected the error's description is printed if one came back.
        QVERIFY2(!error, qPrintable(error ? error->description() : QString()));
    } else {
        QVERIFY(error.has_value());
        QCOMPARE(error->key, failingKey);
    }
}

// A null architecture reads as no value rather than as an error or an empty text.
void TestCommandRecordReading::nullOptionalReadsAsAbsent()
{
    const auto destination = QuillstemCommandDestination::fromJson(
            Json::parseObject(wire("{'id':'a|b','identifier':'b','name':'n','platform':'a','"
                                   "architecture':null}"))
                    .value());
    QVERIFY_EXPECTED(destination);
    QVERIFY(!destination->architecture);
    // An extra key changes nothing: the record equals one read without it.
    QJsonObject status{{u"activity"_s, u"idle"_s}, {u"message"_s, u"Quillstem is ready"_s}};
    const auto plain = QuillstemCommandStatus::fromJson(status);
    status.insert(u"later"_s, QJsonArray{1});
    // The extra key holds an array, so even a value of another JSON type leaves the record equal
    // to the plain one.
    QCOMPARE(QuillstemCommandStatus::fromJson(status).value(), plain.value());
}

// An empty list gives passed; otherwise failed outranks warning and warning outranks passed,
// wherever they stand in the list.
void TestCommandRecordReading::doctorOverallStatus_data()
{
    using Status = QuillstemCommandDoctorCheckStatus;
    QTest::addColumn<QList<Status>>("statuses");
    QTest::addColumn<Status>("overall");
    QTest::newRow("no checks") << QList<Status>{} << Status::passed;
    QTest::newRow("all passed") << QList<Status>{Status::passed, Status::passed} << Status::passed;
    QTest::newRow("one warning") << QList<Status>{Status::passed, Status::warning, Status::passed}
                                 << Status::warning;
    QTest::newRow("one failure wins")
            << QList<Status>{Status::failed, Status::warning, Status::passed} << Status::failed;
}

void TestCommandRecordReading::doctorOverallStatus()
{
    QFETCH(QList<QuillstemCommandDoctorCheckStatus>, statuses);
    QFETCH(QuillstemCommandDoctorCheckStatus, overall);
    QList<QuillstemCommandDoctorCheck> checks;
    // Each check gets the same name, so only the statuses decide the result.
    for (const auto status : statuses)
        checks.append({.name = u"check"_s, .status = status});
    QCOMPARE(QuillstemCommandDoctor::worstStatus(checks), overall);
}

// Reading a word back takes only its exact text: other capitals or a trailing space give no value.
void TestCommandRecordReading::statusWordsAreExact()
{
    QCOMPARE(toWireText(QuillstemCommandDoctorCheckStatus::warning), u"warning"_s);
    QVERIFY(!doctorCheckStatusFromWireText(u"WARNING"_s));
    QCOMPARE(commandOutcomeFromWireText(u"stopped"_s), QuillstemCommandOutcome::stopped);
    QVERIFY(!commandOutcomeFromWireText(u"stopped "_s));
    QCOMPARE(simulatorMutationFromWireText(u"clone"_s), QuillstemCommandSimulatorMutation::clone);
    QVERIFY(!simulatorMutationFromWireText(u"Clone"_s));
}
QS_REGISTER_TEST(TestCommandRecordReading);
#include "tst_CommandRecordReading.moc"
