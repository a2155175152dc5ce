#include "CoordinatorFixture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tuple>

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
    QTest::addColumn<bool>("ownLogFails");
    const std::tuple<const char *, const char *, RunnerOperationOutcome, const char *> ends[] = {
            {"stopped during the build",
             "stop",
             RunnerOperationOutcome::stopped,
             "Stopped by user."},
            {"failed build",
             "failure",
             RunnerOperationOutcome::failed,
             "error: no such module 'Foo'"},
            {"build that succeeded",
             "success",
             RunnerOperationOutcome::succeeded,
             "Build succeeded for SampleApp."},
    };
    for (const auto &[name, end, outcome, message] : ends) {
        QTest::addRow("%s, only last-run.log unwritable", name)
                << end << outcome << message << false;
        QTest::addRow("%s, the operation's log unwritable", name)
                << end << outcome << message << true;
    }
}

void TestRunCoordinatorUnsavedLog::theEndSaysTheLogWasNotSaved()
{
    QFETCH(QString, end);
    QFETCH(RunnerOperationOutcome, outcome);
    QFETCH(QString, message);
    QFETCH(bool, ownLogFails);
    CoordinatorFixture f;
    // A folder where the log goes, or a file where the operations' logs go: its write fails,
    // for root too.
    if (ownLogFails) {
        QVERIFY(QDir().mkpath(QFileInfo(f.logStore.operationLogsDirectory()).absolutePath()));
        QFile inTheWay(f.logStore.operationLogsDirectory());
        QVERIFY(inTheWay.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(f.logStore.filePath() + QStringLiteral("/in the way")));
    }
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
    // Only what is missing is said missing: with the operation's own log written and served,
    // that is the last run's copy.
    const QString note = (ownLogFails ? QStringLiteral("The run log was not saved. ")
                                      : QStringLiteral("The last-run copy of the log was not "
                                                       "saved. "))
            + f.logStore.lastWriteError()->description();
    const QString unwritten
            = ownLogFails ? f.logStore.operationLogsDirectory() : f.logStore.filePath();
    QVERIFY2(f.logStore.lastWriteError()->path.startsWith(unwritten), qPrintable(note));
    QVERIFY2(note.contains(QStringLiteral("Could not write ") + unwritten), qPrintable(note));
    QFile ownLog(f.logStore.operationLogFilePath(*id));
    QCOMPARE(ownLog.open(QIODevice::ReadOnly), !ownLogFails);
    if (!ownLogFails)
        QCOMPARE(QString::fromUtf8(ownLog.readAll()), f.logStore.text());
    QCOMPARE(f->lastCompletion()->outcome, outcome);
    QCOMPARE(f->lastCompletion()->message, message + QLatin1Char(' ') + note);
    const RunnerOperationRecord record = f.record(*id);
    QCOMPARE(record.outcome, outcome);
    // A failure's note is a paragraph of its own: the output its description ends with is not
    // read on into it.
    const QString separator = outcome == RunnerOperationOutcome::failed ? QStringLiteral("\n\n")
                                                                        : QStringLiteral(" ");
    QCOMPARE(record.message, message + separator + note);
}

QS_REGISTER_TEST(TestRunCoordinatorUnsavedLog);
#include "tst_RunCoordinatorUnsavedLog.moc"
