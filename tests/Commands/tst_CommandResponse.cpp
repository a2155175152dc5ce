/*
 * Tests how command responses are written and read. encode must produce exact bytes: keys sorted
 * at every level, every slash escaped, non-ASCII kept as UTF-8, and non-finite numbers refused
 * with the path to the bad field. encodedPieces is a callable that returns successive byte pieces,
 * ending with an empty one. The log text may be held in the response, read from a file by byte
 * offset, or taken as a stretch of a larger held text. Whichever form is used, whole and piecewise
 * output must match the plain-text encoding. The madeAhead maker, its bounded lead and its census
 * are checked, along with decoding and the key named on refusal.
 */
#include "Commands/QuillstemCommandPiecesAhead.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Models/JsonTextForms.h"
#include "WireText.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Both identifiers are fixed so the expected bytes can be written out literally; the encoder
// writes them in upper case.
QuillstemCommandRequest fixedRequest()
{
    QuillstemCommandRequest request
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    request.id = QUuid::fromString(u"6f9619ff-8b86-d011-b42d-00cf4fc964ff"_s);
    request.invocationID = QUuid::fromString(u"0e984725-c51c-4bf4-9960-e1c80e27aba0"_s);
    return request;
}

} // namespace

class TestCommandResponse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wireForm_data();
    void wireForm();
    void encoderSortsEscapesAndKeepsUtf8();
    void nonFiniteNumberStopsEncoding();
    void piecesAddUpToTheWholeEncoding_data();
    void piecesAddUpToTheWholeEncoding();
    void aTextLeftInItsFileEncodesAsItsDecodedBytes_data();
    void aTextLeftInItsFileEncodesAsItsDecodedBytes();
    void piecesMadeAheadStopWhenTheAnswerIsDropped();
    void aStretchOfTheLiveLogEncodesAsItsText_data();
    void aStretchOfTheLiveLogEncodesAsItsText();
    void decoding_data();
    void decoding();
    void roundTripOfEveryPayloadField();
};

void TestCommandResponse::wireForm_data()
{
    // Each row pairs a response with the exact bytes encode must produce; wireForm also decodes
    // those bytes back.
    QTest::addColumn<QuillstemCommandResponse>("response");
    QTest::addColumn<QByteArray>("expected");

    const auto request = fixedRequest();
    // The response names the request's id "requestID", so that key sorts last among the envelope
    // keys.
    const QByteArray ids = wire("'invocationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0'");
    const QByteArray requestID = wire("'requestID':'6F9619FF-8B86-D011-B42D-00CF4FC964FF'");

    // Top-level keys come out in ascending order (error, invocationID, message, ok,
    // protocolVersion, requestID), and an absent message is left out.
    QTest::newRow("success without message")
            << QuillstemCommandResponse::success(request)
            << ("{" + ids + wire(",'ok':true,'protocolVersion':4,") + requestID + "}");
    QTest::newRow("success with message")
            << QuillstemCommandResponse::success(request, u"Stop requested."_s)
            << ("{" + ids + wire(",'message':'Stop requested.','ok':true,'protocolVersion':4,")
                + requestID + "}");

    // A failure carries an error object whose suggestions list is always written, even empty,
    // while idempotentReplay appears only when it is set.
    QTest::newRow("invalid_request failure")
            << QuillstemCommandResponse::failure(
                       request.id,
                       request.invocationID,
                       {.code = u"invalid_request"_s, .message = u"Bad."_s})
            << (wire("{'error':{'code':'invalid_request','message':'Bad.','suggestions':[]},") + ids
                + wire(",'ok':false,'protocolVersion':4,") + requestID + "}");
    QTest::newRow("replayed failure")
            << QuillstemCommandResponse::failure(request.id,
                                                 request.invocationID,
                                                 {.code = u"simulator_failed"_s,
                                                  .message = u"No."_s,
                                                  .suggestions = {u"Try again."_s},
                                                  .idempotentReplay = true})
            << (wire("{'error':{'code':'simulator_failed','idempotentReplay':true,'message':'No.','"
                     "suggestions':['Try again.']},")
                + ids + wire(",'ok':false,'protocolVersion':4,") + requestID + "}");

    // bundleIdentifier is left unset and is therefore missing from the app object; the slashes in
    // appPath are written as \/.
    auto ping = QuillstemCommandResponse::success(request);
    ping.app = QuillstemCommandAppInfo{.name = u"Quillstem"_s,
                                       .version = u"1.0.0"_s,
                                       .build = u"100"_s,
                                       .processIdentifier = 4242,
                                       .appPath = u"/Applications/Quillstem.app"_s};
    QTest::newRow("ping without bundle identifier")
            << ping
            << (wire("{'app':{'appPath':'\\/Applications\\/"
                     "Quillstem.app','build':'100','name':'Quillstem','processIdentifier':4242,'"
                     "version':'1.0.0'},")
                + ids + wire(",'ok':true,'protocolVersion':4,") + requestID + "}");

    // An empty configurations list is written as [], unlike an unset list, which is left out;
    // operationID and the flag sit in their sorted places.
    auto started = QuillstemCommandResponse::success(request, u"Started."_s);
    started.operationID = QUuid::fromString(u"11111111-2222-3333-4444-555555555555"_s);
    started.trustConfirmationBypassed = true;
    started.configurations = QList<QuillstemCommandConfiguration>();
    QTest::newRow("identifier, flag and an empty list")
            << started
            << (wire("{'configurations':[],") + ids
                + wire(",'message':'Started.','ok':true,'operationID':'11111111-2222-3333-4444-"
                       "555555555555','protocolVersion':4,")
                + requestID + wire(",'trustConfirmationBypassed':true}"));
}

void TestCommandResponse::wireForm()
{
    QFETCH(QuillstemCommandResponse, response);
    QFETCH(QByteArray, expected);
    // encode returns either the bytes or an error, so an encoding failure is reported rather than
    // producing malformed JSON.
    const auto encoded = response.encode();
    QVERIFY_EXPECTED(encoded);
    QCOMPARE(*encoded, expected);
    // And a reader gets the same response back.
    const auto decoded = QuillstemCommandResponse::fromJson(Json::parseObject(*encoded).value());
    QVERIFY_EXPECTED(decoded);
    QCOMPARE(*decoded, response);
}

void TestCommandResponse::encoderSortsEscapesAndKeepsUtf8()
{
    // The message mixes non-ASCII characters with a slash, so one field shows both that UTF-8 is
    // kept and that the slash is escaped.
    auto response = QuillstemCommandResponse::success(fixedRequest(), u"Caf\u00e9 \u2014 a/b"_s);
    response.discovery = QuillstemCommandDiscovery{
            .xcodes = {{.name = u"Xcode 16.4"_s,
                        .appPath = u"/Applications/Xcode.app"_s,
                        .developerDirectory = u"/Applications/Xcode.app/Contents/Developer"_s,
                        .version = u"16.4"_s,
                        .buildVersion = u"16F6"_s,
                        .isCurrent = true}},
    };
    const auto encoded = response.encode();
    QVERIFY_EXPECTED(encoded);
    // The output is compact: it has no line feeds and no space before any colon.
    QVERIFY(!encoded->contains('\n'));
    QVERIFY(!encoded->contains(' ' + QByteArray(":")));
    // Every "/" is escaped, nested ones included.
    for (qsizetype at = encoded->indexOf('/'); at >= 0; at = encoded->indexOf('/', at + 1))
        QCOMPARE(encoded->at(at - 1), '\\');
    QVERIFY(encoded->contains(wire("'appPath':'\\/Applications\\/Xcode.app'")));
    QVERIFY(encoded->contains(wire("'message':'Caf") + u"\u00e9 \u2014 a\\/b"_s.toUtf8()));
    // Nested keys in ascending order.
    QVERIFY(encoded->contains(wire("{'appPath':'\\/Applications\\/"
                                   "Xcode.app','buildVersion':'16F6','developerDirectory':")));
    // At the top level, discovery must sort before invocationID, so ordering is checked outside
    // the nested object as well.
    const qsizetype discovery = encoded->indexOf("\"discovery\"");
    const qsizetype invocation = encoded->indexOf("\"invocationID\"");
    QVERIFY(discovery >= 0 && discovery < invocation);
}

void TestCommandResponse::nonFiniteNumberStopsEncoding()
{
    auto response = QuillstemCommandResponse::success(fixedRequest());
    // The first stage has no duration and the second has NaN. encode must refuse, and its keyPath
    // gives dotted field names with bracketed indexes, here pointing at index 1.
    QuillstemCommandOperationRecord record;
    record.state = u"failed"_s;
    record.stages = {{.stage = u"preparing"_s, .outcome = u"succeeded"_s},
                     {.stage = u"build"_s,
                      .outcome = u"failed"_s,
                      .duration = std::numeric_limits<double>::quiet_NaN()}};
    response.operationRecord = record;
    const auto encoded = response.encode();
    QVERIFY(!encoded);
    QCOMPARE(encoded.error().keyPath, u"operationRecord.stages[1].duration"_s);

    // Infinity is refused as well, and a finite 0.25 lets the same response encode, which shows
    // the value alone was the cause.
    response.operationRecord->stages[1].duration = std::numeric_limits<double>::infinity();
    QVERIFY(!response.encode());
    response.operationRecord->stages[1].duration = 0.25;
    QVERIFY_EXPECTED(response.encode());

    // Inside a list, the path names the element.
    record.stages[1].duration = -std::numeric_limits<double>::infinity();
    // The first element is a default record that encodes without error, so the failing path must
    // name index 1 of operations.
    response.operations = QList<QuillstemCommandOperationRecord>{{}, record};
    const auto listed = response.encode();
    QVERIFY(!listed);
    QCOMPARE(listed.error().keyPath, u"operations[1].stages[1].duration"_s);
}

void TestCommandResponse::piecesAddUpToTheWholeEncoding_data()
{
    // Each row gives a log text and the least number of pieces encodedPieces must split its
    // encoding into.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("leastPieces");
    // Rows are sized around 64 × 1024 characters, which the row names treat as one slice.
    const qsizetype slice = 64 * 1024;
    QTest::newRow("a short log, whole") << u"error: a/b \"x\"\n"_s << 1;
    // Three slices of slashes, each written as two bytes, plus a run of characters that must be
    // escaped, require at least five pieces.
    QTest::newRow("a long log with slashes and escapes")
            << QString(3 * slice, u'/') + u"\\\"\t\u0001\u007f\u00e9\u2014"_s << 5;
    // The surrogate pair begins at index slice - 1, so its two halves sit on either side of the
    // first slice boundary, and the joined pieces must still equal the whole encoding.
    QString pairAtTheCut(slice - 1, u'a');
    pairAtTheCut += u"\U0001F600"_s + QString(slice, u'b');
    QTest::newRow("a surrogate pair across a slice's end") << pairAtTheCut << 4;
    // Two lone high surrogates fall at the boundary and a lone low surrogate comes ten characters
    // later; however these are written, the pieces must match encode byte for byte.
    QString unpaired(slice - 1, u'a');
    unpaired += QChar(0xD83D);
    unpaired += QChar(0xD83D);
    unpaired += QString(10, u'c') + QChar(0xDE00);
    QTest::newRow("unpaired surrogates at a slice's end") << unpaired << 4;
    // Long enough to have its slices made on a thread of their own.
    QString madeAhead;
    // 60000 lines give a text the row name calls long enough for its slices to be made ahead on
    // another thread.
    for (int line = 0; line < 60000; ++line)
        madeAhead += u"error: a/b \"x\"\t\u0001\u00e9\u2014\U0001F600\n"_s;
    QTest::newRow("a log made ahead while it is sent") << madeAhead << 20;
}

void TestCommandResponse::piecesAddUpToTheWholeEncoding()
{
    QFETCH(QString, text);
    QFETCH(int, leastPieces);
    auto response = QuillstemCommandResponse::success(fixedRequest(), u"Read."_s);
    // Only the text affects the pieces; the other log fields just have to encode.
    response.log = QuillstemCommandLogChunk{.generation = QUuid::createUuid(),
                                            .nextOffset = 1,
                                            .text = text,
                                            .operationID = QUuid::createUuid()};
    const auto whole = response.encode();
    QVERIFY_EXPECTED(whole);
    const auto pieces = response.encodedPieces();
    QVERIFY_EXPECTED(pieces);
    QList<QByteArray> given;
    // Each call of the callable gives the next piece, and an empty QByteArray marks the end.
    for (QByteArray piece = (*pieces)(); !piece.isEmpty(); piece = (*pieces)())
        given.append(piece);
    // Joining the pieces with no separator must reproduce the single encode result exactly.
    QVERIFY(given.size() >= leastPieces);
    QCOMPARE(given.join(), *whole);
    // And nothing more once the last was given.
    QCOMPARE((*pieces)(), QByteArray());
}

namespace {

// A response whose text is kept elsewhere encodes as `whole`, at once and piece by piece.
void expectSentAsWhole(const QuillstemCommandResponse &streamed, const QByteArray &whole)
{
    const auto encoded = streamed.encode();
    QVERIFY_EXPECTED(encoded);
    QCOMPARE(*encoded, whole);
    const auto pieces = streamed.encodedPieces();
    QVERIFY_EXPECTED(pieces);
    QList<QByteArray> given;
    for (QByteArray piece = (*pieces)(); !piece.isEmpty(); piece = (*pieces)())
        given.append(piece);
    QCOMPARE(given.join(), whole);
    QCOMPARE((*pieces)(), QByteArray());
}

} // namespace

void TestCommandResponse::aTextLeftInItsFileEncodesAsItsDecodedBytes_data()
{
    // Each row gives the bytes written to a file and the byte offset at which the log text starts.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("offset");
    const auto times = [](const QByteArray &bytes, int count) {
        return bytes.repeated(count);
    };
    QTest::newRow("short") << QByteArray("error: a/b \"x\"\n") << qint64(0);
    // Lines mix escaped characters, control bytes and multi-byte UTF-8, repeated enough times to
    // cross many read boundaries.
    QTest::newRow("lines with slashes and escapes")
            << times("error: a/b \"x\"\t\x01\x7f \xc3\xa9\xe2\x80\x94\n", 20000) << qint64(0);
    QTest::newRow("characters of every length across the cuts")
            << times("\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80"
                     "a",
                     30000)
            << qint64(0);
    QTest::newRow("no ASCII at all") << times("\xe2\x80\x94", 100000) << qint64(0);
    QTest::newRow("byte order marks at the start and after cuts")
            << "\xef\xbb\xbf" + times("x\xef\xbb\xbf", 70000) << qint64(0);
    // The bytes end with an unfinished sequence, so the last read must decode the tail exactly as
    // QString::fromUtf8 does on the whole.
    QTest::newRow("invalid and unfinished sequences")
            << times("ab\xe2\x82\ncd\xf0\x9f\n\xe2\xff\xc0x\xed\xa0\x80", 20000) + "\xe2\x82"
            << qint64(0);
    // Offset 1 starts in the middle of a two-byte sequence, so the first byte read is a
    // continuation byte.
    QTest::newRow("from inside a character") << times("\xc3\xa9", 100000) << qint64(1);
    // Lines are 5 bytes long, and 70001 = 14000 × 5 + 1, so reading starts one byte into the
    // 14001st line.
    QTest::newRow("from the middle, on a line") << times("line\n", 40000) << qint64(70001);
    QTest::newRow("long enough to be made ahead while it is sent")
            << times("error: a/b \"x\"\t\x01\x7f \xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80\n", 60000)
            << qint64(3);
}

void TestCommandResponse::aTextLeftInItsFileEncodesAsItsDecodedBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, offset);
    // The file is written and closed inside the inner block, so all bytes are on disk before it is
    // reopened for reading.
    QTemporaryDir folder;
    const QString path = folder.filePath(u"operation.log"_s);
    {
        QFile written(path);
        QVERIFY(written.open(QIODevice::WriteOnly));
        QCOMPARE(written.write(bytes), bytes.size());
    }
    auto file = std::make_shared<QFile>(path);
    QVERIFY(file->open(QIODevice::ReadOnly));
    // The file text is given the open file, the start offset and the byte count from there to the
    // end of the file.
    const QuillstemCommandLogFileText fileText(file, offset, bytes.size() - offset);
    // The expected text decodes the same bytes in one go, and every other reading must equal it.
    const QString expected = QString::fromUtf8(bytes.sliced(offset));

    // Read in pieces of a few bytes, the text adds up to the whole decoded at once.
    QCOMPARE(fileText.text(), expected);
    QString joined;
    // next advances position itself. Steps of 5 bytes often land inside multi-byte characters, and
    // position must end exactly at size().
    qint64 position = 0;
    while (position < fileText.size())
        joined += fileText.next(position, 5);
    QCOMPARE(joined, expected);
    QCOMPARE(position, fileText.size());

    // The answer is byte for byte the one that holds the decoded text, whole and in pieces.
    auto held = QuillstemCommandResponse::success(fixedRequest(), u"Read."_s);
    // held keeps the decoded text in memory. streamed has the same offsets but reads its text from
    // the file, so only where the text comes from differs between the two.
    held.log = QuillstemCommandLogChunk{.generation = QUuid::createUuid(),
                                        .offset = offset,
                                        .nextOffset = bytes.size(),
                                        .text = expected,
                                        .operationID = QUuid::createUuid()};
    const auto whole = held.encode();
    QVERIFY_EXPECTED(whole);
    QuillstemCommandResponse streamed = held;
    streamed.log->text.clear();
    streamed.log->fileText = fileText;
    expectSentAsWhole(streamed, *whole);
}

void TestCommandResponse::aStretchOfTheLiveLogEncodesAsItsText_data()
{
    // size is how many characters the part takes from the held text, and addsLineFeed asks the
    // part to end with a line feed of its own.
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("addsLineFeed");
    QTest::newRow("short, whole") << qsizetype(100) << false;
    QTest::newRow("short, with a line feed of its own") << qsizetype(100) << true;
    QTest::newRow("in slices") << qsizetype(300'000) << false;
    QTest::newRow("made ahead, with a line feed of its own") << qsizetype(1'500'000) << true;
}

void TestCommandResponse::aStretchOfTheLiveLogEncodesAsItsText()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, addsLineFeed);
    QString held;
    // The held text exceeds size by at least 2000 characters, so a stretch starting at 1000 always
    // fits.
    while (held.size() < size + 2000)
        held += u"error: a/b \"x\"\t\u00e9\U0001F600 line\n"_s;
    // part.text() is the plain text the part stands for, so asText and asPart describe the same
    // log.
    const QuillstemCommandLogTextPart part{
            .held = held, .from = 1000, .size = size, .addsLineFeed = addsLineFeed};
    auto asText = QuillstemCommandResponse::success(fixedRequest(), u"Read."_s);
    asText.log = QuillstemCommandLogChunk{.generation = QUuid::createUuid(),
                                          .nextOffset = held.size(),
                                          .text = part.text(),
                                          .operationID = QUuid::createUuid()};
    QuillstemCommandResponse asPart = asText;
    asPart.log->text.clear();
    asPart.log->textPart = part;

    const auto whole = asText.encode();
    QVERIFY_EXPECTED(whole);
    expectSentAsWhole(asPart, *whole);
}

void TestCommandResponse::piecesMadeAheadStopWhenTheAnswerIsDropped()
{
    using QuillstemCommandPiecesAhead::Census;
    using QuillstemCommandPiecesAhead::census;
    // A reader that goes away half way: the maker must not go on making, nor hold what it reads.
    auto source = std::make_shared<int>(0);
    // The weak pointer shows when the maker's lambda, which owns source, has been destroyed, and
    // made points at the counter to show how far the maker got.
    const std::weak_ptr<int> held = source;
    const int *made = source.get();
    auto pieces = QuillstemCommandPiecesAhead::madeAhead(
            [source = std::move(source)]() -> std::optional<QByteArray> {
                // Each call yields the next count as text, so the counter equals the number of
                // pieces made.
                return QByteArray::number(++*source);
            });
    QCOMPARE(pieces().value_or("none"), QByteArray("1"));
    QCOMPARE(pieces().value_or("none"), QByteArray("2"));
    // Never more than a few ahead of what was taken, however long nothing is taken.
    QVERIFY(QuillstemTest::waitUntil([] { return census().makersWaitingForRoom == 1; }));
    // Once blocked, the maker has made the two taken pieces plus mostAhead more, and exactly
    // mostAhead pieces are held unread.
    QCOMPARE(*made, 2 + QuillstemCommandPiecesAhead::mostAhead);
    QCOMPARE(census().piecesHeld, QuillstemCommandPiecesAhead::mostAhead);
    // Dropped, the maker is stopped and waited for: its thread and what it held are gone at once.
    pieces = nullptr;
    // By the time the assignment returns, the lambda and its captured source are destroyed, and an
    // empty Census shows that no maker or held piece is left.
    QVERIFY(held.expired());
    QCOMPARE(census(), Census{});

    // The end is the end, however often it is asked for.
    int left = 3;
    // This maker gives 3, 2 and 1, then returns nullopt; every later call must keep returning
    // empty.
    auto ending = QuillstemCommandPiecesAhead::madeAhead([&left]() -> std::optional<QByteArray> {
        if (left == 0)
            return std::nullopt;
        return QByteArray::number(left--);
    });
    QCOMPARE(ending().value_or("none"), QByteArray("3"));
    QCOMPARE(ending().value_or("none"), QByteArray("2"));
    QCOMPARE(ending().value_or("none"), QByteArray("1"));
    QVERIFY(!ending());
    QVERIFY(!ending());
    ending = nullptr;
    // Releasing a maker that has already finished also leaves the census empty.
    QCOMPARE(census(), Census{});
}

void TestCommandResponse::decoding_data()
{
    // Each row gives response JSON and the key the error must name; an empty key means decoding
    // must succeed.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("failingKey");
    // head holds three of the four required keys, and each row appends ok plus whatever it tests.
    const QByteArray head
            = wire("{'protocolVersion':4,'requestID':'6F9619FF-8B86-D011-B42D-00CF4FC964FF','"
                   "invocationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0'");

    QTest::newRow("the four required keys") << head + wire(",'ok':true}") << "";
    QTest::newRow("without ok") << head + "}"
                                << "ok";
    QTest::newRow("key of a later version ignored")
            << head + wire(",'ok':true,'progressPercent':50}") << "";
    QTest::newRow("an event is accepted") << head + wire(",'ok':true,'event':'progress'}") << "";
    QTest::newRow("an unknown event is refused")
            << head + wire(",'ok':true,'event':'partial'}") << "event";
    // A null payload field counts as absent, as in requests.
    QTest::newRow("null payload is absent") << head + wire(",'ok':true,'status':null}") << "";
    // Although the written form always includes suggestions, reading also requires them: a missing
    // or null list fails as error.suggestions, a dotted path into the nested object.
    QTest::newRow("failure without suggestions")
            << head + wire(",'ok':false,'error':{'code':'invalid_request','message':'Bad.'}}")
            << "error.suggestions";
    QTest::newRow("failure with null suggestions")
            << head + wire(",'ok':false,'error':{'code':'x','message':'y','suggestions':null}}")
            << "error.suggestions";
    // 4294967296 is 2^32, one more than the largest 32-bit unsigned value, so it cannot fit
    // processIdentifier.
    QTest::newRow("process identifier beyond 32 bits") << head
                    + wire(",'ok':true,'app':{'name':'Q','version':'1','build':'1','"
                           "processIdentifier':4294967296}}")
                                                       << "app.processIdentifier";
    // Inside a list, the path gives the element index and the first key that failed, here the
    // operation missing from element 0.
    QTest::newRow("a bad element of a list")
            << head + wire(",'ok':true,'operations':[{'bad':true}]}") << "operations[0].operation";
}

void TestCommandResponse::decoding()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, failingKey);
    // The JSON must parse as an object first; only fromJson is being tested.
    const auto object = Json::parseObject(json);
    QVERIFY_EXPECTED(object);
    const auto response = QuillstemCommandResponse::fromJson(*object);
    QCOMPARE(response.has_value(), failingKey.isEmpty());
    if (!response)
        QCOMPARE(response.error().key, failingKey);
}

void TestCommandResponse::roundTripOfEveryPayloadField()
{
    // Every payload field is set, so the round trip covers each one.
    auto response = QuillstemCommandResponse::success(fixedRequest(), u"All."_s);
    response.event = QuillstemCommandEvent::completed;
    response.app = QuillstemCommandAppInfo{.name = u"Q"_s,
                                           .version = u"1"_s,
                                           .build = u"2"_s,
                                           .processIdentifier = -1,
                                           .bundleIdentifier = u"com.dovemill.Quillstem"_s};
    response.configurations = QList<QuillstemCommandConfiguration>{{.name = u"A"_s}};
    response.configuration
            = QuillstemCommandConfiguration{.name = u"B"_s, .environment = {{u"K"_s, u"V"_s}}};
    response.discovery
            = QuillstemCommandDiscovery{.schemes = {u"App"_s}, .selectedScheme = u"App"_s};
    response.simulatorCatalog
            = QuillstemCommandSimulatorCatalog{.devices = {{.udid = u"U"_s, .dataPathSize = 0}}};
    response.simulatorResult = QuillstemCommandSimulatorResult{
            .mutation = QuillstemCommandSimulatorMutation::clone, .sourceUDID = u"S"_s};
    response.status
            = QuillstemCommandStatus{.activity = u"idle"_s, .message = u"Quillstem is ready"_s};
    response.operationID = QUuid::createUuid();
    response.log = QuillstemCommandLogChunk{.generation = QUuid::createUuid(), .text = u"x"_s};
    response.operations = QList<QuillstemCommandOperationRecord>{
            {.operation = {.startedAt = Json::wholeSeconds(QDateTime::currentDateTimeUtc())},
             .state = u"running"_s}};
    response.operationRecord = response.operations->first();
    response.doctor = QuillstemCommandDoctor{.protocolVersion = 4, .socketPath = u"/tmp/q.sock"_s};
    response.diagnosis
            = QuillstemCommandDiagnosis{.operationID = QUuid::createUuid(), .summary = u"S"_s};
    // Setting the flag to false still writes it. The 20 keys are the 4 required envelope keys,
    // message and 15 payload fields including this one.
    response.trustConfirmationBypassed = false;

    const auto encoded = response.encode();
    QVERIFY_EXPECTED(encoded);
    const auto decoded = QuillstemCommandResponse::fromJson(Json::parseObject(*encoded).value());
    QVERIFY_EXPECTED(decoded);
    QCOMPARE(*decoded, response);
    // Every field of the envelope but "error", which a success never carries.
    QCOMPARE(Json::parseObject(*encoded)->keys().size(), 20);
}

QS_REGISTER_TEST(TestCommandResponse);
#include "tst_CommandResponse.moc"
