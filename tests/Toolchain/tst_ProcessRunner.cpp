/*
 * Tests ProcessRunner::run, usually with small /bin/sh scripts written into one temporary folder
 * by script(). Each test awaits run's coroutine through QS_AWAIT. It then checks the result or the
 * CommandRunnerError, together with what the output callback and the launch callback saw. run
 * takes, in order, the command, an output callback, a launch callback and a stop token, and later
 * arguments may be left out. init arms a ProcessGuard and cleanup fails the test if verify()
 * reports a leftover child, so every test must see its children end.
 */
#include "Process/ProcessRunner.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

using namespace std::chrono_literals;

// The runner itself, with small shell scripts as children where a test needs exact bytes or
// exact timing of writes. Cancellation against the stand-in toolchain is in
// tst_ProcessCancellation.
class TestProcessRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void resultOfAFinishedChild_data();
    void resultOfAFinishedChild();
    void environmentIsExactlyTheCommands();
    void workingFolder();
    void unableToLaunch_data();
    void unableToLaunch();
    void childWithoutOutputNeverCallsOnOutput();
    void characterSplitBetweenReads();
    void illFormedBytesBecomeReplacementCharacters();
    void streamedOutputKeepsAHeadAndATail();
    void collectedOutputPastTheCapFails();
    void cancelBeforeRunStartsNothing();
    void stopAfterTheRunEndedReachesNothing();

private:
    // Writes body into a new script file and returns a Command that runs it under /bin/sh with
    // PATH limited to /usr/bin:/bin; arguments follow the script path, so the script sees them as
    // $1, $2 and so on.
    Command script(const QString &body, const QStringList &arguments = {});

    // Armed in init and verified in cleanup around every test function.
    ProcessGuard m_guard;
    // Created once with the test object, so files such as plain.txt and the gate persist across
    // rows and tests.
    QTemporaryDir m_folder;
    int m_scripts = 0;
};

Command TestProcessRunner::script(const QString &body, const QStringList &arguments)
{
    // The counter gives each script its own file name, because the folder is shared by the whole
    // test object.
    const QString path = m_folder.filePath(QStringLiteral("script%1.sh").arg(++m_scripts));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(body.toUtf8());
    file.close();
    QMap<QString, QString> environment{{"PATH", "/usr/bin:/bin"}};
    return Command{QUrl::fromLocalFile("/bin/sh"),
                   QStringList{path} + arguments,
                   environment,
                   std::nullopt};
}

void TestProcessRunner::init()
{
    QVERIFY(m_folder.isValid());
    m_guard.arm();
}

void TestProcessRunner::cleanup()
{
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestProcessRunner::resultOfAFinishedChild_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");

    QTest::newRow("exit 0, both streams") << "echo out; echo err >&2" << 0 << "out\n"
                                          << "err\n";
    QTest::newRow("exit 1, no output") << "exit 1" << 1 << ""
                                       << "";
    QTest::newRow("exit 65 with a message")
            << "echo 'xcodebuild: error: nope' >&2; exit 65" << 65 << ""
            << "xcodebuild: error: nope\n";
    // A child killed by SIGTERM reports 15, the signal's number, as its termination status.
    QTest::newRow("ended by a signal reports the signal") << "kill -TERM $$" << 15 << ""
                                                          << "";
    // Each argument is printed in brackets: the space, the empty string, $HOME and * must all
    // arrive unexpanded and unsplit.
    QTest::newRow("arguments are passed as written")
            << "for a in \"$@\"; do printf '[%s]' \"$a\"; done" << 0 << "[two words][][$HOME][*]"
            << "";
}

void TestProcessRunner::resultOfAFinishedChild()
{
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);

    // Every row gets the same four arguments; only the last row's body prints them.
    const Command command = script(body, {"two words", "", "$HOME", "*"});
    ProcessRunner runner;
    int launches = 0;
    QString streamedOutput;
    QS_AWAIT(result,
             runner.run(
                     command,
                     [&](CommandOutputStream stream, const QString &text) {
                         if (stream == CommandOutputStream::standardOutput)
                             streamedOutput += text;
                     },
                     [&] { ++launches; }));
    QVERIFY_EXPECTED(result);
    QCOMPARE(result->command, command);
    QCOMPARE(result->terminationStatus, status);
    QCOMPARE(result->standardOutput, standardOutput);
    QCOMPARE(result->standardError, standardError);
    // Streamed standard-output chunks joined together must equal the collected standard output.
    QCOMPARE(streamedOutput, standardOutput);
    QCOMPARE(launches, 1);
}

void TestProcessRunner::environmentIsExactlyTheCommands()
{
    // An empty name and a name containing "=" are expected to be dropped, leaving only ONLY_THIS
    // in the child.
    QMap<QString, QString> environment{
            {"ONLY_THIS", "value with spaces"}, {"", "dropped"}, {"A=B", "dropped"}};
    // Set in the test's own environment to show that the child inherits nothing beyond the
    // command's map.
    qputenv("QUILLSTEM_NOT_INHERITED", "1");
    const Command command{QUrl::fromLocalFile("/usr/bin/env"), {}, environment, std::nullopt};
    ProcessRunner runner;
    QS_AWAIT(result, runner.run(command));
    // Unset before any check, so a failing check cannot leave the variable set for later tests.
    qunsetenv("QUILLSTEM_NOT_INHERITED");
    QVERIFY_EXPECTED(result);
    QCOMPARE(result->standardOutput, QStringLiteral("ONLY_THIS=value with spaces\n"));
}

void TestProcessRunner::workingFolder()
{
    Command command = script("pwd");
    command.currentDirectoryURL = QUrl::fromLocalFile(m_folder.path());
    ProcessRunner runner;
    QS_AWAIT(result, runner.run(command));
    QVERIFY_EXPECTED(result);
    QCOMPARE(result->standardOutput.trimmed(), m_folder.path());
}

void TestProcessRunner::unableToLaunch_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("expectedStart");

    // Each description begins with "Unable to launch " and the executable's file name; the last
    // row uses a working program with a nonexistent working folder.
    QTest::newRow("missing program") << m_folder.filePath("missing/xcodebuild") << ""
                                     << "Unable to launch xcodebuild: ";
    QTest::newRow("not executable") << m_folder.filePath("plain.txt") << ""
                                    << "Unable to launch plain.txt: ";
    QTest::newRow("missing working folder")
            << "/bin/sh" << m_folder.filePath("gone") << "Unable to launch sh: ";
}

void TestProcessRunner::unableToLaunch()
{
    QFETCH(QString, executable);
    QFETCH(QString, workingFolder);
    QFETCH(QString, expectedStart);

    // An ordinary empty file for the "not executable" row, recreated for every row.
    QFile plain(m_folder.filePath("plain.txt"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    Command command{QUrl::fromLocalFile(executable), {"-c", "true"}, {}, std::nullopt};
    if (!workingFolder.isEmpty())
        command.currentDirectoryURL = QUrl::fromLocalFile(workingFolder);
    ProcessRunner runner;
    int launches = 0;
    int chunks = 0;
    QS_AWAIT(result,
             runner.run(
                     command,
                     [&](CommandOutputStream, const QString &) { ++chunks; },
                     [&] { ++launches; }));
    QVERIFY(!result);
    QCOMPARE(result.error().kind, CommandRunnerError::Kind::unableToLaunch);
    QCOMPARE(result.error().command, command);
    QVERIFY2(result.error().description().startsWith(expectedStart),
             qPrintable(result.error().description()));
    // The description must carry a reason after the prefix, not the prefix alone.
    QVERIFY(result.error().description().size() > expectedStart.size());
    // A failed launch must call neither the launch callback nor the output callback.
    QCOMPARE(launches, 0);
    QCOMPARE(chunks, 0);
}

void TestProcessRunner::childWithoutOutputNeverCallsOnOutput()
{
    ProcessRunner runner;
    int chunks = 0;
    QS_AWAIT(result,
             runner.run(script("true"), [&](CommandOutputStream, const QString &) { ++chunks; }));
    QVERIFY_EXPECTED(result);
    QVERIFY(result->standardOutput.isEmpty());
    QVERIFY(result->standardError.isEmpty());
    QCOMPARE(chunks, 0);
}

void TestProcessRunner::characterSplitBetweenReads()
{
    // The child writes "a" and the first byte of "é", and writes the second byte only once the
    // test has seen the first read: the two bytes arrive in two reads for certain.
    const QString gate = m_folder.filePath("gate");
    const Command command = script(
            "printf 'a\\303'; while [ ! -e \"$1\" ]; do sleep 0.01; done; printf '\\251b'", {gate});
    ProcessRunner runner;
    QStringList chunks;
    auto task = runner.run(command, [&](CommandOutputStream stream, const QString &text) {
        QCOMPARE(stream, CommandOutputStream::standardOutput);
        chunks << text;
        // Creates the gate only on the first chunk; opening for writing creates the file.
        if (chunks.size() == 1) {
            QFile file(gate);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    });
    QS_AWAIT(result, std::move(task));
    QVERIFY_EXPECTED(result);
    // The decoder holds back the lone first byte of "é", so the first chunk is only "a" and the
    // second is "éb".
    QCOMPARE(chunks, QStringList({"a", QStringLiteral("éb")}));
    QCOMPARE(result->standardOutput, QStringLiteral("aéb"));
}

void TestProcessRunner::illFormedBytesBecomeReplacementCharacters()
{
    ProcessRunner runner;
    QString streamed;
    QS_AWAIT(result,
             runner.run(script("printf 'x\\377y\\303'"),
                        [&](CommandOutputStream, const QString &text) { streamed += text; }));
    QVERIFY_EXPECTED(result);
    const QString expected = QStringLiteral("x\uFFFDy\uFFFD");
    QCOMPARE(result->standardOutput, expected);
    QCOMPARE(streamed, expected);
}

void TestProcessRunner::streamedOutputKeepsAHeadAndATail()
{
    // 3000 lines of 10 bytes; the result keeps the first 205 bytes and the newest 1005, each in
    // whole lines, with one line "…" for what was left out.
    ProcessRunner runner({}, ProcessOutputLimits{1005, 64, 205});
    qint64 streamedBytes = 0;
    QS_AWAIT(result,
             runner.run(script("i=0; while [ $i -lt 3000 ]; do printf 'line %04d\\n' $i; "
                               "i=$((i+1)); done"),
                        [&](CommandOutputStream, const QString &text) {
                            // Output is ASCII, so QString length equals the byte count: 3000 lines
                            // of 10 bytes give 30000, all streamed even though the result is
                            // trimmed.
                            streamedBytes += text.size();
                        }));
    QVERIFY_EXPECTED(result);
    QCOMPARE(streamedBytes, 30000);
    QString kept;
    for (int line = 0; line < 20; ++line)
        kept += QStringLiteral("line %1\n").arg(line, 4, 10, QLatin1Char('0'));
    kept += QStringLiteral("\u2026\n");
    for (int line = 2900; line < 3000; ++line)
        kept += QStringLiteral("line %1\n").arg(line);
    QCOMPARE(result->standardOutput, kept);
}

void TestProcessRunner::collectedOutputPastTheCapFails()
{
    // The description names 5000 bytes as the limit. The script never ends by itself, so the
    // runner must fail the run and leave no child behind for cleanup's guard.
    ProcessRunner runner({}, ProcessOutputLimits{64, 5000});
    QS_AWAIT(result, runner.run(script("while :; do echo 'more output than anyone parses'; done")));
    QVERIFY(!result);
    QCOMPARE(result.error().kind, CommandRunnerError::Kind::outputTooLarge);
    QVERIFY2(result.error().description().startsWith("sh wrote more than 5000 bytes"),
             qPrintable(result.error().description()));
}

void TestProcessRunner::cancelBeforeRunStartsNothing()
{
    std::stop_source source;
    // The stop is requested before run is called. run must report a cancellation without
    // launching, and the missing marker file proves that the script never ran.
    source.request_stop();
    ProcessRunner runner;
    int launches = 0;
    const QString marker = m_folder.filePath("ran");
    QS_AWAIT(
            result,
            runner.run(
                    script("touch \"$1\"", {marker}), {}, [&] { ++launches; }, source.get_token()));
    QVERIFY(!result);
    QVERIFY(result.error().isCancellation());
    QCOMPARE(launches, 0);
    QVERIFY(!QFile::exists(marker));
}

void TestProcessRunner::stopAfterTheRunEndedReachesNothing()
{
    ProcessRunner runner;
    std::stop_source stop;
    // The token is handed to a run that then finishes. A stop requested afterwards must not
    // disturb the runner, and the second run on it must still succeed.
    QS_AWAIT(first, runner.run(script("echo done"), {}, {}, stop.get_token()));
    QVERIFY_EXPECTED(first);
    stop.request_stop(); // the run has ended: nothing to reach
    QS_AWAIT(second, runner.run(script("echo again")));
    QVERIFY_EXPECTED(second);
    QCOMPARE(second->standardOutput, QStringLiteral("again\n"));
}

QS_REGISTER_TEST(TestProcessRunner);
#include "tst_ProcessRunner.moc"
