#include "CoordinatorFixture.h"
#include "support/TestMain.h"

#include <QDir>

using Kind = RunnerActivity::Kind;

// A run whose log cannot be written says so where its end is recorded, whatever the end: the
// log's absence is never left unexplained.
class TestRunCoordinatorUnsavedLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theEndSaysTheLogWasNotSaved_data();
    void theEndSaysTheLogWasNotSaved();
};

void TestRunCoordinatorUnsavedLog::theEndSaysTheLogWasNotSaved_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<RunnerOperationOutcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::newRow("stopped during the build")
            << "stop" << RunnerOperationOutcome::stopped << "Stopped by user.";
    QTest::newRow("failed build") << "failure" << RunnerOperationOutcome::failed
                                  << "error: no such module 'Foo'";
    QTest::newRow("build that succeeded")
            << "success" << RunnerOperationOutcome::succeeded << "Build succeeded for SampleApp.";
}

void TestRunCoordinatorUnsavedLog::theEndSaysTheLogWasNotSaved()
{
    QFETCH(QString, end);
    QFETCH(RunnerOperationOutcome, outcome);
    QFETCH(QString, message);
    CoordinatorFixture f;
    // A folder where the log goes: its write fails, for root too.
    QVERIFY(QDir().mkpath(f.logStore.filePath() + QStringLiteral("/in the way")));
    RunnerWorkflowKind kind = RunnerWorkflowKind::run;
    if (end == QLatin1String("stop")) {
        f.build->holds = true;
    } else if (end == QLatin1String("failure")) {
        f.build->result = std::unexpected(
                BuildServiceError::commandFailed(CommandRunnerError::nonZeroExit(CommandResult{
                        Command{}, 65, {}, QStringLiteral("error: no such module 'Foo'")})));
    } else {
        kind = RunnerWorkflowKind::build;
    }

    const auto id = f.start(RunConfigurations::onSimulator(), kind);
    QVERIFY(id);
    if (end == QLatin1String("stop")) {
        QVERIFY(f.waitForActivity(Kind::building));
        f->stop();
    }
    QVERIFY(QuillstemTest::waitUntil([&] { return f->lastCompletion().has_value(); }));

    QVERIFY(f.logStore.lastWriteError());
    const QString note = QStringLiteral("The run log was not saved. ")
            + f.logStore.lastWriteError()->description();
    QVERIFY2(note.startsWith(QStringLiteral("The run log was not saved. Could not write %1: ")
                                     .arg(f.logStore.filePath())),
             qPrintable(note));
    QCOMPARE(f->lastCompletion()->outcome, outcome);
    QCOMPARE(f->lastCompletion()->message, message + QLatin1Char(' ') + note);
    const RunnerOperationRecord record = f.record(*id);
    QCOMPARE(record.outcome, outcome);
    const QChar separator
            = outcome == RunnerOperationOutcome::failed ? QLatin1Char('\n') : QLatin1Char(' ');
    QCOMPARE(record.message, message + separator + note);
}

QS_REGISTER_TEST(TestRunCoordinatorUnsavedLog);
#include "tst_RunCoordinatorUnsavedLog.moc"
