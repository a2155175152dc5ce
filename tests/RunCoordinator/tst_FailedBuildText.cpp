#include "Commands/RunLogQueries.h"
#include "ExecutionFakes.h"
#include "Models/Graphemes.h"
#include "Services/BuildFailureText.h"
#include "StandinCoordinator.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using Kind = RunnerActivity::Kind;
using Stage = RunnerOperationStage;
using OptionalText = std::optional<QString>;

namespace {

const QString exitSentence = QStringLiteral("xcodebuild exited with status 65.");

QList<BuildDiagnostic> diagnosticsOf(const QStringList &lines)
{
    QList<BuildDiagnostic> diagnostics;
    for (const QString &line : lines) {
        if (const std::optional<BuildDiagnostic> diagnostic = BuildDiagnostic::parse(line))
            diagnostics.append(*diagnostic);
    }
    return diagnostics;
}

QStringList linesContaining(const QString &text, QLatin1StringView word)
{
    QStringList found;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.contains(word, Qt::CaseInsensitive))
            found.append(line);
    }
    return found;
}

// A long build: compile steps, the failing log's diagnostics after the first 64 KiB, then more
// than 1 MiB of compile steps, so the output kept for the failure holds none of them.
QByteArray longFailingLog()
{
    const QByteArray failing = readExecutionTestData(QStringLiteral("build-log-failing.txt"));
    const qsizetype diagnostics = failing.indexOf("/Users/me/Recorded/Recorded/ItemStore.swift:");
    QByteArray log = failing.first(diagnostics);
    const auto compileSteps = [&log](int from, int to) {
        for (int index = from; index < to; ++index)
            log += "SwiftCompile normal arm64 Compiling\\ Generated" + QByteArray::number(index)
                    + ".swift /Users/me/Recorded/Recorded/Generated" + QByteArray::number(index)
                    + ".swift (in target 'Recorded' from project 'Recorded')\n"
                      "    cd /Users/me/Recorded\n\n";
    };
    compileSteps(0, 1000);
    log += failing.sliced(diagnostics);
    compileSteps(1000, 10000);
    return log;
}

} // namespace

// What a failed build says where people and agents look first: the first compiler error as the
// headline, the output once in the log, counts that match what the compiler printed.
class TestFailedBuildText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headline_data();
    void headline();
    void failureOfABuildStep_data();
    void failureOfABuildStep();

    void init();
    void cleanup();
    void failingBuildsOverTheStandin_data();
    void failingBuildsOverTheStandin();

private:
    std::unique_ptr<StandinCoordinator> f;
    ProcessGuard m_guard;
};

void TestFailedBuildText::headline_data()
{
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<OptionalText>("headline");

    QTest::newRow("file, line and column")
            << QStringList{QStringLiteral("/Users/me/App/App/ContentView.swift:14:17: error: "
                                          "cannot find 'ItemRow' in scope")}
            << OptionalText(QStringLiteral("ContentView.swift:14:17: cannot find 'ItemRow' in "
                                           "scope"));
    QTest::newRow("file and line, no column")
            << QStringList{QStringLiteral("Sources/Model.swift:3: error: expected '}'")}
            << OptionalText(QStringLiteral("Model.swift:3: expected '}'"));
    QTest::newRow("no file: the message alone")
            << QStringList{QStringLiteral("error: Signing for \"App\" requires a development "
                                          "team.")}
            << OptionalText(QStringLiteral("Signing for \"App\" requires a development team."));
    QTest::newRow("warnings before the first error")
            << QStringList{QStringLiteral("/a/B.swift:1:1: warning: unused"),
                           QStringLiteral("note: Building targets in dependency order"),
                           QStringLiteral("/a/C.swift:2:3: error: first"),
                           QStringLiteral("/a/D.swift:4:5: error: second")}
            << OptionalText(QStringLiteral("C.swift:2:3: first"));
    QTest::newRow("warnings only")
            << QStringList{QStringLiteral("/a/B.swift:1:1: warning: unused")} << OptionalText();
    QTest::newRow("a linker's error is no diagnostic")
            << QStringList{QStringLiteral("clang: error: linker command failed with exit code 1")}
            << OptionalText();
}

void TestFailedBuildText::headline()
{
    QFETCH(QStringList, output);
    QFETCH(OptionalText, headline);
    QCOMPARE(BuildFailureText::headline(diagnosticsOf(output)), headline);
}

void TestFailedBuildText::failureOfABuildStep_data()
{
    QTest::addColumn<BuildServiceError>("error");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<OptionalText>("description");
    QTest::addColumn<OptionalText>("logText");

    const QString output = QStringLiteral(
            "Command line invocation:\n    xcodebuild build\n\n/a/C.swift:2:3: error: first\n"
            "** BUILD FAILED **\n");
    const QStringList log = output.split(QLatin1Char('\n'));
    const QString trimmed = output.trimmed();
    QTest::newRow("streamed, with an error")
            << buildExit(65, output, true) << log
            << OptionalText(QStringLiteral("C.swift:2:3: first\n\n") + trimmed)
            << OptionalText(QStringLiteral("C.swift:2:3: first\n") + exitSentence);
    QTest::newRow("streamed, no error")
            << buildExit(65, QStringLiteral("** BUILD FAILED **\n"), true) << QStringList()
            << OptionalText(exitSentence + QStringLiteral("\n\n** BUILD FAILED **"))
            << OptionalText(exitSentence);
    QTest::newRow("streamed, nothing printed")
            << buildExit(65, QStringLiteral(" \n"), true) << QStringList()
            << OptionalText(exitSentence) << OptionalText(exitSentence);
    // The settings query's output is not in the log: it keeps its own description.
    QTest::newRow("not streamed") << buildExit(65, output) << log << OptionalText()
                                  << OptionalText();
    QTest::newRow("no launch") << BuildServiceError::commandFailed(
            CommandRunnerError::unableToLaunch(xcodebuildCommand(),
                                               QStringLiteral("No such file or directory")))
                               << log << OptionalText() << OptionalText();
    QTest::newRow("no application") << BuildServiceError::malformedBuildSettings() << log
                                    << OptionalText() << OptionalText();
}

void TestFailedBuildText::failureOfABuildStep()
{
    QFETCH(BuildServiceError, error);
    QFETCH(QStringList, log);
    QFETCH(OptionalText, description);
    QFETCH(OptionalText, logText);

    const std::optional<BuildFailureText> text = BuildFailureText::make(error, diagnosticsOf(log));
    QCOMPARE(text.has_value(), description.has_value());
    if (!text)
        return;
    QCOMPARE(text->description, *description);
    QCOMPARE(text->logText, *logText);
}

void TestFailedBuildText::init()
{
    f = std::make_unique<StandinCoordinator>();
    QVERIFY2(f->root.isValid(), qPrintable(f->root.error()));
    m_guard.arm();
}

void TestFailedBuildText::cleanup()
{
    f.reset();
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestFailedBuildText::failingBuildsOverTheStandin_data()
{
    QTest::addColumn<QByteArray>("replayed");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("warnings");

    const QString firstError = QStringLiteral("ContentView.swift:14:17: cannot find 'ItemRow' in "
                                              "scope");
    QTest::newRow("two errors and a warning")
            << readExecutionTestData(QStringLiteral("build-log-failing.txt")) << firstError << 2
            << 1;
    QTest::newRow("warnings only, then failed")
            << readExecutionTestData(QStringLiteral("build-log-recorded.txt")) << exitSentence << 0
            << 2;
    QTest::newRow("a link failure: no compiler diagnostic")
            << readExecutionTestData(QStringLiteral("build-log-link-failure.txt")) << exitSentence
            << 1 << 0;
    QTest::newRow("more than 1 MiB, the errors in the part left out")
            << longFailingLog() << firstError << 2 << 1;
}

void TestFailedBuildText::failingBuildsOverTheStandin()
{
    QFETCH(QByteArray, replayed);
    QFETCH(QString, headline);
    QFETCH(int, errors);
    QFETCH(int, warnings);

    QFile logFile(f->folder.filePath(QStringLiteral("replayed.log")));
    QVERIFY(logFile.open(QIODevice::WriteOnly) && logFile.write(replayed) == replayed.size());
    logFile.close();
    QVERIFY(StandinFixture::setSection(f->root,
                                       QStringLiteral("build"),
                                       QJsonObject{{QStringLiteral("logFile"), logFile.fileName()},
                                                   {QStringLiteral("fails"), true}}));
    QSignalSpy notified(f->notificationCenter.get(), &FakeNotificationCenter::notificationAdded);

    const auto id
            = f->start(f->configuration(StandinFixture::simulator()), RunnerWorkflowKind::build);
    QVERIFY_EXPECTED(id);
    QVERIFY(f->waitForActivity(Kind::failed));

    // What xcodebuild printed: after the command line and its empty line, before "FAILED".
    const QString log = f->logStore.text();
    const qsizetype echo = log.indexOf(QStringLiteral("\n$ "));
    const qsizetype outputStart = log.indexOf(QStringLiteral("\n\n"), echo + 1) + 2;
    const qsizetype failed = log.lastIndexOf(QStringLiteral("\nFAILED\n"));
    QVERIFY(echo > 0 && failed > outputStart);
    const QString printed = log.sliced(outputStart, failed - outputStart);
    QVERIFY(printed.startsWith(QString::fromUtf8(replayed)));

    // The headline leads everything short.
    const QString description = headline + QStringLiteral("\n\n") + printed.trimmed();
    QCOMPARE((*f)->lastCompletion()->message, headline);
    QCOMPARE((*f)->activity(), RunnerActivity::failed(Graphemes::truncated(description, 500)));
    QVERIFY(notified.size() == 1 || notified.wait());
    QCOMPARE(f->notificationCenter->added.constFirst().body, headline);

    // The log holds the output once; its FAILED block names the failure and the exit.
    const QString logText
            = headline == exitSentence ? exitSentence : headline + QLatin1Char('\n') + exitSentence;
    QCOMPARE(log.sliced(failed), QStringLiteral("\nFAILED\n") + logText + QLatin1Char('\n'));
    const QuillstemCommandLogSummary summary = RunLogQueries::summary(log);
    QCOMPARE(summary.errorCount, errors);
    QCOMPARE(summary.warningCount, warnings);
    QCOMPARE(linesContaining(RunLogQueries::failureText(log), QLatin1StringView("error:")),
             linesContaining(printed, QLatin1StringView("error:")));
    const auto diagnosticsOfKind = [&](BuildDiagnostic::Kind kind) {
        return std::count_if(f->logStore.diagnostics().cbegin(),
                             f->logStore.diagnostics().cend(),
                             [kind](const BuildDiagnostic &d) { return d.kind == kind; });
    };
    QCOMPARE(diagnosticsOfKind(BuildDiagnostic::Kind::warning), warnings);
    QCOMPARE(diagnosticsOfKind(BuildDiagnostic::Kind::error),
             headline == exitSentence ? 0 : errors);

    // The history keeps the headline and the output: whole when it is short, else the headline,
    // "…" and the output's end from a line start.
    const RunnerOperationRecord record = f->record(*id);
    QCOMPARE((*f)->fullFailureDescription(), record.message);
    QCOMPARE(record.stageResult(Stage::build)->message, record.message);
    QCOMPARE(record.stageResult(Stage::build)->terminationStatus, 65);
    if (description.toUtf8().size() <= RunCoordinator::recordedFailureDescriptionByteCount) {
        QCOMPARE(record.message, description);
        return;
    }
    QVERIFY(record.message.toUtf8().size() <= RunCoordinator::recordedFailureDescriptionByteCount);
    const QString joint = headline + QStringLiteral("\n\u2026\n");
    QVERIFY(record.message.startsWith(joint));
    const QString end = record.message.sliced(joint.size());
    QVERIFY(end.size() > 60000);
    QVERIFY(printed.trimmed().endsWith(end));
    QCOMPARE(printed.trimmed().at(printed.trimmed().size() - end.size() - 1), QLatin1Char('\n'));
    QVERIFY(!end.contains(QLatin1StringView("error:")));
}

QS_REGISTER_TEST(TestFailedBuildText);
#include "tst_FailedBuildText.moc"
