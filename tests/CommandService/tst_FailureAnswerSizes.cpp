/*
 * Measures how large socket answers become after builds fail with about 2 MB of output. init
 * starts a ServiceFixture with the standin engine, serves it over a SocketChannel and creates one
 * configuration through the socket. failBuild writes a log file and sets the standin build section
 * to replay it and fail. It then starts a build and waits until the run coordinator's last
 * completion is that build. The tests check the headline drawn from the error line in status,
 * showOperation and the failing stage, then re-ask for raw answers and compare their byte sizes
 * with fixed limits.
 */
#include "Execution/StandinFixture.h"
#include "ServiceFixture.h"
#include "SocketChannel.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QTest>

namespace {

// 2 << 20 is 2,097,152 bytes, the size the replayed log grows to at least.
constexpr qsizetype replayedLogBytes = qsizetype(2) << 20;
// 16,384 bytes, the limit for each answer about a single failed build.
constexpr qsizetype oneOperationAnswerLimit = 16 * 1024;
// 262,144 bytes for a list of twenty failed builds, which is about 13,107 bytes per record on
// average.
constexpr qsizetype twentyOperationsAnswerLimit = 256 * 1024;

// One compile step as xcodebuild prints it, a few hundred bytes long. Each index gives a different
// file name, so no two steps in the log are the same.
QByteArray compileStep(int index)
{
    const QByteArray name = "Generated" + QByteArray::number(index) + ".swift";
    return "SwiftCompile normal arm64 Compiling\\ " + name + " /Users/me/App/App/" + name
            + " (in target 'App' from project 'App')\n    cd /Users/me/App\n    "
              "/Applications/Xcode.app/Contents/Developer/Toolchains/XcodeDefault.xctoolchain/usr/"
              "bin/swift-frontend -c -primary-file /Users/me/App/App/"
            + name + " -emit-dependencies-path /Users/me/Build/App.build/" + name + ".d\n\n";
}

// About 2 MB of a build log as xcodebuild prints one: harness noise first, then compile steps,
// with the error line right after the noise or as the last line before the end.
QByteArray replayedLog(const QByteArray &errorLine, bool errorFirst)
{
    // Noise that precedes the real error; the tests expect the headline to come from the error
    // line, not from these lines.
    QByteArray log = "Command line invocation:\n    xcodebuild build -scheme App\n\n"
                     "2025-03-01 09:30:00.123 xctest[4242:1337] [client] Timed out waiting for "
                     "the exit barrier block.\n"
                     "2025-03-01 09:30:00.456 xcodebuild[4200:1300] DVTProvisioningProfileManager: "
                     "Failed to load profile \"/Users/me/Library/MobileDevice/Provisioning "
                     "Profiles/abc.mobileprovision\"\n";
    if (errorFirst)
        log += errorLine + '\n';
    // Steps are appended until the log reaches replayedLogBytes, so it overshoots by less than one
    // step. With errorFirst, the error line already counts toward that size.
    for (int index = 0; log.size() < replayedLogBytes; ++index)
        log += compileStep(index);
    if (!errorFirst)
        log += errorLine + '\n';
    return log;
}

} // namespace

// What an agent polling a failed build receives through the socket: the error named in the
// first line, and answers small enough to read, however long the build's output was.
class TestFailureAnswerSizes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void oneFailedBuild_data();
    void oneFailedBuild();
    void twentyFailedBuilds();

private:
    // Replays the log in a failing build started through the socket; its operation once ended.
    std::optional<QUuid> failBuild(const QByteArray &log);
    qsizetype answerSize(const QuillstemCommandRequest &request) const;

    ProcessGuard m_guard;
    std::unique_ptr<StandinRoot> m_root;
    std::unique_ptr<ServiceFixture> m_fixture;
    std::unique_ptr<SocketChannel> m_channel;
    int m_logs = 0;
};

void TestFailureAnswerSizes::init()
{
    m_guard.arm();
    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    // The fixture must outlive the channel that wraps it; cleanup releases them in the reverse
    // order.
    m_fixture = std::make_unique<ServiceFixture>(m_root.get(), ServiceFixture::Engine::standin);
    m_channel = std::make_unique<SocketChannel>(*m_fixture);
    QVERIFY_EXPECTED(m_channel->server().start());

    // failBuild's start request sets only the operation, so builds run against the configuration
    // created here for the sample project and the "iPhone 16" destination.
    QuillstemCommandRequest create
            = ServiceFixture::request(QuillstemCommandName::createConfiguration);
    create.projectPath = m_root->sampleProjectPath();
    create.destinationReference = QStringLiteral("iPhone 16");
    QCOMPARE(outcome(m_channel->ask(create)), QStringLiteral("ok"));
}

void TestFailureAnswerSizes::cleanup()
{
    // The server is stopped before the channel, fixture and root are destroyed, so nothing is
    // still being served when the leak check runs.
    if (m_channel)
        m_channel->server().stop();
    m_channel.reset();
    m_fixture.reset();
    m_root.reset();
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

std::optional<QUuid> TestFailureAnswerSizes::failBuild(const QByteArray &log)
{
    // m_logs gives each call its own file name (replayed-1.log, replayed-2.log, …), so twenty runs
    // never rewrite a file an earlier build replayed.
    QFile file(m_fixture->folder.filePath(QStringLiteral("replayed-%1.log").arg(++m_logs)));
    // A short write returns nullopt, because a truncated log would change what the answers hold.
    if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size())
        return std::nullopt;
    file.close();
    // The build section tells the standin engine to print this file and then fail.
    if (!StandinFixture::setSection(*m_root,
                                    QStringLiteral("build"),
                                    QJsonObject{{QStringLiteral("logFile"), file.fileName()},
                                                {QStringLiteral("fails"), true}}))
        return std::nullopt;

    QuillstemCommandRequest start = ServiceFixture::request(QuillstemCommandName::start);
    start.operation = QuillstemRequestedOperation::build;
    const QuillstemCommandResponse started = m_channel->ask(start);
    if (!started.operationID)
        return std::nullopt;
    // The build has ended once the coordinator's last completion carries the ID that start
    // returned. A completion of any other operation does not count.
    const auto hasEnded = [&] {
        const std::optional<RunnerOperationCompletion> last
                = m_fixture->runCoordinator->lastCompletion();
        return last && last->operation.id == *started.operationID;
    };
    // Checking once before waiting returns at once when the build already finished; a wait that
    // gives up yields nullopt.
    if (!hasEnded() && !QuillstemTest::waitUntil(hasEnded))
        return std::nullopt;
    return *started.operationID;
}

qsizetype TestFailureAnswerSizes::answerSize(const QuillstemCommandRequest &request) const
{
    const std::optional<QByteArray> answer = m_channel->askRaw(request);
    // Returns the raw answer's byte count only when it parses into a response whose outcome is ok,
    // otherwise -1, so an error answer can never pass a size limit.
    return answer && responseOf(answer) && outcome(*responseOf(answer)) == u"ok" ? answer->size()
                                                                                 : -1;
}

// headline is the one-line message expected in status and completion; it drops the file's folder
// and the "error: " marker. For example, "/Users/me/App/App/ContentView.swift:14:17: error: cannot
// find …" becomes "ContentView.swift:14:17: cannot find …".
void TestFailureAnswerSizes::oneFailedBuild_data()
{
    QTest::addColumn<QByteArray>("errorLine");
    QTest::addColumn<bool>("errorFirst");
    QTest::addColumn<QString>("headline");
    // What the record keeps after the headline and its empty line begins with.
    QTest::addColumn<QString>("keptStart");

    QTest::newRow("first error early")
            << QByteArray("/Users/me/App/App/ContentView.swift:14:17: error: cannot find "
                          "'ItemRow' in scope")
            << true << QStringLiteral("ContentView.swift:14:17: cannot find 'ItemRow' in scope")
            << QStringLiteral("\u2026\n");
    QTest::newRow("the error last")
            << QByteArray("/Users/me/App/App.xcodeproj: error: Signing for \"App\" requires a "
                          "development team. Select a development team in the Signing & "
                          "Capabilities editor.")
            << false
            << QStringLiteral("App.xcodeproj: Signing for \"App\" requires a development team. "
                              "Select a development team in the Signing & Capabilities editor.")
            << QStringLiteral("\u2026\n");
    // A long list of missing symbols early in the log: its first lines lead what is kept.
    QByteArray symbols
            = "Ld /Users/me/Build/App.app/App normal (in target 'App' from project "
              "'App')\n    cd /Users/me/App\nUndefined symbols for architecture arm64:\n";
    // 200 missing symbols, each adding two lines; the headline is built from the first, _Symbol0,
    // and the kept text starts at the list's own header.
    for (int index = 0; index < 200; ++index)
        symbols += "  \"_Symbol" + QByteArray::number(index)
                + "\", referenced from:\n      App.init() in App.o\n";
    symbols += "ld: symbol(s) not found for architecture arm64\nclang: error: linker command "
               "failed with exit code 1 (use -v to see invocation)";
    QTest::newRow("a long list of missing symbols early")
            << symbols << true
            << QStringLiteral("Undefined symbol _Symbol0, referenced from App.init() in App.o")
            << QStringLiteral("Undefined symbols for architecture arm64:\n  \"_Symbol0\", "
                              "referenced from:\n      App.init() in App.o\n");
    // The headline names the step as "Run Script", without its escaping backslash, along with its
    // target and the line that explains the failure.
    QTest::newRow("a failed step last")
            << QByteArray("PhaseScriptExecution Run\\ Script /tmp/Script-1.sh (in target 'App' "
                          "from project 'App')\n    cd /Users/me/App\n    /bin/sh -c "
                          "/tmp/Script-1.sh\n/tmp/Script-1.sh: line 3: swiftlint: command not "
                          "found\nCommand PhaseScriptExecution failed with a nonzero exit code")
            << false
            << QStringLiteral("Build step \"Run Script\" (target 'App') failed: swiftlint: command "
                              "not found")
            << QStringLiteral("\u2026\n");
}

void TestFailureAnswerSizes::oneFailedBuild()
{
    QFETCH(QByteArray, errorLine);
    QFETCH(bool, errorFirst);
    QFETCH(QString, headline);
    QFETCH(QString, keptStart);

    const std::optional<QUuid> id = failBuild(replayedLog(errorLine, errorFirst));
    QVERIFY(id);

    QuillstemCommandRequest status = ServiceFixture::request(QuillstemCommandName::status);
    const QuillstemCommandStatus answered = *m_channel->ask(status).status;
    // The same headline appears prefixed in the status message and bare in the last completion.
    QCOMPARE(answered.message, QStringLiteral("Last run failed: ") + headline);
    QCOMPARE(answered.lastCompletion->message, headline);
    QuillstemCommandRequest show = ServiceFixture::request(QuillstemCommandName::showOperation);
    show.operationID = *id;
    const QuillstemCommandOperationRecord record = *m_channel->ask(show).operationRecord;
    // The record holds the headline, an empty line, then the kept part of the log. On failure,
    // only the first 300 characters are printed.
    QVERIFY2(record.message.startsWith(headline + QStringLiteral("\n\n") + keptStart),
             qPrintable(record.message.first(qMin<qsizetype>(record.message.size(), 300))));
    // Stage 1 carries the same message as the whole record.
    QCOMPARE(record.stages.at(1).message, record.message);
    QuillstemCommandRequest diagnose
            = ServiceFixture::request(QuillstemCommandName::diagnoseOperation);
    diagnose.operationID = *id;

    // Each request is sent again in raw form, so sizes are measured on exactly the bytes the
    // socket delivers.
    const qsizetype showSize = answerSize(show);
    const qsizetype statusSize = answerSize(status);
    const qsizetype diagnosisSize = answerSize(diagnose);
    qInfo("answer bytes: showOperation %lld, status %lld, diagnoseOperation %lld",
          qlonglong(showSize),
          qlonglong(statusSize),
          qlonglong(diagnosisSize));
    QVERIFY(showSize > 0 && statusSize > 0 && diagnosisSize > 0);
    QVERIFY2(showSize < oneOperationAnswerLimit, qPrintable(QString::number(showSize)));
    QVERIFY2(statusSize < oneOperationAnswerLimit, qPrintable(QString::number(statusSize)));
    QVERIFY2(diagnosisSize < oneOperationAnswerLimit, qPrintable(QString::number(diagnosisSize)));
}

void TestFailureAnswerSizes::twentyFailedBuilds()
{
    // The same 2 MB log with its error as the last line is replayed twenty times, each from its
    // own file.
    const QByteArray log = replayedLog(
            "/Users/me/App/App/ContentView.swift:14:17: error: cannot find 'ItemRow' in scope",
            false);
    for (int run = 0; run < 20; ++run)
        QVERIFY2(failBuild(log), qPrintable(QString::number(run)));

    QuillstemCommandRequest list = ServiceFixture::request(QuillstemCommandName::listOperations);
    const QuillstemCommandResponse answered = m_channel->ask(list);
    // All twenty builds are listed and each is marked failed before the list's raw size is
    // measured.
    QCOMPARE(answered.operations->size(), 20);
    for (const QuillstemCommandOperationRecord &record : *answered.operations)
        QCOMPARE(record.outcome, std::optional(QuillstemCommandOutcome::failed));
    const qsizetype listSize = answerSize(list);
    qInfo("answer bytes: listOperations of 20 failed builds %lld", qlonglong(listSize));
    QVERIFY(listSize > 0);
    QVERIFY2(listSize < twentyOperationsAnswerLimit, qPrintable(QString::number(listSize)));
}

QS_REGISTER_TEST(TestFailureAnswerSizes);
#include "tst_FailureAnswerSizes.moc"
