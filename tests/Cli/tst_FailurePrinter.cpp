/*
 * Checks the text CliFailurePrinter::explanation gives for a failed operation record. Each row
 * builds the record with failedRun, where the first three stages always succeed and only the
 * launch and runtime outcomes vary. The message's first paragraph is the headline, and the app's
 * output lines follow a blank line. The expected string shows when an app's lines and end are
 * printed. It also shows when nothing is printed, as for rows whose launch failed, even though
 * their headline reads like an app's exit.
 */
#include "CliFailurePrinter.h"
#include "support/TestMain.h"

#include <QTest>

#include <csignal>

// QTest::addColumn and QFETCH need the record registered as a metatype so it can be a data column.
Q_DECLARE_METATYPE(QuillstemCommandOperationRecord)

namespace {

// Only the stage name and outcome are set, from Latin-1 literals; every other field keeps its
// default.
QuillstemCommandStageResult stage(const char *name, const char *outcome)
{
    QuillstemCommandStageResult result;
    result.stage = QString::fromLatin1(name);
    result.outcome = QString::fromLatin1(outcome);
    return result;
}

// State and outcome are "failed" for every row, and preparing, build and install always succeed.
// The launch and runtime outcomes are the only signal of whether the app actually ran.
QuillstemCommandOperationRecord failedRun(const QString &message,
                                          const char *launchOutcome,
                                          const char *runtimeOutcome)
{
    QuillstemCommandOperationRecord record;
    record.state = QStringLiteral("failed");
    record.outcome = QuillstemCommandOutcome::failed;
    record.message = message;
    record.stages = {stage("preparing", "succeeded"),
                     stage("build", "succeeded"),
                     stage("install", "succeeded"),
                     stage("launch", launchOutcome),
                     stage("runtime", runtimeOutcome)};
    return record;
}

} // namespace

// What the tool prints under a failed run's headline: an app's last lines and its end, only for
// a run whose record says the app was launched, whatever the headline's wording.
class TestFailurePrinter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void explanationOfARun_data();
    void explanationOfARun();
};

void TestFailurePrinter::explanationOfARun_data()
{
    QTest::addColumn<QuillstemCommandOperationRecord>("record");
    QTest::addColumn<QString>("printed");

    // Filling in SIGTRAP from csignal keeps the headline and the expected sentence on the same
    // platform value of the signal.
    const QString trapped
            = QStringLiteral("SampleApp ended by signal %1 (SIGTRAP): Fatal error: oops")
                      .arg(SIGTRAP);
    // The lines after the blank line appear again, each indented by two spaces under a heading.
    // The closing sentence is rebuilt from the headline's signal clause, not from the output.
    QTest::newRow("an app that crashed while running")
            << failedRun(trapped + QStringLiteral("\n\nLoading\nFatal error: oops"),
                         "succeeded",
                         "failed")
            << QStringLiteral("The app's last lines:\n  Loading\n  Fatal error: oops\n"
                              "It ended with signal %1 (SIGTRAP).")
                       .arg(SIGTRAP);
    // The record says what was not saved after the app's lines: none of them.
    QTest::newRow("an app that crashed, the last-run copy of the log not saved")
            << failedRun(trapped
                                 + QStringLiteral("\n\nLoading\nFatal error: oops\n\nThe last-run "
                                                  "copy of the log was not saved. Could not "
                                                  "write /home/me/last-run.log: disk full."),
                         "succeeded",
                         "failed")
            << QStringLiteral("The app's last lines:\n  Loading\n  Fatal error: oops\n"
                              "It ended with signal %1 (SIGTRAP).")
                       .arg(SIGTRAP);
    // With no blank-line section there are no last lines to show, so only the sentence about the
    // end, taken from "exited with status 3", is expected.
    QTest::newRow("an app that exited at once, nothing written")
            << failedRun(QStringLiteral("SampleApp exited with status 3."), "succeeded", "failed")
            << QStringLiteral("It ended with exit status 3.");
    // Its sentence has an app's end's shape, but no app ran.
    QTest::newRow("a launch tool that failed silently")
            << failedRun(QStringLiteral("xcrun exited with status 1."), "failed", "pending")
            << QString();
    // Output kept after the blank line is still not printed, because the launch stage failed and
    // the runtime stage is still pending.
    QTest::newRow("a launch tool that failed, its output kept")
            << failedRun(QStringLiteral("xcrun exited with status 1.\n\nsimctl: no such device"),
                         "failed",
                         "pending")
            << QString();
}

// An empty expected string means the printer has nothing to add under the headline for that
// record.
void TestFailurePrinter::explanationOfARun()
{
    QFETCH(QuillstemCommandOperationRecord, record);
    QFETCH(QString, printed);
    QCOMPARE(CliFailurePrinter::explanation(record), printed);
}

QS_REGISTER_TEST(TestFailurePrinter);
#include "tst_FailurePrinter.moc"
