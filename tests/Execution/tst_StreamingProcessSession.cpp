/*
 * Runs the streaming process session against short shell scripts as children, on a fake clock
 * whose sleeps are recorded and, while its holdUntil predicate is set, do not pass until it
 * returns true. Most rows start a session through the start helper and then check what start
 * returned, which chunks the output handler saw, the termination from waitForExit, waiting for a
 * launch confirmation, and the stop paths. init gives each row a fresh clock, shell-command
 * factory and armed guard. cleanup resets the clock before asking the guard for a leak report, and
 * a non-empty report fails the row.
 */
#include "Execution/StreamingProcessSession.h"
#include "Platform/PendingSleeps.h"
#include "Platform/UnfinishedTasks.h"
#include "Process/ProcessEngine.h"
#include "ShellCommands.h"
#include "support/CoroutineTest.h"
#include "support/FakeClock.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QScopeGuard>

#include <signal.h>

using namespace std::chrono_literals;

namespace {

// One piece of output as the session handed it to the output handler, tagged with the stream it
// came from.
struct Chunk
{
    CommandOutputStream stream;
    QString text;
};

// Everything a session streamed, per stream.
struct Streamed
{
    QList<Chunk> chunks;
    // The lambda captures this, so the Streamed must outlive every call the session makes to it;
    // chunks are kept in the order of the calls.
    StreamingProcessSession::OutputHandler handler()
    {
        return [this](CommandOutputStream stream, const QString &text) {
            chunks.append({stream, text});
        };
    }
    // Concatenates, in arrival order, only the chunks of the given stream; a stream that produced
    // nothing gives an empty string.
    QString text(CommandOutputStream stream) const
    {
        QString all;
        for (const Chunk &chunk : chunks) {
            if (chunk.stream == stream)
                all += chunk.text;
        }
        return all;
    }
};

} // namespace

// The launch session with small shell children in place of the launch tools.
class TestStreamingProcessSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void earlyEnd_data();
    void earlyEnd();
    void unableToLaunch();
    void streamsChunksAndKeepsBothOutputs();
    void characterSplitBetweenChunks();
    void processIdentifierFromTheAnnouncement_data();
    void processIdentifierFromTheAnnouncement();
    void confirmationOnEitherStream_data();
    void confirmationOnEitherStream();
    void confirmationTimesOutAndLeavesTheChildRunning();
    void exitBeforeConfirmation_data();
    void exitBeforeConfirmation();
    void stopEscalatesToTerminate();
    void aQuitEndsTheStopsSecondOnceTheChildHasEnded();
    void forceStopTerminatesAtOnceWithoutWaiting();
    void everyWaiterGetsTheOneEnd();
    void cancelledDuringTheEarlyWindow();
    void endDoesNotWaitForAPipeAHelperHolds();
    void keepsABoundedTailButStreamsEverything();

private:
    // Starts through start(), holding its early window until the child is gone when asked to.
    std::optional<StreamingProcessSession::StartResult> start(const Command &command,
                                                              Streamed *streamed = nullptr,
                                                              bool holdUntilChildEnded = false);

    // Armed in init and asked for a leak report in cleanup.
    ProcessGuard m_guard;
    // Passed to every session started through the helper; rows read its recorded sleeps and set
    // holdUntil to pace them.
    FakeClock m_clock;
    std::unique_ptr<ShellCommands> m_shell;
};

// A fresh clock makes sleep counts and lists start empty in each row, so earlier rows cannot skew
// exact comparisons such as the 300 looks below.
void TestStreamingProcessSession::init()
{
    m_clock = FakeClock();
    m_shell = std::make_unique<ShellCommands>();
    QVERIFY(m_shell->isValid());
    m_guard.arm();
}

void TestStreamingProcessSession::cleanup()
{
    // First: the guard runs the event loop, and a late sleep must not call into the test's locals.
    m_clock = FakeClock();
    // A non-empty report fails the row, with the report as the message.
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

// The hold to FakeClock::hasNoChildProcesses is set only around start, so its early-window sleep
// passes once the child is gone; it is cleared afterwards so later waits in the row run unheld. An
// empty optional fails the callers' QVERIFY(started).
std::optional<StreamingProcessSession::StartResult> TestStreamingProcessSession::start(
        const Command &command, Streamed *streamed, bool holdUntilChildEnded)
{
    if (holdUntilChildEnded)
        m_clock.state().holdUntil = &FakeClock::hasNoChildProcesses;
    // A null handler is passed when the row streams nothing.
    auto result = QuillstemTest::runTask(StreamingProcessSession::start(
            command, streamed ? streamed->handler() : nullptr, m_clock.clock()));
    m_clock.state().holdUntil = nullptr;
    return result;
}

// Each row gives a script body and the status it exits with; the failing row writes to both
// streams so the error must carry both.
void TestStreamingProcessSession::earlyEnd_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("status 1 fails with everything printed")
            << "echo 'launch failed'; echo 'no such app' >&2; exit 1" << 1;
    QTest::newRow("status 0 gives an ended session") << "echo done" << 0;
}

// Because the child is held until it ends, start sees the end within its early window: a non-zero
// status comes back as a nonZeroExit error carrying the whole command result, while status 0
// returns a session already marked ended whose waitForExit still yields the full termination.
void TestStreamingProcessSession::earlyEnd()
{
    QFETCH(QString, body);
    QFETCH(int, status);
    const Command command = m_shell->script(body);
    const auto started = start(command, nullptr, true);
    QVERIFY(started);
    // Exactly one sleep is recorded, the 350 ms early window, whichever way the row ends.
    QCOMPARE(m_clock.sleeps(), QList<std::chrono::milliseconds>{350ms});
    if (status != 0) {
        QVERIFY(!*started);
        const auto *error = started->error().as<CommandRunnerError>();
        QVERIFY(error);
        QCOMPARE(error->kind, CommandRunnerError::Kind::nonZeroExit);
        QCOMPARE(error->result, (CommandResult{command, 1, "launch failed\n", "no such app\n"}));
        return;
    }
    QVERIFY_EXPECTED(*started);
    const auto session = **started;
    QVERIFY(session->hasEnded());
    QS_AWAIT(termination, session->waitForExit());
    QCOMPARE(termination, (ExecutionTermination{0, "done\n", ""}));
}

void TestStreamingProcessSession::unableToLaunch()
{
    // The script is valid, but the executable is pointed at a file that does not exist, so
    // launching itself fails.
    Command command = m_shell->script("exit 0");
    command.executableURL = QUrl::fromLocalFile(m_shell->path("missing-tool"));
    const auto started = start(command);
    QVERIFY(started);
    QVERIFY(!*started);
    const auto *error = started->error().as<CommandRunnerError>();
    QVERIFY(error);
    QCOMPARE(error->kind, CommandRunnerError::Kind::unableToLaunch);
    // The description names the tool by its file name rather than the full path it was given.
    QVERIFY(error->description().startsWith("Unable to launch missing-tool: "));
    // A failed launch returns before the early window, so the clock records no sleep at all.
    QVERIFY(m_clock.sleeps().isEmpty());
}

// The writes come 50 ms apart, so the handler sees at least three chunks; the termination keeps
// each stream separately, while currentOutput gives all of standard output before standard error
// rather than arrival order. With no announcement recorded, processIdentifier stays empty.
void TestStreamingProcessSession::streamsChunksAndKeepsBothOutputs()
{
    Streamed streamed;
    const auto started = start(
            m_shell->script("echo one; sleep 0.05; echo two >&2; sleep 0.05; echo three; exit 7"),
            &streamed);
    QVERIFY(started && *started);
    const auto session = **started;
    QS_AWAIT(termination, session->waitForExit());
    QCOMPARE(termination, (ExecutionTermination{7, "one\nthree\n", "two\n"}));
    QCOMPARE(streamed.text(CommandOutputStream::standardOutput), QStringLiteral("one\nthree\n"));
    QCOMPARE(streamed.text(CommandOutputStream::standardError), QStringLiteral("two\n"));
    QVERIFY(streamed.chunks.size() >= 3);
    QCOMPARE(session->currentOutput(), QStringLiteral("one\nthree\ntwo\n"));
    QVERIFY(!session->processIdentifier());
}

// The first write ends partway through a character that the second write, 0.1 s later, completes;
// the session has to keep the unfinished bytes between chunks so that both the termination and the
// streamed text read "café!". Standard error gets only the start of a character and then ends.
void TestStreamingProcessSession::characterSplitBetweenChunks()
{
    Streamed streamed;
    const auto started = start(
            m_shell->script("printf 'caf\\303'; sleep 0.1; printf '\\251!'; printf '\\342' >&2"),
            &streamed);
    QVERIFY(started && *started);
    QS_AWAIT(termination, (**started)->waitForExit());
    QCOMPARE(termination.standardOutput, QStringLiteral("café!"));
    QCOMPARE(streamed.text(CommandOutputStream::standardOutput), QStringLiteral("café!"));
    // A stream that ends inside a character ends with a replacement character.
    QCOMPARE(termination.standardError, QString(QChar::ReplacementCharacter));
    QCOMPARE(streamed.text(CommandOutputStream::standardError),
             QString(QChar::ReplacementCharacter));
}

// Rows show the rules of launchedProcessIdentifier: whitespace around the identifier and number is
// allowed, text after the digits is ignored, U+2028 and form feed separate lines like a newline, a
// matching line without digits or with a number too large for 32 bits is skipped and the search
// goes on, a longer identifier does not match, and case matters.
void TestStreamingProcessSession::processIdentifierFromTheAnnouncement_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<std::optional<qint32>>("expected");
    const auto none = std::optional<qint32>();
    QTest::newRow("simctl's line") << "com.example.App: 4242\n" << std::optional<qint32>(4242);
    QTest::newRow("more text after the digits") << "com.example.App: 4242 (launched)\n"
                                                << std::optional<qint32>(4242);
    QTest::newRow("tabs and a carriage return") << "\tcom.example.App:\t 17\r\n"
                                                << std::optional<qint32>(17);
    QTest::newRow("first matching line without digits is skipped")
            << "com.example.App: launching\u2028com.example.App: 99" << std::optional<qint32>(99);
    QTest::newRow("other bundle identifiers do not count")
            << "com.example.AppKit: 5\ncom.example.Other: 6\n"
            << none;
    QTest::newRow("too large for 32 bits, then a good line")
            << "com.example.App: 99999999999\fcom.example.App: 12" << std::optional<qint32>(12);
    QTest::newRow("nothing") << "" << none;
    QTest::newRow("case matters") << "COM.EXAMPLE.APP: 3\n" << none;
}

void TestStreamingProcessSession::processIdentifierFromTheAnnouncement()
{
    QFETCH(QString, output);
    QFETCH(std::optional<qint32>, expected);
    // Parses the text directly; no child is started.
    QCOMPARE(StreamingProcessSession::launchedProcessIdentifier(output, "com.example.App"),
             expected);
}

// The announcement counts on either stream; the last row exits right after printing, so the
// session may already have ended before the first look.
void TestStreamingProcessSession::confirmationOnEitherStream_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("standard output")
            << "echo 'com.example.App: 4242'; while :; do sleep 0.05; done";
    QTest::newRow("standard error")
            << "echo 'com.example.App: 4242' >&2; while :; do sleep 0.05; done";
    QTest::newRow("printed, then exited before the first look")
            << "echo 'com.example.App: 4242'; exit 0";
}

// Waiting first for the text to arrive, or the child to end, keeps the check from depending on
// when the output lands relative to the first look.
void TestStreamingProcessSession::confirmationOnEitherStream()
{
    QFETCH(QString, body);
    const auto started = start(m_shell->script(body));
    QVERIFY(started && *started);
    const auto session = **started;
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return session->currentOutput().contains("4242") || session->hasEnded(); }));
    QS_AWAIT(confirmed, session->waitForExpectedOutput("com.example.App:", 15s));
    QVERIFY_EXPECTED(confirmed);
    // The identifier is parsed from the session's current output; a second call, even for another
    // bundle identifier, leaves the first value in place.
    session->recordLaunchedProcessIdentifier("com.example.App");
    QCOMPARE(session->processIdentifier(), std::optional<qint32>(4242));
    // Set once.
    session->recordLaunchedProcessIdentifier("com.example.Other");
    QCOMPARE(session->processIdentifier(), std::optional<qint32>(4242));
    // Ends the looping child before cleanup asks the guard for leaks.
    QVERIFY(QuillstemTest::runTask(session->stop()));
}

void TestStreamingProcessSession::confirmationTimesOutAndLeavesTheChildRunning()
{
    // The child prints something, but never the expected text, and keeps running.
    const Command command = m_shell->script("echo 'starting'; while :; do sleep 0.05; done");
    const auto started = start(command);
    QVERIFY(started && *started);
    const auto session = **started;
    // 15 s of looks 50 ms apart is 15000 / 50 = 300 sleeps of 50 ms, which the count below checks.
    QS_AWAIT(confirmed, session->waitForExpectedOutput("com.example.App:", 15s));
    QVERIFY(!confirmed);
    QCOMPARE(confirmed.error(),
             (ExecutionError{StreamingProcessSessionError::timedOutWaitingForExpectedOutput(
                     command, "com.example.App:")}));
    QCOMPARE(confirmed.error().description(),
             QStringLiteral("Timed out waiting for sh to produce the expected launch confirmation "
                            "for com.example.App:."));
    // 0.35 s of start, then a look every 0.05 s for 15 s.
    QCOMPARE(m_clock.sleepsOf(50ms), 300);
    // A timed-out wait does not stop the child; the row stops it itself.
    QVERIFY(!session->hasEnded());
    QVERIFY(QuillstemTest::runTask(session->stop()));
}

// As the first row shows, the output and then the error follow the sentence on lines of their own
// with a blank line between, "  out  " appearing as "out  "; without output only the sentence is
// left.
void TestStreamingProcessSession::exitBeforeConfirmation_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("description");
    QTest::newRow("with output on both streams")
            << "echo '  out  '; echo 'err' >&2; sleep 0.5; exit 3"
            << "sh exited with status 3 before producing the expected launch confirmation for "
               "com.example.App:.\nout  \n\nerr";
    QTest::newRow("without output")
            << "sleep 0.5; exit 4"
            << "sh exited with status 4 before producing the expected launch confirmation for "
               "com.example.App:.";
}

// Every sleep in the wait is held until the session has ended, so the child's half second and its
// exit come before the wait can look again, and the wait must report exitedBeforeExpectedOutput
// rather than time out.
void TestStreamingProcessSession::exitBeforeConfirmation()
{
    QFETCH(QString, body);
    QFETCH(QString, description);
    const auto started = start(m_shell->script(body));
    QVERIFY(started && *started);
    const auto session = **started;
    m_clock.state().holdUntil = [&] {
        return session->hasEnded();
    };
    QS_AWAIT(confirmed, session->waitForExpectedOutput("com.example.App:", 15s));
    QVERIFY(!confirmed);
    const auto *error = confirmed.error().as<StreamingProcessSessionError>();
    QVERIFY(error);
    QCOMPARE(error->kind, StreamingProcessSessionError::Kind::exitedBeforeExpectedOutput);
    QCOMPARE(confirmed.error().description(), description);
}

// The trap for the interrupt only logs, so the child survives it and the stop has to escalate; the
// TERM trap logs and exits 143, which the termination shows.
void TestStreamingProcessSession::stopEscalatesToTerminate()
{
    // The child ignores the interrupt and notes every signal it gets.
    const QString log = m_shell->path("signals.log");
    const auto started = start(m_shell->script(
            QStringLiteral("trap 'echo INT >> %1' INT; trap 'echo TERM >> %1; exit 143' TERM; "
                           "echo ready; while :; do sleep 0.02; done")
                    .arg(log)));
    QVERIFY(started && *started);
    const auto session = **started;
    // Waiting for "ready" makes sure both traps are installed before any signal is sent.
    QVERIFY(QuillstemTest::waitUntil([&] { return session->currentOutput().contains("ready"); }));
    // The second of grace passes only once the interrupt has been noted.
    m_clock.state().holdUntil = [&] {
        return m_shell->read("signals.log").contains("INT");
    };
    QVERIFY(QuillstemTest::runTask(session->stop()));
    QVERIFY(session->hasEnded());
    QCOMPARE(m_shell->read("signals.log"), QStringLiteral("INT\nTERM\n"));
    // The grace before the termination is the last sleep the stop made, and it lasts one second.
    QCOMPARE(m_clock.sleeps().last(), std::chrono::milliseconds(1s));
    QS_AWAIT(termination, session->waitForExit());
    QCOMPARE(termination.terminationStatus, std::optional<qint32>(143));
}

// On the run's own clock, a stop whose child ends on the interrupt still has its second to the
// termination pending, a task that a quit waits for: the quit wakes it, and it ends at the next
// turns of the event loop, however slow the machine, instead of a second later.
void TestStreamingProcessSession::aQuitEndsTheStopsSecondOnceTheChildHasEnded()
{
    // The run's own sleeps, which a quit wakes; the interrupt's second lasts an hour here, so that
    // it is still pending when the row looks, however long a busy machine took to get there.
    ExecutionClock clock = ExecutionClock::system();
    // Only a sleep equal to the interrupt grace is stretched to an hour; every other sleep passes
    // with its own duration.
    clock.sleep = [](std::chrono::milliseconds duration) {
        return PendingSleeps::sleep(duration == ProcessEngine::interruptGrace
                                            ? std::chrono::milliseconds(std::chrono::hours(1))
                                            : duration);
    };
    // However the row ends, its hour does not sleep on into the rows after it.
    const auto wakeTheRest = qScopeGuard([] {
        // Wakes any sleep still pending, gives the woken tasks twenty turns of the event loop to
        // finish, then stops waking so later sleeps behave normally.
        PendingSleeps::wakeAll();
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        PendingSleeps::stopWaking();
    });
    const auto started = QuillstemTest::runTask(StreamingProcessSession::start(
            m_shell->script("trap 'exit 130' INT; echo ready; while :; do sleep 0.02; done"),
            nullptr,
            clock));
    QVERIFY(started && *started);
    const auto session = **started;
    QVERIFY(QuillstemTest::waitUntil([&] { return session->currentOutput().contains("ready"); }));
    // Counted before the stop, so the check below sees only the task the stop leaves behind.
    const int unfinishedBefore = UnfinishedTasks::count();
    // requestStop starts the stop without waiting for it; the child exits 130 on the interrupt, so
    // waitForExit returns while the stop still sits in its hour of grace.
    session->requestStop();
    QS_AWAIT(termination, session->waitForExit());
    QCOMPARE(termination.terminationStatus, std::optional<qint32>(130));
    // The child is gone, yet the stop is still one unfinished task, waiting on its grace sleep.
    QCOMPARE(UnfinishedTasks::count(), unfinishedBefore + 1);

    PendingSleeps::wakeAll();
    // Turns that wait for nothing: no time has to pass.
    for (int turn = 0; turn < 20 && UnfinishedTasks::count() > unfinishedBefore; ++turn)
        QCoreApplication::processEvents();
    PendingSleeps::stopWaking();
    QCOMPARE(UnfinishedTasks::count(), unfinishedBefore);
}

void TestStreamingProcessSession::forceStopTerminatesAtOnceWithoutWaiting()
{
    // An empty trap makes the child ignore the interrupt, so only the termination can end it.
    const auto started
            = start(m_shell->script("trap '' INT; echo ready; while :; do sleep 0.02; done"));
    QVERIFY(started && *started);
    const auto session = **started;
    QVERIFY(QuillstemTest::waitUntil([&] { return session->currentOutput().contains("ready"); }));
    const qsizetype sleepsBefore = m_clock.sleepCount();
    // forceStop sends the termination without the grace sleep and returns before the child has
    // ended, so no sleep is added and hasEnded is still false.
    QVERIFY(QuillstemTest::runTask(session->forceStop()));
    QVERIFY(!session->hasEnded());
    QCOMPARE(m_clock.sleepCount(), sleepsBefore);
    QS_AWAIT(termination, session->waitForExit());
    // A child killed by the signal reports the signal's number as its termination status.
    QCOMPARE(termination.terminationStatus, std::optional<qint32>(SIGTERM));
}

void TestStreamingProcessSession::everyWaiterGetsTheOneEnd()
{
    // The child stays alive about 0.2 s, long enough for all three waiters to be waiting before it
    // exits with 5.
    const auto started
            = start(m_shell->script("read line < /dev/null; sleep 0.2; echo bye; exit 5"));
    QVERIFY(started && *started);
    const auto session = **started;

    QList<ExecutionTermination> received;
    // Each waiter appends the termination it receives; the three tasks are kept in locals so they
    // stay alive until all three have appended.
    auto wait = [](SharedHandle<StreamingProcessSession> s,
                   QList<ExecutionTermination> *out) -> QCoro::Task<> {
        out->append(co_await s->waitForExit());
    };
    auto first = wait(session, &received);
    auto second = wait(session, &received);
    auto third = wait(session, &received);
    QVERIFY(QuillstemTest::waitUntil([&] { return received.size() == 3; }));
    const ExecutionTermination expected{5, "bye\n", ""};
    QCOMPARE(received, QList<ExecutionTermination>(3, expected));

    // A wait started after the end returns the same termination, and an extra event-loop turn
    // shows no earlier waiter was resumed a second time.
    QS_AWAIT(later, session->waitForExit());
    QCOMPARE(later, expected);
    QCoreApplication::processEvents();
    QCOMPARE(received.size(), 3);

    // Stop requests after the end touch nothing.
    const qsizetype sleeps = m_clock.sleepCount();
    session->requestStop();
    QVERIFY(QuillstemTest::runTask(session->stop()));
    QVERIFY(QuillstemTest::runTask(session->forceStop()));
    QCOMPARE(m_clock.sleepCount(), sleeps);
}

void TestStreamingProcessSession::cancelledDuringTheEarlyWindow()
{
    // The stop comes during the early window, once the child listens for the interrupt.
    std::stop_source stop;
    // The second of grace before the termination passes once the interrupt has been noted.
    m_clock.state().holdUntil = [&] {
        // While only the early window's sleep has been recorded, it passes once the child has
        // created its ready file, which comes after its trap is set, and it asks for the stop at
        // that moment; later sleeps, the grace second, pass only once the interrupt is logged.
        if (m_clock.sleepCount() > 1)
            return m_shell->read("signals.log").contains("INT");
        if (!QFile::exists(m_shell->path("ready")))
            return false;
        stop.request_stop();
        return true;
    };
    const QString log = m_shell->path("signals.log");
    auto task = StreamingProcessSession::start(
            m_shell->script(QStringLiteral("trap 'echo INT >> %1; exit 130' INT; touch %2; while "
                                           ":; do sleep 0.02; done")
                                    .arg(log, m_shell->path("ready"))),
            nullptr,
            m_clock.clock(),
            stop.get_token());
    // A stop requested during the early window makes start fail with a cancellation, and the log
    // shows the child got exactly one interrupt, on which it exited 130.
    QS_AWAIT(started, std::move(task));
    QVERIFY(!started);
    QVERIFY(started.error().isCancellation());
    QCOMPARE(m_shell->read("signals.log"), QStringLiteral("INT\n"));
}

void TestStreamingProcessSession::endDoesNotWaitForAPipeAHelperHolds()
{
    // A helper left behind keeps both pipes open long after the launch tool has gone.
    const auto started = start(
            m_shell->script(
                    QStringLiteral("sleep 30 & echo $! > %1; echo 'com.example.App: 1'; exit 0")
                            .arg(m_shell->path("helper.pid"))),
            nullptr,
            true);
    QVERIFY(started && *started);
    const auto session = **started;
    // The session counts as ended when the launch tool exits, without waiting for the helper to
    // close the pipes, and the output written before the exit is all there.
    QVERIFY(session->hasEnded());
    QS_AWAIT(termination, session->waitForExit());
    QCOMPARE(termination.terminationStatus, std::optional<qint32>(0));
    QCOMPARE(termination.standardOutput, QStringLiteral("com.example.App: 1\n"));
    ::kill(m_shell->read("helper.pid").trimmed().toInt(), SIGKILL);
}

void TestStreamingProcessSession::keepsABoundedTailButStreamsEverything()
{
    qint64 streamedBytes = 0;
    // Counts only standard output, in UTF-8 bytes, as the handler receives it.
    const auto onOutput = [&](CommandOutputStream stream, const QString &text) {
        if (stream == CommandOutputStream::standardOutput)
            streamedBytes += text.toUtf8().size();
    };
    auto task = StreamingProcessSession::start(
            m_shell->script("echo 'com.example.App: 77'; head -c 3000000 /dev/zero | tr '\\0' 'x'; "
                            "echo; echo last"),
            onOutput,
            m_clock.clock());
    QS_AWAIT(started, std::move(task));
    QVERIFY(started);
    const auto session = *started;
    QS_AWAIT(termination, session->waitForExit());
    // "com.example.App: 77\n" is 20 bytes, then three million x's, the newline from echo and
    // "last\n", 5 bytes; every byte reaches the handler.
    QCOMPARE(streamedBytes, qint64(20 + 3000000 + 1 + 5));
    // The three-megabyte line is in neither the head nor the tail as a whole line.
    QCOMPARE(termination.standardOutput, QStringLiteral("com.example.App: 77\n\u2026\nlast\n"));
    // The announcement survives in the kept head, so the identifier can still be read after the
    // long output.
    session->recordLaunchedProcessIdentifier("com.example.App");
    QCOMPARE(session->processIdentifier(), std::optional<qint32>(77));
}

// Registers the class with the shared test main so its slots run as one test case.
QS_REGISTER_TEST(TestStreamingProcessSession);
#include "tst_StreamingProcessSession.moc"
