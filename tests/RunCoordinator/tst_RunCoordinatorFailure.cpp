/*
 * Tests how a failure description becomes the texts a run reports, and how the coordinator records
 * a failing build or launch. RunFailureText::make yields a one-line summary and a message of up to
 * 500 graphemes. It also gives a trimmed full description and a recorded description capped at 64
 * KiB of UTF-8. When cut, that recorded text keeps the first line, an ellipsis and the end of the
 * text. terminationStatus pulls an exit status out of each kind of ExecutionError when one exists.
 * The coordinator tests set a failing build result or driver failure on a CoordinatorFixture and
 * wait for the failed activity. They then check the activity, completion, operation record, stage
 * records, log and posted notifications.
 */
#include "CoordinatorFixture.h"
#include "Models/Graphemes.h"
#include "Services/RunFailureText.h"
#include "support/TestMain.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

using Kind = RunnerActivity::Kind;
using Stage = RunnerOperationStage;
using StageOutcome = RunnerOperationStageOutcome;
using OptionalStatus = std::optional<qint32>;

namespace {

// A long build log whose last line is the one that matters.
QString longOutput(qsizetype lines)
{
    // Each line is about 70 ASCII bytes with its file number, so 2000 lines come to about 139,000
    // bytes, well over the 64 KiB cap. The final line has no trailing newline.
    QString text;
    for (qsizetype i = 0; i < lines; ++i)
        text += QStringLiteral(
                        "CompileSwift normal arm64 /Users/dev/SampleApp/Sources/File%1.swift\n")
                        .arg(i);
    return text + QStringLiteral("error: the last line");
}

} // namespace

class TestRunCoordinatorFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureText_data();
    void failureText();
    void aLongDescriptionKeepsItsFirstLineAndItsEnd_data();
    void aLongDescriptionKeepsItsFirstLineAndItsEnd();
    void terminationStatusOfExecutionErrors_data();
    void terminationStatusOfExecutionErrors();
    void aFailingBuild();
    void aFailingBuildWithNotificationsDisabled();
    void aWholeBuildLogAsTheFailure();
    void aLaunchThatEndsBeforeItsConfirmation();
};

void TestRunCoordinatorFailure::failureText_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("full");

    const QString unknown = QStringLiteral("Unknown error");
    // Empty and white-space-only descriptions fall back to "Unknown error" for the summary, the
    // message and the full text alike.
    QTest::newRow("empty") << QString() << unknown << unknown << unknown;
    QTest::newRow("only white space and line breaks")
            << QStringLiteral(" \n\t\r\n ") << unknown << unknown << unknown;
    // Surrounding blank lines and spaces are trimmed. The summary is only the first line, while
    // message and full text keep every line.
    QTest::newRow("three lines") << QStringLiteral("\n  first line\nsecond\nthird  \n")
                                 << QStringLiteral("first line")
                                 << QStringLiteral("first line\nsecond\nthird")
                                 << QStringLiteral("first line\nsecond\nthird");
    // The summary stops at the CR LF pair, but the pair is kept as is in the longer texts.
    QTest::newRow("carriage return and line feed")
            << QStringLiteral("one\r\ntwo") << QStringLiteral("one") << QStringLiteral("one\r\ntwo")
            << QStringLiteral("one\r\ntwo");
    // U+2028 counts as a line break for the summary.
    QTest::newRow("line separator")
            << QStringLiteral("one\u2028two") << QStringLiteral("one")
            << QStringLiteral("one\u2028two") << QStringLiteral("one\u2028two");
    // A single 600-character line is its own summary uncut, while the message is cut to 500
    // characters.
    const QString long600 = QString(600, QLatin1Char('a'));
    QTest::newRow("600 characters on one line")
            << long600 << long600 << long600.left(500) << long600;
}

void TestRunCoordinatorFailure::failureText()
{
    QFETCH(QString, description);
    QFETCH(QString, summary);
    QFETCH(QString, message);
    QFETCH(QString, full);

    const RunFailureText text = RunFailureText::make(description);
    QCOMPARE(text.summary, summary);
    QCOMPARE(text.message, message);
    QCOMPARE(text.fullDescription, full);
    // None of these rows comes near 64 KiB, so the recorded description equals the full one.
    QCOMPARE(text.recordedDescription, full);
}

void TestRunCoordinatorFailure::aLongDescriptionKeepsItsFirstLineAndItsEnd_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("keepsFirstLine");

    QTest::newRow("a build log of ASCII lines") << longOutput(2000) << true;
    // CR LF adds one byte per line; the first line is still kept, and the check splits on \r?\n so
    // the expected first line has no \r.
    QTest::newRow("lines ending in carriage return and line feed")
            << longOutput(2000).replace(QLatin1Char('\n'), QStringLiteral("\r\n")) << true;
    // A 40,000-character first line is more than half of the 65,536 kept bytes, so the record
    // drops it and begins with only the ellipsis.
    QTest::newRow("a first line longer than half of what is kept")
            << QString(40000, QLatin1Char('a')) + QLatin1Char('\n') + longOutput(2000) << false;
    // Four bytes each in UTF-8, two code units in the text.
    QTest::newRow("emoji with skin tones")
            << QString(40000, QLatin1Char('x'))
                       .replace(QLatin1Char('x'), QStringLiteral("\U0001F44D\U0001F3FD"))
            << false;
    // Each e plus U+0301 is 3 UTF-8 bytes, so 30,000 of them make 90,000 bytes on one line. The
    // cut must not split a letter from its accent.
    QTest::newRow("letters with combining accents")
            << QStringLiteral("e\u0301").repeated(30000) << false;
    // 65,536 ASCII bytes equal the cap exactly, so the limit is inclusive and nothing is cut.
    QTest::newRow("exactly 64 KiB is kept whole") << QString(64 * 1024, QLatin1Char('z')) << true;
}

void TestRunCoordinatorFailure::aLongDescriptionKeepsItsFirstLineAndItsEnd()
{
    QFETCH(QString, description);
    QFETCH(bool, keepsFirstLine);

    const RunFailureText text = RunFailureText::make(description);

    // The full description is never shortened, whatever its size.
    QCOMPARE(text.fullDescription, description);
    QVERIFY(text.recordedDescription.toUtf8().size() <= 64 * 1024);
    // The short texts come from the whole description.
    QCOMPARE(text.message, Graphemes::truncated(description, 500));
    // Within the cap, the recorded text is the description itself and the joint checks below don't
    // apply.
    if (description.toUtf8().size() <= 64 * 1024) {
        QCOMPARE(text.recordedDescription, description);
        return;
    }

    const QString firstLine
            = description.section(QRegularExpression(QStringLiteral("\r?\n")), 0, 0);
    // With the first line kept, the record reads first line, newline, ellipsis, newline, then the
    // end; otherwise it is the ellipsis followed directly by the end.
    const QString joint
            = keepsFirstLine ? firstLine + QStringLiteral("\n\u2026\n") : QStringLiteral("\u2026");
    QVERIFY(text.recordedDescription.startsWith(joint));
    const QString kept = text.recordedDescription.sliced(joint.size());
    QVERIFY(description.endsWith(kept));
    // The kept end must use nearly all of the cap, within 200 bytes, so the cut doesn't throw away
    // more than the joint needs.
    QVERIFY(kept.toUtf8().size() > 64 * 1024 - 200);
    const qsizetype start = description.size() - kept.size();
    if (keepsFirstLine) {
        // The end begins with a whole line.
        QCOMPARE(description.at(start - 1), QLatin1Char('\n'));
    } else {
        // Without a first line the cut may fall inside a line, but it must land on a grapheme
        // boundary so no emoji or accent is split.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, description);
        characters.setPosition(start);
        QVERIFY(characters.isAtBoundary());
    }
}

void TestRunCoordinatorFailure::terminationStatusOfExecutionErrors_data()
{
    QTest::addColumn<ExecutionError>("error");
    QTest::addColumn<OptionalStatus>("status");

    const Command launch = xcodebuildCommand();
    // A non-zero exit carries its code, so 149 becomes the status.
    QTest::newRow("non-zero exit of a step")
            << ExecutionError{CommandRunnerError::nonZeroExit(CommandResult{launch, 149, {}, {}})}
            << OptionalStatus(149);
    // A step that never started has no exit status.
    QTest::newRow("a step that could not start")
            << ExecutionError{CommandRunnerError::unableToLaunch(launch,
                                                                 QStringLiteral("No such file"))}
            << OptionalStatus();
    QTest::newRow("launch tool ended before confirming, status 1")
            << ExecutionError{StreamingProcessSessionError::exitedBeforeExpectedOutput(
                       launch, QStringLiteral("com.example:"), ExecutionTermination{1, {}, {}})}
            << OptionalStatus(1);
    // Without an exit code the termination yields no status, just as a timeout or a missing driver
    // does below.
    QTest::newRow("launch tool ended before confirming, no status")
            << ExecutionError{StreamingProcessSessionError::exitedBeforeExpectedOutput(
                       launch, QStringLiteral("com.example:"), ExecutionTermination{})}
            << OptionalStatus();
    QTest::newRow("no confirmation in time")
            << ExecutionError{StreamingProcessSessionError::timedOutWaitingForExpectedOutput(
                       launch, QStringLiteral("com.example:"))}
            << OptionalStatus();
    QTest::newRow("no driver") << ExecutionError{ExecutionDriverRegistryError::unavailable(
            ExecutionMode::debug)}
                               << OptionalStatus();
}

void TestRunCoordinatorFailure::terminationStatusOfExecutionErrors()
{
    QFETCH(ExecutionError, error);
    QFETCH(OptionalStatus, status);
    QCOMPARE(RunFailureText::terminationStatus(error), status);
}

void TestRunCoordinatorFailure::aFailingBuild()
{
    CoordinatorFixture f;
    // The build fails with exit code 65 and output ending in a newline, which the full description
    // drops.
    f.build->result = std::unexpected(buildExit(
            65,
            QStringLiteral(
                    "error: cannot find 'Foo' in scope\nerror: second\n** BUILD FAILED **\n")));

    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::failed));

    const QString full = QStringLiteral(
            "error: cannot find 'Foo' in scope\nerror: second\n** BUILD FAILED **");
    // The activity carries the full text, but the completion message is only the first line.
    QCOMPARE(f->activity(), RunnerActivity::failed(full));
    QCOMPARE(f->lastCompletion()->outcome, RunnerOperationOutcome::failed);
    QCOMPARE(f->lastCompletion()->message, QStringLiteral("error: cannot find 'Foo' in scope"));
    QCOMPARE(f->fullFailureDescription(), full);
    // A failed run leaves no active operation context behind.
    QVERIFY(!f->activeOperationContext());

    const RunnerOperationRecord record = f.record(*id);
    QCOMPARE(record.outcome, RunnerOperationOutcome::failed);
    QCOMPARE(record.state, RunnerOperationState::failed);
    QCOMPARE(record.message, full);
    // The build stage keeps the full text and exit status 65, while install stays pending because
    // the run stopped before reaching it.
    QCOMPARE(f.stage(*id, Stage::build).outcome, StageOutcome::failed);
    QCOMPARE(f.stage(*id, Stage::build).message, full);
    QCOMPARE(f.stage(*id, Stage::build).terminationStatus, 65);
    QCOMPARE(f.stage(*id, Stage::install).outcome, StageOutcome::pending);

    // The log ends with the build stage header, FAILED and the full text, and is marked complete.
    QVERIFY(f.logStore.text().endsWith(QStringLiteral("=== Quillstem stage: build ===\n\nFAILED\n")
                                       + full + QLatin1Char('\n')));
    QVERIFY(f.logStore.isComplete());

    // The fixture's notificationTests counter is 1 here and also with notifications disabled, so
    // it doesn't depend on whether anything is posted.
    QCOMPARE(f.notificationTests, 1);
    QCOMPARE(f.notifications->notifications.size(), 1);
    QCOMPARE(f.notifications->notifications.constFirst().configurationName,
             QStringLiteral("SampleApp"));
    QCOMPARE(f.notifications->notifications.constFirst().message,
             QStringLiteral("error: cannot find 'Foo' in scope"));
}

void TestRunCoordinatorFailure::aFailingBuildWithNotificationsDisabled()
{
    CoordinatorFixture f;
    // With notifications off nothing is posted, yet the record and the activity still carry the
    // failure text.
    f.notificationsEnabled = false;
    f.build->result = std::unexpected(buildExit(65, QStringLiteral("error: broken")));

    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::failed));

    QCOMPARE(f.notificationTests, 1);
    QVERIFY(f.notifications->notifications.isEmpty());
    QCOMPARE(f.record(*id).message, QStringLiteral("error: broken"));
    QCOMPARE(f->activity(), RunnerActivity::failed(QStringLiteral("error: broken")));
}

void TestRunCoordinatorFailure::aWholeBuildLogAsTheFailure()
{
    CoordinatorFixture f;
    // 3000 lines come to about 209,000 bytes, so the coordinator must store the truncated text,
    // not the whole log.
    const QString output = longOutput(3000);
    f.build->result = std::unexpected(buildExit(65, output));

    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::failed));

    // The expected text comes from RunFailureText::make itself. The full failure description, the
    // record, the build stage and the log must all hold that same cut text.
    const QString recorded = RunFailureText::make(output).recordedDescription;
    QVERIFY(recorded.startsWith(output.section(QLatin1Char('\n'), 0, 0)
                                + QStringLiteral("\n\u2026\nCompileSwift")));
    QVERIFY(recorded.endsWith(QStringLiteral("error: the last line")));
    QCOMPARE(f->fullFailureDescription(), recorded);
    QCOMPARE(f.record(*id).message, recorded);
    QCOMPARE(f.stage(*id, Stage::build).message, recorded);
    QVERIFY(f.logStore.text().endsWith(QStringLiteral("\nFAILED\n") + recorded
                                       + QLatin1Char('\n')));
    // The activity message is the first 500 characters of the whole output, which here spans
    // several lines. Completion and notification use only the first line.
    QCOMPARE(f->activity().message(), output.left(500));
    QCOMPARE(f->lastCompletion()->message, output.section(QLatin1Char('\n'), 0, 0));
    QCOMPARE(f.notifications->notifications.constFirst().message,
             output.section(QLatin1Char('\n'), 0, 0));
}

void TestRunCoordinatorFailure::aLaunchThatEndsBeforeItsConfirmation()
{
    CoordinatorFixture f;
    // The launch tool exits with status 1 before printing the expected prefix, after install has
    // already finished.
    f.driver->failure = ExecutionError{StreamingProcessSessionError::exitedBeforeExpectedOutput(
            xcodebuildCommand(),
            QStringLiteral("com.example.SampleApp:"),
            ExecutionTermination{1, {}, QStringLiteral("launch failed")})};

    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::failed));

    // Install succeeded before the failure, and launch takes status 1 from the termination, as
    // terminationStatus maps it.
    QCOMPARE(f.stage(*id, Stage::install).outcome, StageOutcome::succeeded);
    QCOMPARE(f.stage(*id, Stage::launch).outcome, StageOutcome::failed);
    QCOMPARE(f.stage(*id, Stage::launch).terminationStatus, 1);
    QCOMPARE(f.record(*id).message, f->fullFailureDescription());
}

QS_REGISTER_TEST(TestRunCoordinatorFailure);
#include "tst_RunCoordinatorFailure.moc"
