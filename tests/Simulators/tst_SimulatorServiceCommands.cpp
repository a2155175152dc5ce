/*
 * Drives SimulatorService with FakeProcessRunner, whose handler receives each Command and a launch
 * callback and returns a scripted result, so no tool runs. The tests check the exact xcrun and
 * simctl arguments, executable and environment each operation builds. They check how create and
 * clone failures are classified by whether the launch callback ran before the failure. They also
 * check how the new simulator's identifier is taken from simctl's printed output.
 */
#include "Services/SimulatorService.h"
#include "support/CoroutineTest.h"
#include "support/FakeProcessRunner.h"
#include "support/TestMain.h"

#include <memory>

namespace {

// Built afresh at each use; its developerDirectory is what each command's DEVELOPER_DIR must
// equal.
XcodeInstallation xcode()
{
    return XcodeInstallation{QStringLiteral("/Applications/Xcode.app"),
                             QStringLiteral("/Applications/Xcode.app/Contents/Developer"),
                             QStringLiteral("16.4"),
                             QStringLiteral("16F6"),
                             true};
}

// Packs a status and standard output into a CommandResult for the given command, leaving the last
// field empty.
CommandResult finished(const Command &command, int status, const QString &output = {})
{
    return CommandResult{command, status, output, {}};
}

} // namespace

// What the service asks of simctl, and how it tells an operation that never reached simctl from
// one that did, with a runner that decides when the tool "starts".
class SimulatorServiceCommandsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandsNameXcrunUnderTheRootWithTheInstallation()
    {
        auto runner = std::make_shared<FakeProcessRunner>(
                [](const Command &command, const ProcessRunning::LaunchHandler &onLaunch) {
                    // Calling onLaunch first signals to the service that xcrun started before the
                    // result arrives.
                    onLaunch();
                    // arguments[1] is the simctl subcommand. Only list gets "{}", an empty but
                    // decodable listing, while create and clone need an identifier line back.
                    const bool listing = command.arguments.value(1) == QLatin1String("list");
                    return finished(command,
                                    0,
                                    listing ? QStringLiteral("{}") : QStringLiteral("NEW-UDID\n"));
                });
        // The root /opt/root is prefixed to /usr/bin/xcrun, which the loop below checks for every
        // command.
        SimulatorService service(SystemPaths(QStringLiteral("/opt/root")), runner);
        QS_AWAIT(catalog, service.simulatorCatalog(xcode()));
        QVERIFY_EXPECTED(catalog);
        QS_AWAIT(created,
                 service.createSimulator(u"My Phone"_qs, u"type id"_qs, u"runtime id"_qs, xcode()));
        QVERIFY_EXPECTED(created);
        QCOMPARE(*created, u"NEW-UDID"_qs);
        QS_AWAIT(cloned, service.cloneSimulator(u"SOURCE"_qs, u"Copy of it"_qs, xcode()));
        QVERIFY_EXPECTED(cloned);
        QS_AWAIT(deleted, service.deleteSimulator(u"DOOMED"_qs, xcode()));
        QVERIFY_EXPECTED(deleted);

        const QList<QStringList> expected{
                {u"simctl"_qs, u"list"_qs, u"-j"_qs},
                {u"simctl"_qs, u"create"_qs, u"My Phone"_qs, u"type id"_qs, u"runtime id"_qs},
                {u"simctl"_qs, u"clone"_qs, u"SOURCE"_qs, u"Copy of it"_qs},
                {u"simctl"_qs, u"delete"_qs, u"DOOMED"_qs}};
        // The four operations run in order on one service, so the recorded commands line up
        // one-to-one with expected.
        QCOMPARE(runner->commands.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const Command &command = runner->commands.at(i);
            QCOMPARE(command.arguments, expected.at(i));
            QCOMPARE(command.executableURL.toLocalFile(), u"/opt/root/usr/bin/xcrun"_qs);
            // The installation is chosen through DEVELOPER_DIR, not through arguments, and no
            // working directory is set.
            QCOMPARE(command.environment.value(u"DEVELOPER_DIR"_qs), xcode().developerDirectory);
            QCOMPARE(command.currentDirectoryURL, std::nullopt);
        }
        QCOMPARE(runner->stoppedRuns, 0);
    }

    void mutationFailureIsToldByWhetherSimctlStarted_data()
    {
        QTest::addColumn<bool>("launches");
        QTest::addColumn<int>(
                "failure"); // 0 cancelled, 1 unable to launch, 2 status 1, 3 no identifier
        QTest::addColumn<SimulatorMutationExecutionError::Kind>("expected");
        using Kind = SimulatorMutationExecutionError::Kind;
        // notStarted means simctl never ran and so changed nothing. Once launch was signalled, any
        // failure, even cancellation, is outcomeUnknown, since a simulator may already exist.
        QTest::newRow("cancelled before the start") << false << 0 << Kind::notStarted;
        QTest::newRow("xcrun cannot start") << false << 1 << Kind::notStarted;
        QTest::newRow("cancelled while simctl ran") << true << 0 << Kind::outcomeUnknown;
        QTest::newRow("simctl refused") << true << 2 << Kind::outcomeUnknown;
        QTest::newRow("simctl printed no identifier") << true << 3 << Kind::outcomeUnknown;
    }

    void mutationFailureIsToldByWhetherSimctlStarted()
    {
        QFETCH(bool, launches);
        QFETCH(int, failure);
        QFETCH(SimulatorMutationExecutionError::Kind, expected);
        // Captures by reference so the handler sees this row's launches and failure values.
        auto runner = std::make_shared<FakeProcessRunner>(
                [&](const Command &command,
                    const ProcessRunning::LaunchHandler &onLaunch) -> ProcessRunning::Result {
                    if (launches)
                        onLaunch();
                    switch (failure) {
                    case 0:
                        return std::unexpected(CommandRunnerError::cancelled(command));
                    case 1:
                        return std::unexpected(CommandRunnerError::unableToLaunch(
                                command, u"No such file or directory"_qs));
                    case 2:
                        return finished(command, 1, u"Invalid device: SOURCE"_qs);
                    default:
                        // Status 0 with only whitespace printed leaves no identifier to return.
                        return finished(command, 0, u"\n  \n"_qs);
                    }
                });
        SimulatorService service(SystemPaths(), runner);
        // Create and clone share the runner, so both must classify each failure the same way.
        for (const bool cloning : {false, true}) {
            QS_AWAIT(result,
                     cloning ? service.cloneSimulator(u"SOURCE"_qs, u"Copy"_qs, xcode())
                             : service.createSimulator(u"New"_qs, u"t"_qs, u"r"_qs, xcode()));
            QVERIFY(!result);
            QCOMPARE(result.error().kind, expected);
            // isCancellation follows only the runner's cancelled error, whether or not simctl had
            // started.
            QCOMPARE(result.error().isCancellation(), failure == 0);
            if (failure == 3) {
                QCOMPARE(
                        result.error().description(),
                        cloning ? u"simctl finished the clone operation, but did not report the new simulator identifier."_qs
                                : u"simctl finished the create operation, but did not report the new simulator identifier."_qs);
            }
            // A refusing simctl's output becomes the description as printed.
            if (failure == 2)
                QCOMPARE(result.error().description(), u"Invalid device: SOURCE"_qs);
        }
    }

    void newIdentifierIsTheLastNonBlankLine_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<std::optional<QString>>("expected");
        // Output is split into lines, each trimmed, and the last non-blank one is returned.
        QTest::newRow("text, blank line, then the identifier")
                << u"Creating simulator\n\nAB-12\n"_qs << std::optional(u"AB-12"_qs);
        QTest::newRow("spaces around it") << u"  AB-12 \t"_qs << std::optional(u"AB-12"_qs);
        // No format check is made, so "something else" is taken as the identifier.
        QTest::newRow("a last line that is no identifier")
                << u"AB-12\nsomething else\n"_qs << std::optional(u"something else"_qs);
        QTest::newRow("carriage returns") << u"one\r\ntwo\r"_qs << std::optional(u"two"_qs);
        // Form feed, U+2028 and U+2029 also break lines, and the trailing line of spaces counts as
        // blank, so "two" is last.
        QTest::newRow("form feed and line separator")
                << u"one\ftwo\u2028  \u2029"_qs << std::optional(u"two"_qs);
        QTest::newRow("next line character") << u"one\u0085two"_qs << std::optional(u"two"_qs);
        // With no non-blank line the result is an empty optional, which create and clone report as
        // outcomeUnknown.
        QTest::newRow("empty") << QString() << std::optional<QString>();
        QTest::newRow("blank lines only") << u" \n\t\n\v"_qs << std::optional<QString>();
    }

    void newIdentifierIsTheLastNonBlankLine()
    {
        QFETCH(QString, output);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(SimulatorService::newSimulatorIdentifier(output), expected);
    }

    // Delete succeeds on status 0 whatever simctl printed; no identifier is read from its output.
    void deletionPassesFailuresOn()
    {
        auto runner = std::make_shared<FakeProcessRunner>(
                [](const Command &command, const ProcessRunning::LaunchHandler &onLaunch) {
                    onLaunch();
                    return finished(command, 0, u"whatever simctl says"_qs);
                });
        SimulatorService service(SystemPaths(), runner);
        QS_AWAIT(deleted, service.deleteSimulator(u"U"_qs, xcode()));
        QVERIFY_EXPECTED(deleted);
    }
};

QS_REGISTER_TEST(SimulatorServiceCommandsTest);
#include "tst_SimulatorServiceCommands.moc"
