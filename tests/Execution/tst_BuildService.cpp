#include "Services/BuildService.h"
#include "StandinFixture.h"
#include "support/CoroutineTest.h"
#include "support/FakeClock.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

using namespace std::chrono_literals;

// Builds of the stand-in's sample project, end to end.
class TestBuildService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void buildsTheSampleForEachKindOfDestination_data();
    void buildsTheSampleForEachKindOfDestination();
    void failedBuildFailsWithItsStatus_data();
    void failedBuildFailsWithItsStatus();
    void aLongFailedBuildKeepsWholeLines();
    void settingsWithoutAnApplication();
    void recordedLogReplayed_data();
    void recordedLogReplayed();
    void cancelStopsTheBuild_data();
    void cancelStopsTheBuild();
    void stopTokenCancelsAsWell();
    void stopOfAnEndedBuildReachesNothing();

private:
    std::unique_ptr<StandinRoot> m_root;
    std::unique_ptr<QTemporaryDir> m_applicationFolder;
    ProcessGuard m_guard;
};

void TestBuildService::init()
{
    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    m_applicationFolder = std::make_unique<QTemporaryDir>();
    m_guard.arm();
}

void TestBuildService::cleanup()
{
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

// Where the products land and where the executable sits inside the bundle; only the Mac bundle
// keeps its executable under Contents/MacOS.
void TestBuildService::buildsTheSampleForEachKindOfDestination_data()
{
    QTest::addColumn<RunDestination>("destination");
    QTest::addColumn<QString>("products");
    QTest::addColumn<QString>("executable");
    QTest::newRow("simulator") << StandinFixture::simulator() << "Debug-iphonesimulator"
                               << "SampleApp.app/SampleApp";
    QTest::newRow("device") << StandinFixture::device() << "Debug-iphoneos"
                            << "SampleApp.app/SampleApp";
    QTest::newRow("this Mac") << StandinFixture::mac() << "Debug"
                              << "SampleApp.app/Contents/MacOS/SampleApp";
}

void TestBuildService::buildsTheSampleForEachKindOfDestination()
{
    QFETCH(RunDestination, destination);
    QFETCH(QString, products);
    QFETCH(QString, executable);
    const RunnerConfiguration configuration = StandinFixture::configuration(*m_root, destination);
    // One warning, to check that it is relayed with a full path and its line and column.
    QVERIFY(StandinFixture::setSection(
            *m_root,
            "build",
            QJsonObject{{"warnings",
                         QJsonArray{QJsonObject{{"file", "SampleApp/ContentView.swift"},
                                                {"line", 12},
                                                {"column", 9},
                                                {"message", "unused variable 'x'"}}}}}));
    BuildService service(AppPaths(m_applicationFolder->path()));
    QString output;
    int chunks = 0;
    QS_AWAIT(product, service.build(configuration, [&](CommandOutputStream, const QString &text) {
        output += text;
        ++chunks;
    }));
    QVERIFY_EXPECTED(product);

    // The expected product paths are all derived from this folder.
    const QString derivedData = service.derivedDataPath(configuration);
    const QString folder = derivedData + "/Build/Products/" + products;
    QCOMPARE(product->appURL, QUrl::fromLocalFile(folder + "/SampleApp.app"));
    QCOMPARE(product->executableURL, QUrl::fromLocalFile(folder + "/" + executable));
    QCOMPARE(product->bundleIdentifier, StandinFixture::bundleIdentifier);
    QCOMPARE(product->targetName, QStringLiteral("SampleApp"));
    QCOMPARE(product->derivedDataURL, QUrl::fromLocalFile(derivedData));
    QVERIFY(QFileInfo(product->executableURL->toLocalFile()).isExecutable());

    // The echo line first, then the live log; the settings query is not streamed.
    const Command build = BuildService::xcodebuildCommand(
            configuration, derivedData, BuildService::buildActionArguments(configuration));
    QVERIFY(output.startsWith("$ " + build.displayString() + "\n\n"));
    // section('/', 0, -2) drops the last path part, the project file name, leaving the folder that
    // the warning's relative file is joined to.
    QVERIFY(output.contains(m_root->sampleProjectPath().section('/', 0, -2)
                            + "/SampleApp/ContentView.swift:12:9: warning: unused variable 'x'\n"));
    QVERIFY(output.contains("** BUILD SUCCEEDED **"));
    // The settings query prints build settings, but none of that may reach the handler.
    QVERIFY(!output.contains("buildSettings"));
    // At least the echo line and one chunk of live log.
    QVERIFY(chunks >= 2);
    QVERIFY(QFileInfo(derivedData).isDir());
}

void TestBuildService::failedBuildFailsWithItsStatus_data()
{
    QTest::addColumn<bool>("streams");
    QTest::addColumn<bool>("queryFails");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("streamedOutput");
    // 65 is the build's exit status; 74 belongs to a failing settings query that runs after a
    // build that did stream.
    QTest::newRow("build fails, output streamed") << true << false << 65 << true;
    QTest::newRow("build fails, nothing streamed") << false << false << 65 << false;
    // The settings query is never streamed: the log does not hold what it printed.
    QTest::newRow("settings query fails after a streamed build") << true << true << 74 << false;
}

void TestBuildService::failedBuildFailsWithItsStatus()
{
    QFETCH(bool, streams);
    QFETCH(bool, queryFails);
    QFETCH(int, status);
    QFETCH(bool, streamedOutput);
    if (queryFails) {
        QVERIFY(m_root->setContainerAnswer(
                m_root->sampleProjectPath(),
                "xcodebuild -showBuildSettings",
                QJsonObject{{"standardError", "xcodebuild: error: no settings\n"},
                            {"exitStatus", status}}));
    } else {
        QVERIFY(StandinFixture::setSection(
                *m_root,
                "build",
                QJsonObject{{"errors",
                             QJsonArray{QJsonObject{{"file", "SampleApp/ContentView.swift"},
                                                    {"line", 3},
                                                    {"column", 1},
                                                    {"message", "cannot find 'Foo' in scope"}}}}}));
    }
    BuildService service(AppPaths(m_applicationFolder->path()));
    QString output;
    // Left empty when the row does not stream, so the build runs with no handler.
    BuildServicing::OutputHandler onOutput;
    if (streams)
        onOutput = [&](CommandOutputStream, const QString &text) {
            output += text;
        };
    QS_AWAIT(product,
             service.build(StandinFixture::configuration(*m_root, StandinFixture::simulator()),
                           onOutput));
    QVERIFY(!product);
    QCOMPARE(product.error().kind, BuildServiceError::Kind::commandFailed);
    QCOMPARE(product.error().commandError->kind, CommandRunnerError::Kind::nonZeroExit);
    QCOMPARE(product.error().commandError->result->terminationStatus, status);
    QCOMPARE(product.error().streamedOutput, streamedOutput);
    QVERIFY(!product.error().isCancellation());
    // Only a streamed, failing build leaves the compiler error and the failure banner in the
    // captured text.
    if (streams && !queryFails) {
        QVERIFY(output.contains("error: cannot find 'Foo' in scope"));
        QVERIFY(output.contains("** BUILD FAILED **"));
    }
}

// A failed build of some 1.7 MB: the error keeps its start and its end joined by an ellipsis line,
// and both parts must break at line ends.
void TestBuildService::aLongFailedBuildKeepsWholeLines()
{
    // Some 1.7 MB of compile steps before the error.
    QVERIFY(StandinFixture::setSection(
            *m_root,
            "build",
            QJsonObject{{"extraLines", 8000},
                        {"errors",
                         QJsonArray{QJsonObject{{"file", "SampleApp/ContentView.swift"},
                                                {"message", "cannot find 'Foo' in scope"}}}}}));
    BuildService service(AppPaths(m_applicationFolder->path()));
    QString streamed;
    QS_AWAIT(product,
             service.build(StandinFixture::configuration(*m_root, StandinFixture::simulator()),
                           [&](CommandOutputStream, const QString &text) { streamed += text; }));
    QVERIFY(!product);
    const QString kept = product.error().commandError->result->standardOutput;
    // Skips the echo line and the blank line after it, leaving only what the build printed.
    const QString printed = streamed.sliced(streamed.indexOf("\n\n") + 2);
    // More than 1,114,112 characters printed, which is more than the kept text can hold.
    QVERIFY(printed.size() > 1024 * 1024 + 64 * 1024);

    const qsizetype gap = kept.indexOf("\n\u2026\n");
    // The head is more than 61,440 characters long.
    QVERIFY(gap > 60 * 1024);
    const QString head = kept.first(gap + 1);
    // gap + 3 skips the newline, the single ellipsis character and the newline after it.
    const QString tail = kept.sliced(gap + 3);
    QVERIFY(printed.startsWith(head));
    QVERIFY(printed.endsWith(tail));
    // The character just before the tail in the printed text is a newline, so the tail starts on a
    // whole line.
    QCOMPARE(printed.at(printed.size() - tail.size() - 1), QLatin1Char('\n'));
    // More than 1,048,276 UTF-8 bytes are kept at the end, and they still hold the error.
    QVERIFY(tail.toUtf8().size() > 1024 * 1024 - 300);
    QVERIFY(tail.contains("error: cannot find 'Foo' in scope"));
}

void TestBuildService::settingsWithoutAnApplication()
{
    QVERIFY(m_root->setContainerAnswer(
            m_root->sampleProjectPath(),
            "xcodebuild -showBuildSettings",
            QJsonObject{{"standardOutputFile", executionTestData("build-settings-no-app.json")}}));
    BuildService service(AppPaths(m_applicationFolder->path()));
    RunnerConfiguration configuration
            = StandinFixture::configuration(*m_root, StandinFixture::simulator());
    // The platform set here is the one the error must name.
    configuration.destination.platform = "iOS Simulator";
    QS_AWAIT(product, service.build(configuration));
    QVERIFY(!product);
    QCOMPARE(product.error(), BuildServiceError::noRunnableProduct("SampleApp", "iOS Simulator"));
}

void TestBuildService::recordedLogReplayed_data()
{
    // 0 replays the recording at once; 15 waits 15 ms between lines.
    QTest::addColumn<int>("lineMilliseconds");
    QTest::newRow("at full speed") << 0;
    QTest::newRow("paced") << 15;
}

void TestBuildService::recordedLogReplayed()
{
    QFETCH(int, lineMilliseconds);
    QVERIFY(StandinFixture::setSection(
            *m_root,
            "build",
            QJsonObject{{"logFile", executionTestData("build-log-recorded.txt")},
                        {"lineMilliseconds", lineMilliseconds}}));
    BuildService service(AppPaths(m_applicationFolder->path()));
    QString output;
    int chunks = 0;
    QS_AWAIT(product,
             service.build(StandinFixture::configuration(*m_root, StandinFixture::simulator()),
                           [&](CommandOutputStream, const QString &text) {
                               output += text;
                               ++chunks;
                           }));
    QVERIFY_EXPECTED(product);
    const QString recorded = QString::fromUtf8(readExecutionTestData("build-log-recorded.txt"));
    // After the echo, the output is the recording verbatim followed by the success banner and a
    // blank line.
    QCOMPARE(output.mid(output.indexOf("\n\n") + 2), recorded + "** BUILD SUCCEEDED **\n\n");
    if (lineMilliseconds > 0)
        QVERIFY(chunks > 10);
}

void TestBuildService::cancelStopsTheBuild_data()
{
    // In one case the build exits on the interrupt; in the other it ignores it and must be
    // terminated after the wait.
    QTest::addColumn<bool>("ignoresInterrupt");
    QTest::newRow("interrupt ends it") << false;
    QTest::newRow("interrupt ignored, terminated a second later") << true;
}

void TestBuildService::cancelStopsTheBuild()
{
    QFETCH(bool, ignoresInterrupt);
    const QString signalLog = m_applicationFolder->filePath("signals.log");
    QJsonObject knobs{{"signalLog", signalLog},
                      {"interrupt", ignoresInterrupt ? "ignore" : "exit"},
                      {"interruptExitStatus", 130}};
    QVERIFY(m_root->setAnswer("xcodebuild build", knobs));
    QVERIFY(StandinFixture::setSection(
            *m_root, "build", QJsonObject{{"durationMilliseconds", 60000}, {"extraLines", 10}}));

    FakeClock clock;
    // The second before the termination passes once a build that ignores the interrupt has noted
    // it, or once the build has gone: one that ends on the interrupt notes it before it exits, and
    // must not be terminated in between.
    clock.state().holdUntil = [&] {
        QFile log(signalLog);
        return (ignoresInterrupt && log.open(QIODevice::ReadOnly) && log.readAll().contains("INT"))
                || FakeClock::hasNoChildProcesses();
    };
    // The clock's sleep stands in for the wait between interrupt and termination.
    BuildService service(AppPaths(m_applicationFolder->path()), clock.clock().sleep);
    bool started = false;
    std::stop_source stop;
    auto task = service.build(
            StandinFixture::configuration(*m_root, StandinFixture::simulator()),
            [&](CommandOutputStream, const QString &text) {
                // This line shows that xcodebuild is running, so the stop below reaches a live
                // build.
                if (text.contains("Command line invocation"))
                    started = true;
            },
            stop.get_token());
    QVERIFY(QuillstemTest::waitUntil([&] { return started; }));
    stop.request_stop();
    QS_AWAIT(product, std::move(task));
    QVERIFY(!product);
    QVERIFY(product.error().isCancellation());
    QFile log(signalLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Either the interrupt alone or the interrupt followed by a termination, never a termination
    // by itself.
    QCOMPARE(QString::fromUtf8(log.readAll()),
             ignoresInterrupt ? QStringLiteral("INT\nTERM\n") : QStringLiteral("INT\n"));
    // Exactly one one-second wait in both rows, even when the build exited before the wait was
    // over.
    QCOMPARE(clock.sleeps(), QList<std::chrono::milliseconds>{1s});
}

void TestBuildService::stopTokenCancelsAsWell()
{
    QVERIFY(StandinFixture::setSection(
            *m_root, "build", QJsonObject{{"durationMilliseconds", 60000}}));
    BuildService service(AppPaths(m_applicationFolder->path()));
    std::stop_source stop;
    // The handler requests the stop on the first chunk it gets, so the 60-second build is
    // cancelled from inside its own output callback.
    auto task = service.build(
            StandinFixture::configuration(*m_root, StandinFixture::simulator()),
            [&](CommandOutputStream, const QString &) { stop.request_stop(); },
            stop.get_token());
    QS_AWAIT(product, std::move(task));
    QVERIFY(!product);
    QVERIFY(product.error().isCancellation());
}

// A stop requested after its build has ended must not touch a later build that has no token.
void TestBuildService::stopOfAnEndedBuildReachesNothing()
{
    BuildService service(AppPaths(m_applicationFolder->path()));
    const RunnerConfiguration configuration
            = StandinFixture::configuration(*m_root, StandinFixture::simulator());
    std::stop_source stop;
    QS_AWAIT(first, service.build(configuration, {}, stop.get_token()));
    QVERIFY_EXPECTED(first);
    stop.request_stop();
    QS_AWAIT(second, service.build(configuration));
    QVERIFY_EXPECTED(second);
}

QS_REGISTER_TEST(TestBuildService);
#include "tst_BuildService.moc"
