/*
 * Tests ProcessEngine directly. Each row of oneEndSaysHowTheChildEnded runs /bin/sh -c with a
 * body, or a program path that does not exist, and waits until engine.end() has a value. A Heard
 * recorder then checks that the handlers reported start, output and end in order, and the
 * ProcessEnd is compared with the expected one field by field. releasedChildRunsOnUnheard checks
 * that after release() and destruction of the engine the child keeps running and no end is
 * reported. Heard's handlers capture it by pointer, so it must outlive every engine given them.
 */
#include "Process/ProcessEngine.h"
#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/TestMain.h"

#include <QStringList>

#include <csignal>
#include <memory>

namespace {

// Builds a /bin/sh -c Command whose environment holds only PATH=/usr/bin:/bin.
Command shell(const QString &body)
{
    return Command{QUrl::fromLocalFile(QStringLiteral("/bin/sh")),
                   {QStringLiteral("-c"), body},
                   {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}},
                   std::nullopt};
}

// What an engine told its handlers: its start and end in order, and the text of each stream, all
// of which must come before the end.
struct Heard
{
    QStringList events;
    QString standardOutput;
    QString standardError;
    bool outputAfterTheEnd = false;
    int ends = 0;

    // The three lambdas are, in order, the start, output and end handlers, and all write into this
    // Heard.
    ProcessEngine::Handlers handlers()
    {
        return {[this] { events << QStringLiteral("started"); },
                [this](CommandOutputStream stream, const QByteArray &, const QString &text) {
                    // Latches: once any output arrives after an end has been counted, the flag
                    // stays true.
                    outputAfterTheEnd = outputAfterTheEnd || ends > 0;
                    (stream == CommandOutputStream::standardOutput ? standardOutput : standardError)
                            += text;
                },
                [this](const ProcessEnd &) {
                    events << QStringLiteral("ended");
                    ++ends;
                }};
    }
};

} // namespace

// The engine under both front ends: how a child's end is told, and a child let go.
class TestProcessEngine : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void oneEndSaysHowTheChildEnded_data();
    void oneEndSaysHowTheChildEnded();
    void releasedChildRunsOnUnheard();
};

void TestProcessEngine::oneEndSaysHowTheChildEnded_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("body");
    QTest::addColumn<ProcessEnd>("expected");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");

    const QString sh = QStringLiteral("/bin/sh");
    QTest::newRow("exited with a status after its output")
            << sh << "printf out; printf err >&2; exit 3" << ProcessEnd::exited(3) << "out"
            << "err";
    QTest::newRow("killed by a signal")
            << sh << "kill -TERM $$" << ProcessEnd::killedBySignal(SIGTERM) << ""
            << "";
    QTest::newRow("killed by SIGKILL")
            << sh << "kill -KILL $$" << ProcessEnd::killedBySignal(SIGKILL) << ""
            << "";
    // The body ends after the first byte of a two-byte sequence, so the collected text must end in
    // one U+FFFD.
    QTest::newRow("output ends inside a character")
            << sh << "printf 'a\\303'" << ProcessEnd::exited(0) << "a\uFFFD"
            << "";
    // The program path does not exist, so the body is never run, no "started" event is expected,
    // and the child does not count as started.
    QTest::newRow("never started") << "/nonexistent/xcodebuild"
                                   << "exit 0" << ProcessEnd::failedToStart({}) << ""
                                   << "";
}

void TestProcessEngine::oneEndSaysHowTheChildEnded()
{
    QFETCH(QString, program);
    QFETCH(QString, body);
    QFETCH(ProcessEnd, expected);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);

    Command command = shell(body);
    command.executableURL = QUrl::fromLocalFile(program);
    Heard heard;
    ProcessEngine engine(command, heard.handlers());
    engine.start();
    // Polls until the engine reports an end; the test fails if that never happens.
    QVERIFY(QuillstemTest::waitUntil([&] { return engine.end().has_value(); }));
    // Whatever else the event loop brings, there is one end, after all output.
    QCoreApplication::processEvents();
    QCOMPARE(heard.ends, 1);
    const QStringList events
            = expected.hasStarted() ? QStringList{"started", "ended"} : QStringList{"ended"};
    QCOMPARE(heard.events, events);
    QCOMPARE(heard.standardOutput, standardOutput);
    QCOMPARE(heard.standardError, standardError);
    QVERIFY(!heard.outputAfterTheEnd);
    QCOMPARE(engine.end()->kind(), expected.kind());
    QCOMPARE(engine.end()->terminationStatus(), expected.terminationStatus());
    QCOMPARE(engine.end()->exitStatus(), expected.exitStatus());
    QCOMPARE(engine.end()->signal(), expected.signal());
    // The expected failedToStart({}) carries no text, so the failure is compared only by
    // emptiness: empty exactly when the child started.
    QCOMPARE(engine.end()->failure().isEmpty(), expected.hasStarted());
    QVERIFY(!engine.isRunning());
}

void TestProcessEngine::releasedChildRunsOnUnheard()
{
    Heard heard;
    auto engine
            = std::make_unique<ProcessEngine>(shell("echo $$; exec sleep 30"), heard.handlers());
    engine->start();
    // Waits for the newline so the whole pid has arrived before it is parsed.
    QVERIFY(QuillstemTest::waitUntil([&] { return heard.standardOutput.endsWith('\n'); }));
    const pid_t child = heard.standardOutput.trimmed().toInt();
    QVERIFY(child > 0);
    engine->release();
    engine.reset();

    // Signal 0 only probes for the process; a result of 0 means the child outlived both release()
    // and the engine's destruction.
    QCOMPARE(::kill(child, 0), 0);
    ::kill(child, SIGKILL);
    QVERIFY(QuillstemTest::waitUntil([] { return ProcessGuard::liveChildren().isEmpty(); }));
    // A released engine must never call the end handler, even after its child dies.
    QCOMPARE(heard.ends, 0);
}

QS_REGISTER_TEST(TestProcessEngine);
#include "tst_ProcessEngine.moc"
