/*
 * Checks the diagnose-operation command against stored run records. Each data row pairs a
 * Scenario, a change applied to a record before it is stored, with the summary, failed stage,
 * termination status, likely cause and suggestion the diagnosis is expected to carry. diagnosis()
 * adds the record through the fixture, sends the request and compares the whole diagnosis, then
 * checks the wire form. An empty string or empty optional in a row means that field is expected
 * absent, and an '@' in a suggestion stands for the operation's id, known only once the record is
 * added. unknownOperation checks the error for an id that matches no stored record.
 */
#include "Models/JsonTextForms.h"
#include "OperationHistory.h"
#include "ServiceFixture.h"
#include "support/TestMain.h"

#include <QTest>

using namespace OperationHistory;

namespace {

using Change = std::function<void(RunnerOperationRecord &)>;

// What a record becomes before it is diagnosed.
struct Scenario
{
    // Passed to add() in diagnosis() along with the configuration, so it shapes the record the
    // command later reads.
    Change change;
};

} // namespace

// Lets Scenario serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Scenario)

class TestDiagnoseCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void diagnosis_data();
    void diagnosis();
    void unknownOperation();
};

void TestDiagnoseCommand::diagnosis_data()
{
    // The column order and types must match both the values streamed into each newRow and the
    // QFETCH calls in diagnosis(); QTest rejects a mismatch at run time.
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("failedStage");
    QTest::addColumn<std::optional<qint32>>("status");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("suggestion");
    // Empty values stand for "no field expected": diagnosis() leaves a field unset for an empty
    // string and passes the empty optional straight through.
    const QString noStage;
    const std::optional<qint32> noStatus;
    // A normal exit expects only a summary, with both trailing columns empty so no cause or
    // suggestion is set.
    QTest::newRow("succeeded") << Scenario{completing(RunnerOperationOutcome::succeeded,
                                                      QStringLiteral("The app exited normally."))}
                               << "App: succeeded \u2014 The app exited normally." << noStage
                               << noStatus << ""
                               << "";
    // With a plain "Build failed" message, only the general build sentence is expected; the rows
    // made in the loop below expect a specific kind appended.
    QTest::newRow("a failed build")
            << Scenario{completing(RunnerOperationOutcome::failed,
                                   QStringLiteral("Build failed"),
                                   65,
                                   RunnerOperationStage::build)}
            << "App: failed \u2014 Build failed"
            << "build" << std::optional<qint32>(65) << "Xcode reported a build failure."
            << "Run 'quillstem logs --operation @ --errors'.";
    // The failed stage is install, yet the expected cause and suggestion concern the launch: the
    // mixed-case time-out wording is expected to be recognised regardless of case and of the
    // recorded stage.
    QTest::newRow("a launch that timed out, failed in install")
            << Scenario{completing(RunnerOperationOutcome::failed,
                                   QStringLiteral("The LAUNCH Timed Out."),
                                   1,
                                   RunnerOperationStage::install)}
            << "App: failed \u2014 The LAUNCH Timed Out."
            << "install" << std::optional<qint32>(1)
            << "The app launch did not produce the confirmation Quillstem expected before its "
               "timeout."
            << "Inspect the launch-stage log with 'quillstem logs --operation @ --stage launch'.";
    // The record is never completed, so the summary reads "preparing" and no stage or status is
    // expected, but the time-out wording alone still brings the launch cause and suggestion.
    QTest::newRow("a launch time-out while still running")
            << Scenario{[](RunnerOperationRecord &record) {
                   record.message = QStringLiteral("launch timed out, retrying");
               }}
            << "App: preparing \u2014 launch timed out, retrying" << noStage << noStatus
            << "The app launch did not produce the confirmation Quillstem expected before its "
               "timeout."
            << "Inspect the launch-stage log with 'quillstem logs --operation @ --stage launch'.";
    // Completes the record as a failed build and then rewrites it as stopped; the expected build
    // cause shows that the failed stage, not the outcome, picks the cause, and noStatus matches
    // the nullopt status given here.
    QTest::newRow("a stopped build that failed") << Scenario{[](RunnerOperationRecord &record) {
        completing(RunnerOperationOutcome::failed,
                   QStringLiteral("x"),
                   std::nullopt,
                   RunnerOperationStage::build)(record);
        record.outcome = RunnerOperationOutcome::stopped;
        record.state = RunnerOperationState::stopped;
        record.message = QStringLiteral("Stopped");
    }} << "App: stopped \u2014 Stopped"
                                                 << "build" << noStatus
                                                 << "Xcode reported a build failure."
                                                 << "Run 'quillstem logs --operation @ --errors'.";
    // Begins the runtime stage five seconds after startedAt without completing, so the summary
    // reads "running", no cause is expected and the suggestion is to wait for the app to exit.
    QTest::newRow("running")
            << Scenario{[](RunnerOperationRecord &record) {
                   record.beginStage(RunnerOperationStage::runtime,
                                     startedAt.addSecs(5),
                                     QStringLiteral("App is running"));
               }}
            << "App: running \u2014 App is running" << noStage << noStatus << ""
            << "Wait for a milestone with 'quillstem operation wait @ --until exited'.";
    // A failure with no recognised wording expects the message itself, newline kept, as the cause
    // and the general tail-logs suggestion.
    QTest::newRow("failed otherwise, several lines")
            << Scenario{completing(RunnerOperationOutcome::failed,
                                   QStringLiteral("Install failed\nsimctl said no"),
                                   std::nullopt,
                                   RunnerOperationStage::install)}
            << "App: failed \u2014 Install failed\nsimctl said no"
            << "install" << noStatus << "Install failed\nsimctl said no"
            << "Inspect retained logs with 'quillstem logs --operation @ --tail 100'.";
    // The kind, where the record's end of the output shows it.
    const QString link = QStringLiteral(
            "Undefined symbol _foo, referenced from main in main.o\n\nUndefined symbols for "
            "architecture arm64:\n  \"_foo\", referenced from:\n      main in main.o\n"
            "ld: symbol(s) not found for architecture arm64\n** BUILD FAILED **");
    const QString step = QStringLiteral(
            "Build step \"Lint\" failed: lint: command not found\n\n"
            "PhaseScriptExecution Lint /tmp/S.sh\n\n/tmp/S.sh: line 1: lint: command not found\n"
            "Command PhaseScriptExecution failed with a nonzero exit code");
    const QString signing = QStringLiteral(
            "No profile matching 'App' found:  Xcode couldn't find a profile matching 'App'.\n\n"
            "Check dependencies\nNo profile matching 'App' found:  Xcode couldn't find a profile "
            "matching 'App'.");
    const QString crash = QStringLiteral(
            "App ended by signal 6 (SIGABRT): Fatal error: oops\n\nReady\nFatal error: oops");
    const QString errors = QStringLiteral("Run 'quillstem logs --operation @ --errors'.");
    // Each tuple becomes one row failing in the build stage with status 65; the expected cause
    // appends the kind, e.g. "Xcode reported a build failure: a build step failed.", and every row
    // expects the errors suggestion.
    for (const auto &[name, message, kind] :
         {std::tuple{"a linker that misses a symbol", link, "the linker could not find symbols"},
          std::tuple{"a build step", step, "a build step failed"},
          std::tuple{"signing", signing, "signing needs a development team or profile"}}) {
        QTest::newRow(name) << Scenario{completing(
                RunnerOperationOutcome::failed, message, 65, RunnerOperationStage::build)}
                            << QStringLiteral("App: failed \u2014 ") + message << "build"
                            << std::optional<qint32>(65)
                            << QStringLiteral("Xcode reported a build failure: %1.").arg(kind)
                            << errors;
    }
    // The app was launched, then ended: the run reached the app's end.
    const auto launchedThen = [](Change end) {
        // The change first begins the launch stage one second after startedAt and only then
        // applies the given ending, so the record shows the app was launched before it ended.
        return Scenario{[end](RunnerOperationRecord &record) {
            record.beginStage(RunnerOperationStage::launch,
                              startedAt.addSecs(1),
                              QStringLiteral("Launching"));
            end(record);
        }};
    };
    // Status 6 in the runtime stage after a launch: the expected cause prefixes "The run failed:
    // the app crashed." to the full message.
    QTest::newRow("a crashed app")
            << launchedThen(completing(
                       RunnerOperationOutcome::failed, crash, 6, RunnerOperationStage::runtime))
            << QStringLiteral("App: failed \u2014 ") + crash << "runtime"
            << std::optional<qint32>(6)
            << QStringLiteral("The run failed: the app crashed. ") + crash
            << "Inspect retained logs with 'quillstem logs --operation @ --tail 100'.";
    // Its sentence reads like an app's end; the run never reached its app.
    const QString silentTool = QStringLiteral("xcrun exited with status 1.");
    // No launch stage was begun and the failure sits in the launch stage, so the message is
    // expected back unchanged as the cause rather than read as a crash.
    QTest::newRow("a launch tool that failed silently")
            << Scenario{completing(
                       RunnerOperationOutcome::failed, silentTool, 1, RunnerOperationStage::launch)}
            << QStringLiteral("App: failed \u2014 ") + silentTool << "launch"
            << std::optional<qint32>(1) << silentTool
            << "Inspect retained logs with 'quillstem logs --operation @ --tail 100'.";
    // A stopped outcome expects a fixed cause and no suggestion.
    QTest::newRow("stopped") << Scenario{completing(RunnerOperationOutcome::stopped,
                                                    QStringLiteral("Stopped by user."))}
                             << "App: stopped \u2014 Stopped by user." << noStage << noStatus
                             << "The operation was stopped before completion."
                             << "";
}

void TestDiagnoseCommand::diagnosis()
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, summary);
    QFETCH(QString, failedStage);
    QFETCH(std::optional<qint32>, status);
    QFETCH(QString, cause);
    QFETCH(QString, suggestion);
    // A fresh fixture per row keeps records from one row out of the next.
    ServiceFixture f;
    // The id returned here is needed both to address the request and to fill '@' in the expected
    // suggestion.
    const QUuid id = add(f.operationStore,
                         ConfigurationFixtures::configuration(QStringLiteral("App")),
                         scenario.change);
    QuillstemCommandRequest request
            = ServiceFixture::request(QuillstemCommandName::diagnoseOperation);
    request.operationID = id;

    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    // A successful diagnosis is expected to carry no message.
    QVERIFY(!response.message);
    QuillstemCommandDiagnosis expected;
    expected.operationID = id;
    expected.summary = summary;
    // Optional fields stay unset when the row leaves them empty, so the comparison also checks
    // that the response leaves them absent.
    if (!failedStage.isEmpty())
        expected.failedStage = failedStage;
    expected.terminationStatus = status;
    if (!cause.isEmpty())
        expected.likelyCause = cause;
    // E.g. "Run 'quillstem logs --operation @ --errors'." becomes that command with the formatted
    // id in place of '@'.
    if (!suggestion.isEmpty())
        expected.suggestions
                = {QString(suggestion).replace(QLatin1Char('@'), Json::formatUuid(id))};
    QCOMPARE(*response.diagnosis, expected);
    // Every row, including those with no suggestion, must still serialise a suggestions key in the
    // wire diagnosis.
    QVERIFY(ServiceFixture::wire(response)
                    .value(QLatin1String("diagnosis"))
                    .toObject()
                    .contains(QLatin1String("suggestions")));
}

// A record exists, but the request names a newly created id, so the lookup is expected to fail
// with exactly one suggestion.
void TestDiagnoseCommand::unknownOperation()
{
    ServiceFixture f;
    add(f.operationStore, ConfigurationFixtures::configuration(QStringLiteral("App")));
    QuillstemCommandRequest request
            = ServiceFixture::request(QuillstemCommandName::diagnoseOperation);
    request.operationID = QUuid::createUuid();
    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(response.error->code, QStringLiteral("operation_not_found"));
    QCOMPARE(response.error->suggestions.size(), 1);
}

// Registers the class with the shared test main.
QS_REGISTER_TEST(TestDiagnoseCommand);
#include "tst_DiagnoseCommand.moc"
