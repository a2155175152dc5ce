/*
 * Tests the text a failed build leaves behind. BuildFailureText::make is checked directly on given
 * errors, and whole builds run through StandinCoordinator with StandinFixture replaying a log and
 * failing. replayFailingBuild writes the log, configures the build, waits for the failure, and
 * cuts what xcodebuild printed out of the run log. verifyFailureTexts then checks the headline in
 * the completion, activity and notification, the record's headline-plus-tail message, and the
 * closing FAILED block. init builds a fresh coordinator and arms a ProcessGuard before each test,
 * and cleanup destroys the coordinator before asking the guard about leftovers.
 */
#include "Commands/RunLogQueries.h"
#include "ExecutionFakes.h"
#include "Models/FailureExplanation.h"
#include "Models/Graphemes.h"
#include "Models/LineBreaks.h"
#include "Services/BuildFailureText.h"
#include "StandinCoordinator.h"
#include "support/FailureLogs.h"
#include "support/ProcessGuard.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using Kind = RunnerActivity::Kind;
using Stage = RunnerOperationStage;
using OptionalText = std::optional<QString>;

namespace {

// Used whenever no error can be named: as the headline, in the record and in the FAILED block.
const QString exitSentence = QStringLiteral("xcodebuild exited with status 65.");

// Appends numbered ASCII lines until the size is reached, so characters equal UTF-8 bytes. The
// result can overshoot by up to one line.
QString utf8Sized(qsizetype bytes)
{
    QString text;
    for (int index = 0; text.size() < bytes; ++index)
        text += QStringLiteral("SwiftCompile normal arm64 Generated%1.swift\n").arg(index);
    return text;
}

// What the history keeps after the headline: the output whole, or "…" and its end from a line
// start, at most 4 KiB either way.
void verifyKeptEnd(const QString &kept, const QString &output)
{
    // Whether whole or cut, the kept part never exceeds outputTailByteCount in UTF-8 bytes.
    QVERIFY2(kept.toUtf8().size() <= BuildFailureText::outputTailByteCount,
             qPrintable(QString::number(kept.toUtf8().size())));
    // An output that fits is kept unchanged, with no ellipsis.
    if (kept == output)
        return;
    QVERIFY2(kept.startsWith(QStringLiteral("\u2026\n")), qPrintable(kept.first(80)));
    // Drops the ellipsis and the newline after it.
    const QString end = kept.sliced(2);
    QVERIFY(output.endsWith(end));
    // The kept end must start right after a newline in the output, so no line is cut in half.
    QCOMPARE(output.at(output.size() - end.size() - 1), QLatin1Char('\n'));
    // The cut must also use nearly the whole budget, within 200 bytes of it.
    QVERIFY(end.toUtf8().size() > BuildFailureText::outputTailByteCount - 200);
}

// A short log of xcodebuild's in the shape a real one has, lines joined with line feeds.
QByteArray logOf(const QStringList &lines)
{
    // Prefixes the command-line echo and the empty line a log opens with, and ends on a newline.
    return (QStringLiteral("Command line invocation:\n    xcodebuild build -scheme SampleApp\n\n")
            + lines.join(QLatin1Char('\n')) + QLatin1Char('\n'))
            .toUtf8();
}

QStringList linesContaining(const QString &text, QLatin1StringView word)
{
    QStringList found;
    // Splits on line feeds only. The match ignores case, so "Error:" counts as well.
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
    // Everything before the first diagnostic stays. 1000 compile steps (indices 0 to 999) go
    // before the diagnostics and 9000 (1000 to 9999) after them.
    const qsizetype diagnostics = failing.indexOf("/Users/me/Recorded/Recorded/ItemStore.swift:");
    QByteArray log = failing.first(diagnostics);
    // Each step adds a compile line, a cd line and an empty line, and the index keeps each file
    // name distinct.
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
    void failureOfABuildStep_data();
    void failureOfABuildStep();
    void aLongOutputKeepsItsLastLines();

    void init();
    void cleanup();
    void failingBuildsOverTheStandin_data();
    void failingBuildsOverTheStandin();
    void everyKindOfBuildFailureNamesItsError_data();
    void everyKindOfBuildFailureNamesItsError();
    void everyRecordedFailureThroughRealBuilds();

private:
    // Builds with the stand-in replaying the log, until the build failed; `printed` is what it
    // printed, as the run log holds it.
    std::optional<QUuid> replayFailingBuild(const QByteArray &replayed, QString *printed);
    void verifyFailureTexts(const QUuid &id, const QString &headline, const QString &printed);

    std::unique_ptr<StandinCoordinator> f;
    ProcessGuard m_guard;
};

void TestFailedBuildText::failureOfABuildStep_data()
{
    QTest::addColumn<BuildServiceError>("error");
    QTest::addColumn<QString>("log");
    QTest::addColumn<OptionalText>("description");
    QTest::addColumn<OptionalText>("logText");

    // An output with one compiler error. Its headline keeps only the file's last path part and
    // drops "error:", giving "C.swift:2:3: first".
    const QString output = QStringLiteral(
            "Command line invocation:\n    xcodebuild build\n\n/a/C.swift:2:3: error: first\n"
            "** BUILD FAILED **\n");
    const QString trimmed = output.trimmed();
    // The output is both streamed and in the log. The description repeats the trimmed output after
    // the headline, while the log text gives only the headline and the exit sentence.
    QTest::newRow("streamed, with an error")
            << buildExit(65, output, true) << output
            << OptionalText(QStringLiteral("C.swift:2:3: first\n\n") + trimmed)
            << OptionalText(QStringLiteral("C.swift:2:3: first\n") + exitSentence);
    // With no error line, the exit sentence leads and the description still keeps the printed "**
    // BUILD FAILED **".
    QTest::newRow("streamed, no error")
            << buildExit(65, QStringLiteral("** BUILD FAILED **\n"), true) << QString()
            << OptionalText(exitSentence + QStringLiteral("\n\n** BUILD FAILED **"))
            << OptionalText(exitSentence);
    // Output of only whitespace trims to nothing, so both texts are the bare exit sentence.
    QTest::newRow("streamed, nothing printed")
            << buildExit(65, QStringLiteral(" \n"), true) << QString() << OptionalText(exitSentence)
            << OptionalText(exitSentence);
    // A log cut short by its cap: the error is still in what the result kept.
    QTest::newRow("streamed, the log holds none of it")
            << buildExit(65, output, true) << QString()
            << OptionalText(QStringLiteral("C.swift:2:3: first\n\n") + trimmed)
            << OptionalText(QStringLiteral("C.swift:2:3: first\n") + exitSentence);
    // The settings query's output is not in the log: it keeps its own description.
    QTest::newRow("not streamed") << buildExit(65, output) << output << OptionalText()
                                  << OptionalText();
    // A command that never launched, and malformed settings, give no BuildFailureText at all.
    QTest::newRow("no launch") << BuildServiceError::commandFailed(
            CommandRunnerError::unableToLaunch(xcodebuildCommand(),
                                               QStringLiteral("No such file or directory")))
                               << output << OptionalText() << OptionalText();
    QTest::newRow("no application") << BuildServiceError::malformedBuildSettings() << output
                                    << OptionalText() << OptionalText();
}

void TestFailedBuildText::failureOfABuildStep()
{
    QFETCH(BuildServiceError, error);
    QFETCH(QString, log);
    QFETCH(OptionalText, description);
    QFETCH(OptionalText, logText);

    // The expected columns are empty exactly when make returns nothing.
    const std::optional<BuildFailureText> text = BuildFailureText::make(error, log);
    QCOMPARE(text.has_value(), description.has_value());
    if (!text)
        return;
    QCOMPARE(text->description, *description);
    QCOMPARE(text->logText, *logText);
    // The headline is always the description's first non-empty line.
    QCOMPARE(text->headline, LineBreaks::nonEmptyLines(*description).constFirst());
}

void TestFailedBuildText::aLongOutputKeepsItsLastLines()
{
    // About three budgets of filler lie between the error at the top and the final marker. The
    // tail must therefore drop the error line while the headline still names it.
    const QString output = QStringLiteral("/a/C.swift:2:3: error: first\n")
            + utf8Sized(3 * BuildFailureText::outputTailByteCount)
            + QStringLiteral("** BUILD FAILED **\n");
    const std::optional<BuildFailureText> text
            = BuildFailureText::make(buildExit(65, output, true), output);
    QVERIFY(text);
    QCOMPARE(text->headline, QStringLiteral("C.swift:2:3: first"));
    QVERIFY(text->description.startsWith(text->headline + QStringLiteral("\n\n")));
    // Skips the headline and its two newlines before checking the tail against the trimmed output.
    verifyKeptEnd(text->description.sliced(text->headline.size() + 2), output.trimmed());
    QVERIFY(text->description.endsWith(QStringLiteral("\n** BUILD FAILED **")));
}

void TestFailedBuildText::init()
{
    // A new coordinator and temporary folder before each test and row, so earlier records and logs
    // never mix.
    f = std::make_unique<StandinCoordinator>();
    QVERIFY2(f->root.isValid(), qPrintable(f->root.error()));
    m_guard.arm();
}

void TestFailedBuildText::cleanup()
{
    // The coordinator and its workspace are destroyed first, and only then is the guard asked for
    // leftover processes.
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

    // The first compiler error of build-log-failing.txt. It heads both that log and its long form.
    const QString firstError = QStringLiteral("ContentView.swift:14:17: cannot find 'ItemRow' in "
                                              "scope");
    QTest::newRow("two errors and a warning")
            << readExecutionTestData(QStringLiteral("build-log-failing.txt")) << firstError << 2
            << 1;
    // Warnings but no error, so the headline falls back to the exit sentence.
    QTest::newRow("warnings only, then failed")
            << readExecutionTestData(QStringLiteral("build-log-recorded.txt")) << exitSentence << 0
            << 2;
    // The undefined symbol is expected, not the linker driver's later error line.
    QTest::newRow("a link failure: the symbol, not the linker driver's error")
            << readExecutionTestData(QStringLiteral("build-log-link-failure.txt"))
            << QStringLiteral("Undefined symbol _OBJC_CLASS_$_AnalyticsClient, referenced in "
                              "ContentView.o")
            << 1 << 0;
    // The same diagnostics, placed far from the retained tail: the headline and counts must match
    // the short log's.
    QTest::newRow("more than 1 MiB, the errors in the part left out")
            << longFailingLog() << firstError << 2 << 1;
}

std::optional<QUuid> TestFailedBuildText::replayFailingBuild(const QByteArray &replayed,
                                                             QString *printed)
{
    // Writes the log into the fixture's temporary folder. A failed open or a short write returns
    // nothing.
    QFile logFile(f->folder.filePath(QStringLiteral("replayed.log")));
    if (!logFile.open(QIODevice::WriteOnly) || logFile.write(replayed) != replayed.size())
        return std::nullopt;
    logFile.close();
    // Points the build section at the file and sets it to fail.
    if (!StandinFixture::setSection(f->root,
                                    QStringLiteral("build"),
                                    QJsonObject{{QStringLiteral("logFile"), logFile.fileName()},
                                                {QStringLiteral("fails"), true}}))
        return std::nullopt;
    // A build workflow to a simulator. id holds an error if the coordinator refused to start.
    const auto id
            = f->start(f->configuration(StandinFixture::simulator()), RunnerWorkflowKind::build);
    // True only once the last completion belongs to this build, so an earlier completion cannot
    // end the wait.
    const auto ended = [&] {
        const std::optional<RunnerOperationCompletion> last = (*f)->lastCompletion();
        return last && last->operation.id == *id;
    };
    // Both the completion and the failed activity must appear. A refused start or any timeout
    // returns nothing.
    if (!id || !QuillstemTest::waitUntil(ended) || !f->waitForActivity(Kind::failed))
        return std::nullopt;

    // What xcodebuild printed: after the command line and its empty line, before "FAILED".
    const QString log = f->logStore.text();
    // Expected layout: a line starting with "$ ", an empty line, the output, then a FAILED line.
    // For example "…\n$ cmd\n\nA\nB\nFAILED\n" yields "A\nB".
    const qsizetype echo = log.indexOf(QStringLiteral("\n$ "));
    // Searching from just past the echo finds the empty line after the command line. The +2 skips
    // both of its newlines.
    const qsizetype outputStart = log.indexOf(QStringLiteral("\n\n"), echo + 1) + 2;
    // The last FAILED line is used, so a FAILED inside the replayed text cannot end the output
    // early.
    const qsizetype failed = log.lastIndexOf(QStringLiteral("\nFAILED\n"));
    // A missing echo, or markers out of order, means the log does not have the expected shape.
    if (echo <= 0 || failed <= outputStart)
        return std::nullopt;
    *printed = log.sliced(outputStart, failed - outputStart);
    return *id;
}

void TestFailedBuildText::verifyFailureTexts(const QUuid &id,
                                             const QString &headline,
                                             const QString &printed)
{
    // Set up before the checks, so a notification arriving during them is still counted.
    QSignalSpy notified(f->notificationCenter.get(), &FakeNotificationCenter::notificationAdded);
    // The headline alone where a failure is shown in one line.
    QCOMPARE((*f)->lastCompletion()->message, headline);
    QCOMPARE((*f)->activity(), RunnerActivity::failed(headline));
    // The notification can come after the failure shows, so it waits only when none has been added
    // yet.
    QVERIFY(!f->notificationCenter->added.isEmpty()
            || notified.wait(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(f->notificationCenter->added.constFirst().body, headline);

    // The record and the failed stage: the headline, an empty line and the output's end.
    const RunnerOperationRecord record = f->record(id);
    // The coordinator's full description, the record and the build stage all hold the same
    // message.
    QCOMPARE((*f)->fullFailureDescription(), record.message);
    QCOMPARE(record.stageResult(Stage::build)->message, record.message);
    // The build stage keeps the exit status 65 that exitSentence names.
    QCOMPARE(record.stageResult(Stage::build)->terminationStatus, 65);
    QVERIFY2(record.message.startsWith(headline + QStringLiteral("\n\n")),
             qPrintable(record.message.first(qMin(record.message.size(), 200))));
    // Skips the headline and the empty line, then checks the tail against the trimmed printed
    // output.
    verifyKeptEnd(record.message.sliced(headline.size() + 2), printed.trimmed());

    // The log holds the output once; its FAILED block names the failure and the exit.
    const QString logText
            = headline == exitSentence ? exitSentence : headline + QLatin1Char('\n') + exitSentence;
    const QString log = f->logStore.text();
    // Everything from the last FAILED line to the end must be exactly that block.
    QCOMPARE(log.sliced(log.lastIndexOf(QStringLiteral("\nFAILED\n"))),
             QStringLiteral("\nFAILED\n") + logText + QLatin1Char('\n'));
}

void TestFailedBuildText::failingBuildsOverTheStandin()
{
    QFETCH(QByteArray, replayed);
    QFETCH(QString, headline);
    QFETCH(int, errors);
    QFETCH(int, warnings);

    QString printed;
    const std::optional<QUuid> id = replayFailingBuild(replayed, &printed);
    QVERIFY(id);
    // The run log must hold the replayed bytes at the start of the printed output.
    QVERIFY(printed.startsWith(QString::fromUtf8(replayed)));
    verifyFailureTexts(*id, headline, printed);

    // The counts match what the compiler printed, whatever the headline.
    const QString log = f->logStore.text();
    // Counts come from the whole run log and must match the row, whatever the headline is.
    const QuillstemCommandLogSummary summary = RunLogQueries::summary(log);
    QCOMPARE(summary.errorCount, errors);
    QCOMPARE(summary.warningCount, warnings);
    // The log's failure text keeps every printed error line, in the same order.
    QCOMPARE(linesContaining(RunLogQueries::failureText(log), QLatin1StringView("error:")),
             linesContaining(printed, QLatin1StringView("error:")));
    // Only warnings are checked against the parsed diagnostics.
    const auto diagnosticsOfKind = [&](BuildDiagnostic::Kind kind) {
        return std::count_if(f->logStore.diagnostics().cbegin(),
                             f->logStore.diagnostics().cend(),
                             [kind](const BuildDiagnostic &d) { return d.kind == kind; });
    };
    QCOMPARE(diagnosticsOfKind(BuildDiagnostic::Kind::warning), warnings);
}

void TestFailedBuildText::everyKindOfBuildFailureNamesItsError_data()
{
    QTest::addColumn<QByteArray>("replayed");
    QTest::addColumn<QString>("headline");

    QTest::newRow("compiler") << logOf(
            {QStringLiteral("SwiftCompile normal arm64 /Users/me/App/App/ContentView.swift "
                            "(in target 'App' from project 'App')"),
             QStringLiteral("/Users/me/App/App/ContentView.swift:14:17: error: cannot "
                            "find 'ItemRow' in scope")})
                              << QStringLiteral(
                                         "ContentView.swift:14:17: cannot find 'ItemRow' in scope");
    // The symbol from the undefined-symbols list wins over the later clang linker error.
    QTest::newRow("linker") << logOf(
            {QStringLiteral("Undefined symbols for architecture arm64:"),
             QStringLiteral("  \"_OBJC_CLASS_$_Widget\", referenced from:"),
             QStringLiteral("ld: symbol(s) not found for architecture arm64"),
             QStringLiteral("clang: error: linker command failed with exit code 1 (use "
                            "-v to see invocation)")})
                            << QStringLiteral("Undefined symbol _OBJC_CLASS_$_Widget");
    // The timestamped harness and profile lines come before the assertion and must be passed over.
    // The assertion's path and "error:" are trimmed as for a compiler error.
    QTest::newRow("test assertion after harness noise")
            << logOf({QStringLiteral("Test Suite 'All tests' started at 2025-03-01 09:30:00.000."),
                      QStringLiteral("2025-03-01 09:30:00.123 xctest[4242:1337] [client] Timed "
                                     "out waiting for the exit barrier block."),
                      QStringLiteral("2025-03-01 09:30:00.456 xcodebuild[4200:1300] "
                                     "DVTProvisioningProfileManager: Failed to load profile "
                                     "\"/Users/me/Library/MobileDevice/Provisioning Profiles/"
                                     "abc.mobileprovision\""),
                      QStringLiteral("/Users/me/App/AppTests/AppTests.swift:12: error: "
                                     "-[AppTests.AppTests testExample] : XCTAssertEqual failed: "
                                     "(\"1\") is not equal to (\"2\")"),
                      QStringLiteral("** TEST FAILED **")})
            << QStringLiteral("AppTests.swift:12: -[AppTests.AppTests testExample] : "
                              "XCTAssertEqual failed: (\"1\") is not equal to (\"2\")");
    // A signing error with no file path: the text after its "Code Sign error:" prefix becomes the
    // headline.
    QTest::newRow("code signing")
            << logOf({QStringLiteral("CodeSign /Users/me/Build/App.app (in target 'App' from "
                                     "project 'App')"),
                      QStringLiteral("Code Sign error: No code signing identities found: No valid "
                                     "signing identities were found.")})
            << QStringLiteral("No code signing identities found: No valid signing identities "
                              "were found.");
    QTest::newRow("signing of a project")
            << logOf({QStringLiteral("/Users/me/App/App.xcodeproj: error: Signing for \"App\" "
                                     "requires a development team. Select a development team in "
                                     "the Signing & Capabilities editor. (in target 'App' from "
                                     "project 'App')")})
            << QStringLiteral("App.xcodeproj: Signing for \"App\" requires a development team. "
                              "Select a development team in the Signing & Capabilities editor. "
                              "(in target 'App' from project 'App')");
    QTest::newRow("missing header")
            << logOf({QStringLiteral("/Users/me/App/Pods/Lib/SomeClass.h:31:9: fatal error: "
                                     "'SomeHeader.h' file not found"),
                      QStringLiteral("1 error generated.")})
            << QStringLiteral("SomeClass.h:31:9: 'SomeHeader.h' file not found");
    // An error line ending in a colon is joined with the indented line after it into one headline.
    QTest::newRow("package resolution")
            << logOf({QStringLiteral("Resolve Package Graph"),
                      QStringLiteral("xcodebuild: error: Could not resolve package dependencies:"),
                      QStringLiteral("  Failed to clone repository "
                                     "https://example.com/some/package.git")})
            << QStringLiteral("Could not resolve package dependencies: Failed to clone repository "
                              "https://example.com/some/package.git");
    // The continuation's leading tabs are dropped when the two lines are joined.
    QTest::newRow("no destination")
            << logOf({QStringLiteral("xcodebuild: error: Unable to find a destination matching "
                                     "the provided destination specifier:"),
                      QStringLiteral("\t\t{ platform:iOS Simulator, name:iPhone 99 }")})
            << QStringLiteral("Unable to find a destination matching the provided destination "
                              "specifier: { platform:iOS Simulator, name:iPhone 99 }");
    QTest::newRow("package target")
            << logOf({QStringLiteral("/Users/me/App/Package.swift:PACKAGE-TARGET:SomeMacros: "
                                     "error: Macro \"SomeMacros\" from package \"SomeMacros\" "
                                     "must be enabled before it can be used")})
            << QStringLiteral("Package.swift:PACKAGE-TARGET:SomeMacros: Macro \"SomeMacros\" "
                              "from package \"SomeMacros\" must be enabled before it can be used");
    // With no line that counts as an error, the exit sentence is left as the headline.
    QTest::newRow("noise only") << logOf(
            {QStringLiteral("2025-03-01 09:30:00.123 xctest[4242:1337] [client] Timed "
                            "out waiting for the exit barrier block.")})
                                << exitSentence;
}

void TestFailedBuildText::everyKindOfBuildFailureNamesItsError()
{
    QFETCH(QByteArray, replayed);
    QFETCH(QString, headline);

    QString printed;
    const std::optional<QUuid> id = replayFailingBuild(replayed, &printed);
    QVERIFY(id);
    verifyFailureTexts(*id, headline, printed);
}

// Every recorded kind of failure, each replayed by a real build over one stand-in root: the
// headline names it where one line is shown, the record keeps the lines that explain it, and the
// counts follow the lines of the log, Quillstem's own FAILED block among them.
void TestFailedBuildText::everyRecordedFailureThroughRealBuilds()
{
    // One coordinator replays every log in turn, so each check reads the latest completion and the
    // last FAILED block.
    for (const FailureLogs::Log &recorded : FailureLogs::all()) {
        const QByteArray file = recorded.file.toUtf8();
        QString printed;
        const std::optional<QUuid> id
                = replayFailingBuild(FailureLogs::read(recorded.file), &printed);
        QVERIFY2(id, file.constData());
        // An empty recorded headline means the exit sentence is expected.
        const QString headline = recorded.headline.isEmpty() ? exitSentence : recorded.headline;
        QCOMPARE((*f)->lastCompletion()->message, headline);
        QCOMPARE((*f)->activity(), RunnerActivity::failed(headline));

        const RunnerOperationRecord record = f->record(*id);
        QVERIFY2(record.message.startsWith(headline + QStringLiteral("\n\n")), file.constData());
        // In UTF-8 bytes, the message stays within the headline, its two newlines and the tail
        // budget.
        QVERIFY2(record.message.toUtf8().size()
                         <= headline.toUtf8().size() + 2 + BuildFailureText::outputTailByteCount,
                 file.constData());
        const std::optional<FailureExplanation> explained
                = FailureExplanation::of(record.message, {Stage::build});
        // An explanation exists exactly when a headline was recorded for the log.
        QCOMPARE(explained.has_value(), !recorded.headline.isEmpty());
        if (explained) {
            QCOMPARE(explained->build->kind, recorded.kind);
            // The explained lines must contain the recorded explaining text.
            QVERIFY2(explained->lines().join(u'\n').contains(recorded.explaining),
                     file.constData());
        }

        const QString log = f->logStore.text();
        const QString failedBlock = log.sliced(log.lastIndexOf(QStringLiteral("\nFAILED\n")));
        const QString logText = headline == exitSentence
                ? exitSentence
                : headline + QLatin1Char('\n') + exitSentence;
        QCOMPARE(failedBlock, QStringLiteral("\nFAILED\n") + logText + QLatin1Char('\n'));
        const QuillstemCommandLogSummary summary = RunLogQueries::summary(log);
        // Errors counted in the log include the FAILED block's own error lines as well as the
        // printed ones. Warnings come only from the printed output.
        QCOMPARE(summary.errorCount,
                 linesContaining(printed, QLatin1StringView("error:")).size()
                         + linesContaining(failedBlock, QLatin1StringView("error:")).size());
        QCOMPARE(summary.warningCount,
                 linesContaining(printed, QLatin1StringView("warning:")).size());
    }
}

QS_REGISTER_TEST(TestFailedBuildText);
#include "tst_FailedBuildText.moc"
