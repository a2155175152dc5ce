/*
 * Checks the reply built for a message that is not a valid request. Each row gives the raw bytes,
 * the error code expected, and whether the request and invocation identifiers are echoed back. The
 * test slot checks the fixed parts of every reply: a failure at protocol 4, no message, and an
 * error that is not an idempotent replay. It then checks the identifiers, which are either echoed
 * or fresh, distinct and non-null. For invalid_request the caller's reason is passed through. For
 * unsupported_protocol the text names the version the message asked for and carries one
 * suggestion.
 */
#include "Commands/QuillstemCommandRequestMetadata.h"
#include "WireText.h"
#include "support/TestMain.h"

using namespace Qt::StringLiterals;

namespace {

// The UUID the rows' 'id' strings spell, so comparing against it tells whether the reply echoed
// the id.
const QUuid requestUuid = QUuid::fromString(u"6F9619FF-8B86-D011-B42D-00CF4FC964FF"_s);
// The lowercase spelling in the 'invocation only' row still parses to this value, and that row
// expects an echo.
const QUuid invocationUuid = QUuid::fromString(u"0E984725-C51C-4BF4-9960-E1C80E27ABA0"_s);

} // namespace

// What the server answers, by itself, to a message that is not a request.
class TestRequestMetadata : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureResponse_data();
    void failureResponse();
};

void TestRequestMetadata::failureResponse_data()
{
    // One column per expectation; the two bools say whether each identifier comes back as sent.
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("echoesID");
    QTest::addColumn<bool>("echoesInvocation");

    QTest::newRow("empty message") << QByteArray() << "invalid_request" << false << false;
    QTest::newRow("not an object") << wire("[4]") << "invalid_request" << false << false;
    QTest::newRow("invocation only")
            << wire("{'invocationID':'0e984725-c51c-4bf4-9960-e1c80e27aba0'}") << "invalid_request"
            << false << true;
    // A null version counts as no version, so the valid id is still echoed but the code is
    // invalid_request.
    QTest::newRow("null version is no version")
            << wire("{'protocolVersion':null,'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF'}")
            << "invalid_request" << true << false;
    // 4 is the one version supported, so a message naming it is rejected as not a request, not as
    // another protocol.
    QTest::newRow("version 4 names no other protocol")
            << wire("{'protocolVersion':4,'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF'}")
            << "invalid_request" << true << false;
    // A version alone is enough for unsupported_protocol; with no identifiers given, none is
    // echoed.
    QTest::newRow("version 3 alone")
            << wire("{'protocolVersion':3}") << "unsupported_protocol" << false << false;
    QTest::newRow("version 5 with both identifiers")
            << wire("{'protocolVersion':5,'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF',"
                    "'invocationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','command':'Ping'}")
            << "unsupported_protocol" << true << true;
    // A present key of the wrong type voids the whole record, the version with it.
    QTest::newRow("bad id voids the version")
            << wire("{'protocolVersion':7,'id':'not-a-uuid','invocationID':'0E984725-C51C-4BF4-"
                    "9960-E1C80E27ABA0'}")
            << "invalid_request" << false << false;
    // 3.5 is not an integer, so the record is void and the valid id is not echoed either.
    QTest::newRow("fractional version voids the identifiers")
            << wire("{'protocolVersion':3.5,'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF'}")
            << "invalid_request" << false << false;
    // Read as written, not through a double that rounds beyond 2^53.
    QTest::newRow("version 2^53 + 1") << wire("{'protocolVersion':9007199254740993}")
                                      << "unsupported_protocol" << false << false;
    // 2^63 - 1 still fits a qint64, so it is read as a version.
    QTest::newRow("largest 64-bit version") << wire("{'protocolVersion':9223372036854775807}")
                                            << "unsupported_protocol" << false << false;
    // 2^63 overflows a qint64, which voids the record and the id with it.
    QTest::newRow("version beyond 64 bits")
            << wire("{'protocolVersion':9223372036854775808,'id':'6F9619FF-8B86-D011-B42D-"
                    "00CF4FC964FF'}")
            << "invalid_request" << false << false;
    // The nested 'id' inside 'extra' must not be mistaken for the top-level one.
    QTest::newRow("unknown keys are ignored") << wire(
            "{'protocolVersion':9,'extra':{'id':1},'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF'}")
                                              << "unsupported_protocol" << true << false;
}

void TestRequestMetadata::failureResponse()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, code);
    QFETCH(bool, echoesID);
    QFETCH(bool, echoesInvocation);

    // The reason passed here is expected verbatim only for invalid_request.
    const auto response
            = QuillstemCommandRequestMetadata::failureResponse(message, u"The reason."_s);
    QVERIFY(!response.ok);
    // The reply always states the server's own protocol, whatever the message asked for.
    QCOMPARE(response.protocolVersion, 4);
    QVERIFY(!response.message);
    QVERIFY(response.error);
    QCOMPARE(response.error->code, code);
    QVERIFY(!response.error->idempotentReplay);
    QCOMPARE(response.requestID == requestUuid, echoesID);
    QCOMPARE(response.invocationID == invocationUuid, echoesInvocation);
    // Where nothing is echoed, fresh identifiers must still be filled in, and the two must differ.
    QVERIFY(!response.requestID.isNull() && !response.invocationID.isNull());
    QVERIFY(response.requestID != response.invocationID);
    if (code == u"invalid_request"_s) {
        QCOMPARE(response.error->message, u"The reason."_s);
        QVERIFY(response.error->suggestions.isEmpty());
    } else {
        // Only unsupported_protocol rows reach this branch, and each of them carries a version to
        // put in the sentence.
        const qint64 version = Json::parseObject(message)->value(u"protocolVersion"_s).toInteger();
        QCOMPARE(response.error->message,
                 u"Quillstem supports command protocol 4, not %1."_s.arg(version));
        QCOMPARE(response.error->suggestions.size(), 1);
    }
}

// Registers the class with the shared test runner.
QS_REGISTER_TEST(TestRequestMetadata);
#include "tst_RequestMetadata.moc"
