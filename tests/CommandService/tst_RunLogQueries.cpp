/*
 * Checks RunLogQueries in two ways. The pure text filters (stageText, failureText, tailText,
 * summary) run on fixed strings, and logChunk and logSummary run against a RunLogStore in a
 * temporary folder. Store tests begin an operation and append text, then either read it live or
 * flush and begin another operation so the first is read back by its operationID as a retained
 * log. Offsets and sizes are in UTF-8 bytes, and the generation in a request tells the reader
 * whether its offset still refers to the current live log.
 */
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/RunLogQueries.h"
#include "Services/RunLogStore.h"
#include "support/ConfigurationFixtures.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

// Registers ChunkRequest so whole requests can serve as a data column in
// retainedAndLiveReadsAgree_data.
Q_DECLARE_METATYPE(RunLogQueries::ChunkRequest)

using namespace RunLogQueries;

namespace {

// Two build sections around one launch section, with a header line before any stage marker and a
// blank line before each marker. It checks that a stage is gathered from every one of its sections
// and that the header belongs to no stage.
const QString stagedLog = QStringLiteral("header\n"
                                         "\n=== Quillstem stage: build ===\n"
                                         "compiling\n"
                                         "main.swift:3: error: nope\n"
                                         "\n=== Quillstem stage: launch ===\n"
                                         "launching\n"
                                         "Launch timed out\n"
                                         "\n=== Quillstem stage: build ===\n"
                                         "relinking\n");

// Runs the logChunk coroutine to its end with runTask and unwraps the result with value(), so
// tests compare chunks directly.
QuillstemCommandLogChunk read(RunLogStore &store, const ChunkRequest &request)
{
    return QuillstemTest::runTask(logChunk(&store, request)).value();
}

// Gives an empty optional when the store no longer has a log for the operation, as
// logSummaryOfAPrunedLog checks.
std::optional<QuillstemCommandLogSummary> summaryOf(RunLogStore &store, const QUuid &operation)
{
    return QuillstemTest::runTask(logSummary(&store, operation)).value();
}

// A request with no filters: only an offset and, optionally, the generation that offset was
// measured in.
ChunkRequest plainFrom(qint64 offset, std::optional<QUuid> generation = std::nullopt)
{
    ChunkRequest request;
    request.offset = offset;
    request.generation = generation;
    return request;
}

} // namespace

class TestRunLogQueries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stageText_data();
    void stageText();
    void failureText_data();
    void failureText();
    void tailText_data();
    void tailText();
    void summary_data();
    void summary();

    void plainReadsFollowTheLiveLog();
    void aNewRunStartsTheReaderOver();
    void aRetainedLogIsReadByItsOperation();
    void aRetainedLogIsSentFromItsFileEvenWhenPruned();
    void anOffsetInsideACharacter();
    void filtersAndSummaryReadTheWholeLog();
    void logSummaryOfAPrunedLog();
    void retainedAndLiveReadsAgree_data();
    void retainedAndLiveReadsAgree();
    void aStageEndingTheLogGetsItsLineFeedLiveAndRetained();
    void aRetainedLogIsCountedOnceAfterARestart();
    void aFilteredLogIsKeptUntilTheLogChanges();
};

void TestRunLogQueries::stageText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<RunnerOperationStage>("stage");
    QTest::addColumn<QString>("expected");
    // Both build sections are joined, and every line of the stage ends with a line feed. That
    // includes the blank line before the next marker and the empty piece after the final line
    // feed: compiling, the error line and a blank line, then relinking and a blank line.
    QTest::newRow("build, twice") << stagedLog << RunnerOperationStage::build
                                  << "compiling\nmain.swift:3: error: nope\n\nrelinking\n\n";
    QTest::newRow("launch") << stagedLog << RunnerOperationStage::launch
                            << "launching\nLaunch timed out\n\n";
    QTest::newRow("a stage without lines") << stagedLog << RunnerOperationStage::runtime << "";
    QTest::newRow("lines before the first header belong to none")
            << "a\nb" << RunnerOperationStage::preparing << "";
    // A marker with an unknown name closes the stage before it, so y is not part of build.
    QTest::newRow("an unknown header ends the stage")
            << "=== Quillstem stage: build ===\nx\n=== Quillstem stage: linking ===\ny"
            << RunnerOperationStage::build << "x\n";
    // CR LF endings come out as plain line feeds.
    QTest::newRow("CR LF line ends") << "=== Quillstem stage: launch ===\r\nup\r\nrunning\r\n"
                                     << RunnerOperationStage::launch << "up\nrunning\n\n";
}

void TestRunLogQueries::stageText()
{
    QFETCH(QString, text);
    QFETCH(RunnerOperationStage, stage);
    QFETCH(QString, expected);
    QCOMPARE(RunLogQueries::stageText(text, stage), expected);
}

void TestRunLogQueries::failureText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The kept lines carry error:, failed or timed out in any letter case, and each is ended by a
    // line feed. The dropped row shows that a warning, failed inside a longer word and error
    // without a colon do not match.
    QTest::newRow("kept in any case")
            << "a.swift:1: ERROR: x\nBuild Failed\nFAILED to launch\nLaunch Timed Out\nfailed"
            << "a.swift:1: ERROR: x\nBuild Failed\nFAILED to launch\nLaunch Timed Out\nfailed\n";
    QTest::newRow("dropped") << "warning: unused\nunfailed step\nerror without colon\n"
                             << "";
    QTest::newRow("CR LF") << "error: one\r\nok\r\n"
                           << "error: one\n";
}

void TestRunLogQueries::failureText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(RunLogQueries::failureText(text), expected);
}

void TestRunLogQueries::tailText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    // Lines are counted from the end, and a final line feed ends the last line rather than adding
    // an empty one. So "a\nb\nc\n" with 2 gives "b\nc\n" and keeps the feed. A count above the
    // number of lines returns all the text, even at the qint64 maximum, and zero or a negative
    // count returns nothing.
    QTest::newRow("2 of 3, final line feed") << "a\nb\nc\n" << qint64(2) << "b\nc\n";
    QTest::newRow("2 of 3, no final line feed") << "a\nb\nc" << qint64(2) << "b\nc";
    QTest::newRow("more than there are") << "a\nb" << qint64(5) << "a\nb";
    QTest::newRow("the largest count") << "a\nb\n"
                                       << std::numeric_limits<qint64>::max() << "a\nb\n";
    QTest::newRow("zero") << "a\nb" << qint64(0) << "";
    QTest::newRow("negative") << "a\nb" << qint64(-4) << "";
    // In "a\n\n\n" the last two lines are both empty, so the tail is two line feeds.
    QTest::newRow("empty lines count") << "a\n\n\n" << qint64(2) << "\n\n";
    QTest::newRow("CR LF joined by line feeds") << "a\r\nb\r\nc\r\n" << qint64(2) << "b\nc\n";
}

void TestRunLogQueries::tailText()
{
    QFETCH(QString, text);
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    QCOMPARE(RunLogQueries::tailText(text, count), expected);
}

void TestRunLogQueries::summary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QuillstemCommandLogSummary>("expected");
    QTest::newRow("empty") << "" << QuillstemCommandLogSummary{};
    // Unlike tailText, the summary counts the empty piece after a final line feed, so "a\nb\n"
    // gives 3 lines and 4 bytes. stagedLog gives 13 lines, one error and no warnings. Its stage
    // names appear once each in the order first seen, even though build appears twice.
    QTest::newRow("two lines and a final line feed") << "a\nb\n"
                                                     << QuillstemCommandLogSummary{3, 4, 0, 0, {}};
    QTest::newRow("staged") << stagedLog
                            << QuillstemCommandLogSummary{
                                       13,
                                       stagedLog.toUtf8().size(),
                                       1,
                                       0,
                                       {QStringLiteral("build"), QStringLiteral("launch")}};
    // Traced: 4 lines and 67 UTF-8 bytes (11 + 20 + 34 for the marker with CR LF + 2 for é), one
    // error and two warnings, with Warning matched in either case. A stage name that stageText
    // does not know is still listed.
    QTest::newRow("counts and any stage name") << QStringLiteral(
            "Warning: a\nwarning: b error: c\n=== Quillstem stage: linking ===\r\n\u00e9")
                                               << QuillstemCommandLogSummary{
                                                          4, 67, 1, 2, {QStringLiteral("linking")}};
}

void TestRunLogQueries::summary()
{
    QFETCH(QString, text);
    QFETCH(QuillstemCommandLogSummary, expected);
    QCOMPARE(RunLogQueries::summary(text), expected);
}

void TestRunLogQueries::plainReadsFollowTheLiveLog()
{
    QTemporaryDir folder;
    RunLogStore store(AppPaths(folder.path()));
    const QUuid operation = QUuid::createUuid();
    store.begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store.append(u"caf\u00e9 \U0001F600\n");

    const QuillstemCommandLogChunk whole = read(store, plainFrom(0));
    QCOMPARE(whole.text, store.text());
    QCOMPARE(whole.offset, 0);
    // "café 😀\n" takes 11 UTF-8 bytes (3 + 2 + 1 + 4 + 1), which nextOffset reports; the live log
    // is not yet complete.
    QCOMPARE(whole.nextOffset, store.text().toUtf8().size());
    QCOMPARE(whole.generation, operation);
    QCOMPARE(whole.operationID, operation);
    QVERIFY(!whole.isComplete);

    // Reading from nextOffset with the same generation returns no text and leaves the offset where
    // it was.
    const QuillstemCommandLogChunk nothingNew
            = read(store, plainFrom(whole.nextOffset, whole.generation));
    QCOMPARE(nothingNew.text, QString());
    QCOMPARE(nothingNew.offset, whole.nextOffset);
    QCOMPARE(nothingNew.nextOffset, whole.nextOffset);

    store.append(u"more\n");
    const QuillstemCommandLogChunk added
            = read(store, plainFrom(whole.nextOffset, whole.generation));
    QCOMPARE(added.text, QStringLiteral("more\n"));
    // Appending "more\n" moves the end by its 5 bytes.
    QCOMPARE(added.nextOffset, whole.nextOffset + 5);

    // Offsets outside the text are clamped.
    QCOMPARE(read(store, plainFrom(-5)).offset, 0);
    QCOMPARE(read(store, plainFrom(1 << 30)).offset, added.nextOffset);
    QCOMPARE(read(store, plainFrom(1 << 30)).text, QString());
}

void TestRunLogQueries::aNewRunStartsTheReaderOver()
{
    QTemporaryDir folder;
    RunLogStore store(AppPaths(folder.path()));
    const QUuid first = QUuid::createUuid();
    store.begin(first, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store.append(u"first run\n");
    // end is measured in the first run's log. Sending it with the first generation after a second
    // begin makes the reader start over at 0 and return the whole new log. That log is longer than
    // end, so keeping the stale offset would have skipped its start.
    const qint64 end = read(store, plainFrom(0)).nextOffset;
    store.flush();
    store.setComplete(true);

    const QUuid second = QUuid::createUuid();
    store.begin(second, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store.append(u"second run, a longer log than the first one was\n");
    const QuillstemCommandLogChunk chunk = read(store, plainFrom(end, first));
    QCOMPARE(chunk.offset, 0);
    QCOMPARE(chunk.generation, second);
    QCOMPARE(chunk.text, store.text());
}

void TestRunLogQueries::aRetainedLogIsReadByItsOperation()
{
    QTemporaryDir folder;
    RunLogStore store(AppPaths(folder.path()));
    const QUuid first = QUuid::createUuid();
    store.begin(first, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store.append(u"first run \u00e9\n");
    const QString firstText = store.text();
    store.flush();
    store.setComplete(true);
    // A new begin turns the first log into a retained one, reached only through operationID.
    store.begin(QUuid::createUuid(), ConfigurationFixtures::configuration(QStringLiteral("App")));

    ChunkRequest request = plainFrom(0);
    request.operationID = first;
    const QuillstemCommandLogChunk whole = read(store, request);
    QCOMPARE(whole.wholeText(), firstText);
    QCOMPARE(whole.generation, first);
    QCOMPARE(whole.operationID, first);
    QVERIFY(whole.isComplete);
    QCOMPARE(whole.nextOffset, firstText.toUtf8().size());

    // The last 3 bytes are é (2 bytes) and the line feed, so the rest is exactly "é\n".
    request.offset = whole.nextOffset - 3;
    request.generation = first;
    const QuillstemCommandLogChunk rest = read(store, request);
    QCOMPARE(rest.offset, whole.nextOffset - 3);
    QCOMPARE(rest.wholeText(), QStringLiteral("\u00e9\n"));
}

void TestRunLogQueries::aRetainedLogIsSentFromItsFileEvenWhenPruned()
{
    QTemporaryDir folder;
    RunLogStore store(AppPaths(folder.path()));
    const QUuid first = QUuid::createUuid();
    store.begin(first, ConfigurationFixtures::configuration(QStringLiteral("App")));
    // 100000 copies of "line\n", 500000 bytes; at this size the chunk carries a fileText instead
    // of text.
    store.append(QStringLiteral("line\n").repeated(100000));
    const QString firstText = store.text();
    store.flush();
    store.begin(QUuid::createUuid(), ConfigurationFixtures::configuration(QStringLiteral("App")));

    ChunkRequest request = plainFrom(0);
    request.operationID = first;
    const QuillstemCommandLogChunk whole = read(store, request);
    // Read as it is sent, not before.
    QVERIFY(whole.text.isEmpty());
    QVERIFY(whole.fileText);
    store.waitForFiles();
    // The file is deleted after the chunk was made, yet wholeText still returns the full log, so
    // the chunk's text outlives the file.
    QVERIFY(QFile::remove(store.operationLogFilePath(first)));
    QCOMPARE(whole.nextOffset, firstText.toUtf8().size());
    QCOMPARE(whole.wholeText(), firstText);
}

void TestRunLogQueries::anOffsetInsideACharacter()
{
    QTemporaryDir folder;
    RunLogStore store(AppPaths(folder.path()));
    // Appended with no operation begun. 😀 takes 4 bytes and offset 1 falls inside it, so each of
    // its three remaining bytes decodes to a replacement character before !. nextOffset is 4 + 1 =
    // 5.
    store.append(u"\U0001F600!");
    const QuillstemCommandLogChunk live = read(store, plainFrom(1));
    QCOMPARE(live.text, QString(3, QChar::ReplacementCharacter) + QLatin1Char('!'));
    QCOMPARE(live.nextOffset, 5);

    const QUuid operation = QUuid::createUuid();
    store.begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store.append(u"\u20ac");
    store.flush();
    const qint64 size = store.utf8ByteCount();
    store.begin(QUuid::createUuid(), ConfigurationFixtures::configuration(QStringLiteral("App")));
    // € takes 3 bytes; starting at size - 1 leaves only its last byte, which is read back from the
    // retained log as one replacement character.
    ChunkRequest retained = plainFrom(size - 1);
    retained.operationID = operation;
    QCOMPARE(read(store, retained).wholeText(), QString(1, QChar::ReplacementCharacter));
}

void TestRunLogQueries::filtersAndSummaryReadTheWholeLog()
{
    QTemporaryDir folder;
    RunLogStore store(AppPaths(folder.path()));
    store.append(stagedLog);
    const qint64 size = stagedLog.toUtf8().size();

    // With a stage filter the offset 40 is ignored: the whole log is read, so the chunk runs from
    // 0 to the full size.
    ChunkRequest stage = plainFrom(40);
    stage.stage = RunnerOperationStage::launch;
    const QuillstemCommandLogChunk launch = read(store, stage);
    QCOMPARE(launch.offset, 0);
    QCOMPARE(launch.nextOffset, size);
    QCOMPARE(launch.wholeText(), QStringLiteral("launching\nLaunch timed out\n\n"));

    // Stage, then failures, then the tail: each on what the one before left.
    ChunkRequest all = plainFrom(40);
    all.stage = RunnerOperationStage::build;
    all.errorsOnly = true;
    all.tailLineCount = 1;
    QCOMPARE(read(store, all).text, QStringLiteral("main.swift:3: error: nope\n"));

    // A summary-only read sends no text and starts at 0, while a plain read carries no summary.
    ChunkRequest summaryOnly = plainFrom(40);
    summaryOnly.summaryOnly = true;
    const QuillstemCommandLogChunk summarized = read(store, summaryOnly);
    QCOMPARE(summarized.text, QString());
    QCOMPARE(summarized.offset, 0);
    QCOMPARE(summarized.summary, RunLogQueries::summary(stagedLog));
    QVERIFY(!read(store, plainFrom(0)).summary);
}

void TestRunLogQueries::logSummaryOfAPrunedLog()
{
    QTemporaryDir folder;
    RunLogStore store(AppPaths(folder.path()));
    const QUuid operation = QUuid::createUuid();
    store.begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store.append(u"error: x\n");
    store.flush();
    // The summary is found for the live log and again once a new begin has retained it, but not at
    // all once the retained file is removed.
    QCOMPARE(summaryOf(store, operation)->errorCount, 1);
    store.begin(QUuid::createUuid(), ConfigurationFixtures::configuration(QStringLiteral("App")));
    QCOMPARE(summaryOf(store, operation)->errorCount, 1);
    store.waitForFiles();
    QVERIFY(QFile::remove(store.operationLogFilePath(operation)));
    QVERIFY(!summaryOf(store, operation));
}

void TestRunLogQueries::retainedAndLiveReadsAgree_data()
{
    QTest::addColumn<ChunkRequest>("request");
    ChunkRequest stage;
    stage.stage = RunnerOperationStage::build;
    QTest::newRow("stage") << stage;
    ChunkRequest launch;
    launch.stage = RunnerOperationStage::launch;
    QTest::newRow("a stage in one stretch") << launch;
    ChunkRequest runtime;
    runtime.stage = RunnerOperationStage::runtime;
    QTest::newRow("a stage without lines") << runtime;
    ChunkRequest failures;
    failures.errorsOnly = true;
    QTest::newRow("failures") << failures;
    ChunkRequest tail;
    tail.tailLineCount = 2;
    QTest::newRow("tail") << tail;
    ChunkRequest summaryOnly;
    summaryOnly.summaryOnly = true;
    QTest::newRow("summary") << summaryOnly;
    // Copies the build stage filter and adds every other option at once.
    ChunkRequest everything = stage;
    everything.errorsOnly = true;
    everything.tailLineCount = 1;
    everything.summaryOnly = true;
    QTest::newRow("stage, failures, tail and summary") << everything;
    QTest::newRow("plain from an offset") << plainFrom(12);
}

void TestRunLogQueries::retainedAndLiveReadsAgree()
{
    QFETCH(ChunkRequest, request);
    QTemporaryDir folder;
    RunLogStore store(AppPaths(folder.path()));
    const QUuid operation = QUuid::createUuid();
    store.begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store.append(stagedLog);
    // Marked complete before the live read, so the live and retained chunks both report a complete
    // log.
    store.setComplete(true);
    request.operationID = operation;
    request.generation = operation;
    // generation matches the live log, so the live read keeps its offset. After the flush and a
    // new begin, the same request is answered from the retained file and must encode to identical
    // JSON.
    const QuillstemCommandLogChunk live = read(store, request);
    store.flush();

    store.begin(QUuid::createUuid(), ConfigurationFixtures::configuration(QStringLiteral("App")));
    const QuillstemCommandLogChunk retained = read(store, request);
    QCOMPARE(retained.toJson(), live.toJson());
}

void TestRunLogQueries::aStageEndingTheLogGetsItsLineFeedLiveAndRetained()
{
    QTemporaryDir folder;
    RunLogStore store(AppPaths(folder.path()));
    const QUuid operation = QUuid::createUuid();
    store.begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    // Long enough to be sent in slices; the last line has no line feed of its own.
    QString log = QStringLiteral("header\n=== Quillstem stage: build ===\n");
    // 5000 lines, each with a two-byte é and quotes that JSON has to escape.
    for (int line = 0; line < 5000; ++line)
        log += QStringLiteral("compiling /src/file%1.swift \u00e9 \"x\"\n").arg(line);
    log += QStringLiteral("linked");
    store.append(log);
    store.setComplete(true);
    ChunkRequest stage;
    stage.stage = RunnerOperationStage::build;
    stage.operationID = operation;
    // stageText adds the line feed that linked lacks; the live and retained chunks must both match
    // that.
    const QString expected = RunLogQueries::stageText(log, RunnerOperationStage::build);
    QVERIFY(expected.endsWith(QStringLiteral("linked\n")));

    const QuillstemCommandLogChunk live = read(store, stage);
    store.flush();
    store.begin(QUuid::createUuid(), ConfigurationFixtures::configuration(QStringLiteral("App")));
    const QuillstemCommandLogChunk retained = read(store, stage);
    for (const QuillstemCommandLogChunk &chunk : {live, retained}) {
        QCOMPARE(chunk.wholeText(), expected);
        // As it is sent, in pieces, it is the answer that holds the text itself.
        auto sent = QuillstemCommandResponse::success(
                QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog));
        sent.log = chunk;
        // held is the same answer with the text set directly and the file and part sources
        // cleared, encoded in one go. The pieces of sent must join to exactly those bytes.
        QuillstemCommandResponse held = sent;
        held.log->text = expected;
        held.log->fileText.reset();
        held.log->textPart.reset();
        const auto whole = held.encode();
        QVERIFY(whole.has_value());
        const auto pieces = sent.encodedPieces();
        QVERIFY(pieces.has_value());
        QByteArray joined;
        // The piece generator is called until it returns an empty piece, which ends the stream.
        for (QByteArray piece = (*pieces)(); !piece.isEmpty(); piece = (*pieces)())
            joined += piece;
        QCOMPARE(joined, *whole);
    }
}

void TestRunLogQueries::aRetainedLogIsCountedOnceAfterARestart()
{
    QTemporaryDir folder;
    const QUuid operation = QUuid::createUuid();
    QuillstemCommandLogSummary expected;
    {
        // This store lives only inside the block, so the store made afterwards on the same folder
        // starts with nothing in memory.
        RunLogStore store(AppPaths(folder.path()));
        store.begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
        store.append(stagedLog);
        expected = *summaryOf(store, operation);
        store.setComplete(true);
        store.flush();
    }
    RunLogStore restarted(AppPaths(folder.path()));
    // No summary is known until one is asked for. Asking computes it from the retained text and
    // keeps it, equal to RunLogLines::summarize of that text.
    QVERIFY(!restarted.knownSummary(operation));
    QCOMPARE(summaryOf(restarted, operation), expected);
    QCOMPARE(restarted.knownSummary(operation),
             std::optional(RunLogLines::summarize(restarted.logText(operation).text)));
    ChunkRequest summaryOnly;
    summaryOnly.operationID = operation;
    summaryOnly.summaryOnly = true;
    // A summary-only read by operation returns the same summary.
    QCOMPARE(read(restarted, summaryOnly).summary, expected);
}

void TestRunLogQueries::aFilteredLogIsKeptUntilTheLogChanges()
{
    QTemporaryDir folder;
    RunLogStore store(AppPaths(folder.path()));
    const QUuid operation = QUuid::createUuid();
    store.begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store.append(stagedLog);
    ChunkRequest failures;
    failures.errorsOnly = true;
    const QString expected = QStringLiteral("main.swift:3: error: nope\nLaunch timed out\n");
    QCOMPARE(read(store, failures).text, expected);
    // A live filtered read is keyed by the generation, the byte count at that moment and the
    // filter. Under that key the errors-only text is found kept.
    const RunLogStore::FilteredKey live{store.generation(), store.utf8ByteCount(), {{}, true}};
    QCOMPARE(store.knownFilteredText(live), std::optional(expected));
    QCOMPARE(read(store, failures).text, expected);

    // The live log grew: read again, not the kept text.
    store.append(u"link failed\n");
    // "link failed" matches the failure filter and joins the result, since the changed byte count
    // no longer matches the kept entry.
    QCOMPARE(read(store, failures).text, expected + QStringLiteral("link failed\n"));

    // A retained log is kept by its operation, and forgotten with the logs.
    store.setComplete(true);
    store.flush();
    store.begin(QUuid::createUuid(), ConfigurationFixtures::configuration(QStringLiteral("App")));
    failures.operationID = operation;
    QCOMPARE(read(store, failures).text, expected + QStringLiteral("link failed\n"));
    // A retained log's key uses the operation and -1 in place of a byte count.
    const RunLogStore::FilteredKey retained{operation, -1, {{}, true}};
    QVERIFY(store.knownFilteredText(retained));
    store.setComplete(true);
    // clearLogs drops the kept text along with the logs themselves, so reading the operation again
    // gives no text.
    QVERIFY_EXPECTED(store.clearLogs());
    QVERIFY(!store.knownFilteredText(retained));
    QCOMPARE(read(store, failures).text, QString());
}

QS_REGISTER_TEST(TestRunLogQueries);
#include "tst_RunLogQueries.moc"
