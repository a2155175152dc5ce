/*
 * Tests how command requests are read from and written to the wire. It covers exact-match lookup
 * of command names and the other word lists, and decoding raw bytes into QuillstemCommandRequest
 * while reporting the key that caused a refusal. It also covers the JSON written back, the fresh
 * identifiers from forCommand, and the one-sentence failure message. Most cases start from
 * minimalRequest and change a single key, so every refusal can be tied to that key. Each slot
 * ending in _data supplies the rows that the slot of the same name reads through QFETCH.
 */
#include "CommandVocabulary.h"
#include "Commands/QuillstemCommandEvent.h"
#include "Commands/QuillstemCommandName.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemRequestedOperation.h"
#include "WireText.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QJsonDocument>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// A complete "ping" of version 4, to be edited per case.
QJsonObject minimalRequest()
{
    // These six keys are exactly the ones decoding_data treats as required. The requestID and
    // invocationID texts come from an included header, and other cases reuse them as valid UUID
    // text.
    return QJsonObject{
            {u"protocolVersion"_s, 4},
            {u"id"_s, requestID},
            {u"invocationID"_s, invocationID},
            {u"command"_s, u"ping"_s},
            {u"launchArguments"_s, QJsonArray()},
            {u"environment"_s, QJsonObject()},
    };
}

// Compact output is one line with no spaces, so chopped(1) in the "truncated" row removes just the
// closing brace.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// QTest runs every private slot in turn; a slot named X_data fills the table that slot X reads one
// row at a time.
class TestCommandRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandNamesAreExact_data();
    void commandNamesAreExact();
    void vocabulariesRoundTrip();
    void decoding_data();
    void decoding();
    void decodingReadsEveryField();
    void encodingLeavesAbsentFieldsOut();
    void forCommandDrawsFreshIdentifiers();
    void decodingFailureIsOneSentence();
    void refusedWordsAreQuotedSafely_data();
    void refusedWordsAreQuotedSafely();
};

void TestCommandRequest::commandNamesAreExact_data()
{
    // Each row pairs a text with whether commandNameFromWireText must accept it. Together the rows
    // require matching to respect case, spaces and whole words, and require an empty text to be
    // refused rather than mapped to some name.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("known");
    QTest::newRow("ping") << "ping" << true;
    QTest::newRow("last of the nineteen") << "diagnoseOperation" << true;
    QTest::newRow("other capitals") << "Ping" << false;
    QTest::newRow("all capitals") << "LISTCONFIGURATIONS" << false;
    QTest::newRow("leading space") << " ping" << false;
    QTest::newRow("trailing space") << "status " << false;
    QTest::newRow("outside the vocabulary") << "restart" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCommandRequest::commandNamesAreExact()
{
    QFETCH(QString, text);
    QFETCH(bool, known);
    // Only whether a name was found is compared here; vocabulariesRoundTrip checks which name it
    // maps to.
    QCOMPARE(commandNameFromWireText(text).has_value(), known);
}

void TestCommandRequest::vocabulariesRoundTrip()
{
    QStringList written;
    // For each name, the text form must map back to that same name and must hash like its text, so
    // hashed containers keyed by either form agree. The texts collected in iteration order must
    // equal commandVocabulary, which pins both content and order.
    for (const QuillstemCommandName name : allCommandNames()) {
        written.append(toWireText(name));
        QCOMPARE(commandNameFromWireText(toWireText(name)), name);
        QCOMPARE(qHash(name), qHash(toWireText(name)));
    }
    QCOMPARE(written, commandVocabulary());

    // Requested operations and events follow the same exact-case rule: the lower-case word
    // decodes, and a capitalised word gives an empty optional.
    QCOMPARE(toWireText(QuillstemRequestedOperation::build), u"build"_s);
    QCOMPARE(requestedOperationFromWireText(u"run"_s), QuillstemRequestedOperation::run);
    QVERIFY(!requestedOperationFromWireText(u"Build"_s));
    // value() throws if the optional is empty, so an unknown event word fails the test at this
    // line rather than comparing garbage.
    for (const QString &word :
         {u"result"_s, u"accepted"_s, u"progress"_s, u"completed"_s, u"failed"_s})
        QCOMPARE(toWireText(commandEventFromWireText(word).value()), word);
    QVERIFY(!commandEventFromWireText(u"Result"_s));
}

void TestCommandRequest::decoding_data()
{
    // Columns are the raw bytes, whether decode must succeed, and on failure the key the error
    // names. An empty key is expected only where the bytes never form a JSON object.
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("failingKey");

    // Both helpers start from a fresh minimalRequest, so each row differs from a valid request in
    // exactly one key.
    const auto with = [](const QString &key, const QJsonValue &value) {
        QJsonObject object = minimalRequest();
        object.insert(key, value);
        return compact(object);
    };
    const auto without = [](const QString &key) {
        QJsonObject object = minimalRequest();
        object.remove(key);
        return compact(object);
    };

    QTest::newRow("the six required keys") << compact(minimalRequest()) << true << "";
    // For each required key, both leaving it out and setting it to JSON null must fail and name
    // that key, so null does not count as absent here. addRow builds names such as "without id"
    // and "id null".
    for (const QString &key : {u"protocolVersion"_s,
                               u"id"_s,
                               u"invocationID"_s,
                               u"command"_s,
                               u"launchArguments"_s,
                               u"environment"_s}) {
        QTest::addRow("without %s", qPrintable(key)) << without(key) << false << key;
        QTest::addRow("%s null", qPrintable(key)) << with(key, QJsonValue::Null) << false << key;
    }
    // Both 3 and 4 decode, but the text "4" and the number 4.5 fail on protocolVersion, so the
    // version must be a whole JSON number.
    QTest::newRow("version 3 still decodes") << with(u"protocolVersion"_s, 3) << true << "";
    QTest::newRow("version as text")
            << with(u"protocolVersion"_s, u"4"_s) << false << "protocolVersion";
    QTest::newRow("version with a fraction")
            << with(u"protocolVersion"_s, 4.5) << false << "protocolVersion";
    // The decoder must accept lower-case UUID text but refuse the braced form and non-string
    // values.
    QTest::newRow("lower-case identifiers") << with(u"id"_s, requestID.toLower()) << true << "";
    QTest::newRow("id not a UUID") << with(u"id"_s, u"not-a-uuid"_s) << false << "id";
    QTest::newRow("id in braces") << with(u"id"_s, u"{"_s + requestID + u"}"_s) << false << "id";
    QTest::newRow("id as a number") << with(u"id"_s, 7) << false << "id";
    QTest::newRow("command in other capitals")
            << with(u"command"_s, u"Ping"_s) << false << "command";
    QTest::newRow("command with a space") << with(u"command"_s, u"ping "_s) << false << "command";
    QTest::newRow("command outside the vocabulary")
            << with(u"command"_s, u"reboot"_s) << false << "command";
    QTest::newRow("command as a number") << with(u"command"_s, 1) << false << "command";
    // For optional keys, unlike required ones, null means absent and decoding succeeds, while a
    // wrong type or an unknown word still fails naming the key.
    QTest::newRow("operation null is absent")
            << with(u"operation"_s, QJsonValue::Null) << true << "";
    QTest::newRow("operation build") << with(u"operation"_s, u"build"_s) << true << "";
    QTest::newRow("operation in other capitals")
            << with(u"operation"_s, u"BUILD"_s) << false << "operation";
    QTest::newRow("optional text null is absent")
            << with(u"scheme"_s, QJsonValue::Null) << true << "";
    QTest::newRow("optional text as a number") << with(u"scheme"_s, 3) << false << "scheme";
    QTest::newRow("optional Boolean as text")
            << with(u"confirmed"_s, u"true"_s) << false << "confirmed";
    QTest::newRow("optional Boolean as a number")
            << with(u"makeActive"_s, 1) << false << "makeActive";
    QTest::newRow("optional integer as text")
            << with(u"logOffset"_s, u"12"_s) << false << "logOffset";
    QTest::newRow("optional UUID not a UUID")
            << with(u"operationID"_s, u"12"_s) << false << "operationID";
    QTest::newRow("launch arguments not texts")
            << with(u"launchArguments"_s, QJsonArray{1, 2}) << false << "launchArguments";
    QTest::newRow("launch arguments as an object")
            << with(u"launchArguments"_s, QJsonObject()) << false << "launchArguments";
    QTest::newRow("environment value not a text")
            << with(u"environment"_s, QJsonObject{{u"A"_s, 1}}) << false << "environment";
    // An unknown key is skipped even when it holds nested values, so a message with extra keys
    // still decodes.
    QTest::newRow("unknown key ignored")
            << with(u"addedByALaterVersion"_s, QJsonObject{{u"x"_s, QJsonArray{}}}) << true << "";
    // These rows fail before any key is looked at, hence the empty failing key: the top level is
    // not an object, the text is not JSON, or the last byte is missing.
    QTest::newRow("top level an array") << QByteArray("[]") << false << "";
    QTest::newRow("top level a string") << QByteArray("\"ping\"") << false << "";
    QTest::newRow("not JSON") << QByteArray("hello") << false << "";
    QTest::newRow("truncated") << compact(minimalRequest()).chopped(1) << false << "";
}

void TestCommandRequest::decoding()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, decodes);
    QFETCH(QString, failingKey);
    // decode takes raw bytes and returns either a request or an error that carries the offending
    // key.
    const auto request = QuillstemCommandRequest::decode(message);
    QCOMPARE(request.has_value(), decodes);
    // error() is read only when decoding failed, since a successful result holds no error.
    if (!decodes)
        QCOMPARE(request.error().key, failingKey);
}

void TestCommandRequest::decodingReadsEveryField()
{
    // Every optional key gets a valid value of its type, so both the per-field reads and the exact
    // write-back below cover all fields.
    QJsonObject object = minimalRequest();
    object.insert(u"command"_s, u"createConfiguration"_s);
    object.insert(u"configurationReference"_s, u"Main"_s);
    object.insert(u"operation"_s, u"run"_s);
    object.insert(u"projectPath"_s, u"/Users/me/App.xcodeproj"_s);
    object.insert(u"xcodeReference"_s, u"Xcode 16.4"_s);
    object.insert(u"scheme"_s, u"App"_s);
    object.insert(u"destinationReference"_s, u"iPhone 16"_s);
    object.insert(u"configurationName"_s, u"New"_s);
    object.insert(u"buildConfiguration"_s, u"Release"_s);
    object.insert(u"simulatorName"_s, u"Sim"_s);
    object.insert(u"simulatorRuntimeReference"_s, u"iOS 18.5"_s);
    object.insert(u"simulatorDeviceTypeReference"_s, u"iPhone 16"_s);
    object.insert(u"simulatorSourceIdentifier"_s, u"ABC"_s);
    object.insert(u"inheritsSchemeLaunchSettings"_s, false);
    object.insert(u"launchArguments"_s, QJsonArray{u"-a"_s, u"b"_s});
    object.insert(u"environment"_s, QJsonObject{{u"TOKEN"_s, u"x/y"_s}});
    object.insert(u"allowProvisioningUpdates"_s, true);
    object.insert(u"makeActive"_s, true);
    object.insert(u"confirmed"_s, false);
    object.insert(u"logOffset"_s, 1024);
    // These UUID fields reuse the shared identifier texts; for toJson to return the object
    // unchanged, those texts must already be in the form the encoder writes.
    object.insert(u"logGeneration"_s, requestID);
    object.insert(u"operationID"_s, invocationID);
    object.insert(u"operationLimit"_s, 5);
    object.insert(u"activeStatusOnly"_s, true);
    object.insert(u"logOperationID"_s, requestID);
    object.insert(u"logTailLineCount"_s, 20);
    object.insert(u"logStage"_s, u"build"_s);
    object.insert(u"logErrorsOnly"_s, true);
    object.insert(u"logSummaryOnly"_s, false);

    // fromJson reads an already parsed object, so this test skips the byte parsing that decode
    // does.
    const auto request = QuillstemCommandRequest::fromJson(object);
    QVERIFY_EXPECTED(request);
    QCOMPARE(request->command, QuillstemCommandName::createConfiguration);
    QCOMPARE(request->operation, QuillstemRequestedOperation::run);
    QCOMPARE(request->launchArguments, QStringList({u"-a"_s, u"b"_s}));
    QCOMPARE(request->environment.value(u"TOKEN"_s), u"x/y"_s);
    QCOMPARE(request->logOffset, 1024);
    QCOMPARE(request->logTailLineCount, 20);
    QCOMPARE(request->operationID, QUuid::fromString(invocationID));
    QCOMPARE(request->logSummaryOnly, false);
    // Written back, every key returns as it came.
    QCOMPARE(request->toJson(), object);
    // Reading the written object again gives an equal request, so fromJson and toJson invert each
    // other for every field set here.
    QCOMPARE(QuillstemCommandRequest::fromJson(request->toJson()).value(), *request);
}

void TestCommandRequest::encodingLeavesAbsentFieldsOut()
{
    // QJsonObject keeps its keys sorted, so the expected list is alphabetical. Only the six
    // required keys appear, which means unset optional fields are left out rather than written as
    // null.
    const auto request = QuillstemCommandRequest::forCommand(QuillstemCommandName::status);
    const QJsonObject object = request.toJson();
    QCOMPARE(object.keys(),
             QStringList({u"command"_s,
                          u"environment"_s,
                          u"id"_s,
                          u"invocationID"_s,
                          u"launchArguments"_s,
                          u"protocolVersion"_s}));
    // The written version is 4, even though decoding also accepts 3.
    QCOMPARE(object.value(u"protocolVersion"_s).toInteger(), 4);
    QCOMPARE(object.value(u"command"_s).toString(), u"status"_s);
    QCOMPARE(object.value(u"launchArguments"_s).toArray(), QJsonArray());
    QCOMPARE(object.value(u"environment"_s).toObject(), QJsonObject());
    // Identifiers in upper case.
    const QString id = object.value(u"id"_s).toString();
    // 36 characters is the hyphenated form without braces, 32 hex digits plus 4 hyphens, and it
    // must be upper case.
    QCOMPARE(id, id.toUpper());
    QCOMPARE(id.size(), 36);
}

void TestCommandRequest::forCommandDrawsFreshIdentifiers()
{
    // One set collects both kinds of identifier, so over 50 requests no id or invocationID may
    // repeat, and no id may ever equal any invocationID.
    QSet<QUuid> seen;
    for (int i = 0; i < 50; ++i) {
        const auto request = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
        // A null QUuid would mean no identifier was drawn at all.
        QVERIFY(!request.id.isNull());
        QVERIFY(!seen.contains(request.id));
        seen.insert(request.id);
        QVERIFY(!seen.contains(request.invocationID));
        seen.insert(request.invocationID);
    }
}

void TestCommandRequest::decodingFailureIsOneSentence()
{
    // A missing required key produces the "is missing" wording, with the key in straight double
    // quotes.
    QJsonObject object = minimalRequest();
    object.remove(u"command"_s);
    const auto request = QuillstemCommandRequest::fromJson(object);
    QVERIFY(!request);
    QCOMPARE(
            QuillstemCommandRequest::decodingFailureMessage(request.error()),
            u"Quillstem could not read the message as a command request: the key \"command\" is missing."_s);
}

void TestCommandRequest::refusedWordsAreQuotedSafely_data()
{
    // Each row gives a refused command word and the exact quoted form the failure message must use
    // for it.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("other capitals") << "Ping" << u"\u201cPing\u201d"_s;
    QTest::newRow("line feed") << "ping\nok" << u"\u201cping\\u000aok\u201d"_s;
    QTest::newRow("very long") << QString(5000, QLatin1Char('a'))
                               << u"\u201c"_s + QString(40, QLatin1Char('a')) + u"\u2026\u201d"_s;
}

void TestCommandRequest::refusedWordsAreQuotedSafely()
{
    QFETCH(QString, command);
    QFETCH(QString, quoted);
    QJsonObject object = minimalRequest();
    object.insert(u"command"_s, command);
    const auto request = QuillstemCommandRequest::fromJson(object);
    QVERIFY(!request);
    const QString message = QuillstemCommandRequest::decodingFailureMessage(request.error());
    // A present but unknown value gets different wording from a missing key: it names the key,
    // then the quoted word, then says the word is not one of the allowed ones.
    QCOMPARE(
            message,
            u"Quillstem could not read the message as a command request: the value of \"command\" is not valid: "_s
                    + quoted + u" is not one of its words."_s);
}

QS_REGISTER_TEST(TestCommandRequest);
#include "tst_CommandRequest.moc"
