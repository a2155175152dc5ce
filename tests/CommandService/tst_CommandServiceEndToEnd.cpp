#include "Execution/StandinFixture.h"
#include "ServiceFixture.h"
#include "SocketChannel.h"
#include "support/ProcessGuard.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Serves both as the destination reference for configurations and as the device type of created
// simulators; discovery is checked to offer a destination with exactly this name.
const QString iPhone = QStringLiteral("iPhone 16");

// A bounded pause between polls, not a condition. The spies exist only during this call, so
// earlier changes are missed and the caller reads status again anyway. It returns true if activity
// changed within 250 ms or the log text changed meanwhile; its one caller ignores the result.
bool waitForChange(const ServiceFixture &f)
{
    QSignalSpy changes(f.runCoordinator.get(), &RunCoordinator::activityChanged);
    QSignalSpy log(&f.logStore, &RunLogStore::textChanged);
    return changes.wait(250) || !log.isEmpty();
}

QJsonObject diagnostic(const QString &message, int line, int column)
{
    return QJsonObject{{QStringLiteral("file"), QStringLiteral("SampleApp/ContentView.swift")},
                       {QStringLiteral("line"), line},
                       {QStringLiteral("column"), column},
                       {QStringLiteral("message"), message}};
}

} // namespace

// The whole road with the real build service and run driver over the stand-in toolchain: through
// the service, and through the real server and socket as a client sees it.
class TestCommandServiceEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Arming before the root is made and verifying after it is reset makes the check span the
        // root's whole life.
        m_guard.arm();
        m_root = std::make_unique<StandinRoot>();
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    }
    void cleanup()
    {
        // Reset before verify, so the root's teardown is finished before the guard is asked about
        // leftovers.
        m_root.reset();
        const QString leak = m_guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void runOnASimulatorAndStopIt();
    void buildThroughTheSocket();
    void simulatorsCreatedAndClonedThroughTheSocket();
    void aFailingBuildThroughTheSocket();

private:
    ProcessGuard m_guard;
    std::unique_ptr<StandinRoot> m_root;
};

void TestCommandServiceEndToEnd::runOnASimulatorAndStopIt()
{
    ServiceFixture f(m_root.get(), ServiceFixture::Engine::standin);
    // No name is given, so the service derives one from scheme and destination. Being the first
    // configuration, it is the active one, which is why start below needs no configuration
    // reference.
    QuillstemCommandRequest create
            = ServiceFixture::request(QuillstemCommandName::createConfiguration);
    create.projectPath = m_root->sampleProjectPath();
    create.destinationReference = iPhone;
    QCOMPARE(outcome(f.send(create)), QStringLiteral("ok"));

    QuillstemCommandRequest start = ServiceFixture::request(QuillstemCommandName::start);
    start.operation = QuillstemRequestedOperation::run;
    const QuillstemCommandResponse started = f.send(start);
    QCOMPARE(outcome(started), QStringLiteral("ok"));
    // Dereferenced without a check: an ok answer to start carries the new operation's ID, which
    // stop, show and diagnose use below.
    const QUuid id = *started.operationID;

    // Follow the log until the app says it is ready.
    QString log;
    // The first read carries no generation or offset. Each later read hands back the chunk's
    // generation and nextOffset, so only new text arrives and the accumulated log has no repeats.
    QuillstemCommandRequest read = ServiceFixture::request(QuillstemCommandName::readLog);
    QVERIFY(QuillstemTest::waitUntil([&] {
        const QuillstemCommandLogChunk chunk = *f.send(read).log;
        log += chunk.text;
        read.logGeneration = chunk.generation;
        read.logOffset = chunk.nextOffset;
        return log.contains(QLatin1String("Ready\n"));
    }));
    // The log and the coordinator's activity are separate things, so running is awaited on its own
    // before status is read.
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return f.runCoordinator->activity() == RunnerActivity::running(); }));
    const QuillstemCommandStatus running = *f.send(QuillstemCommandName::status).status;
    QCOMPARE(running.activity, QStringLiteral("running"));
    QVERIFY(running.launchedProcessIdentifier);

    // Stops by operation ID. The reply names the derived configuration name, scheme and
    // destination joined by a dash. The stop ends asynchronously, hence the wait for a non-busy
    // activity.
    QuillstemCommandRequest stop = ServiceFixture::request(QuillstemCommandName::stopOperation);
    stop.operationID = id;
    const QuillstemCommandResponse stopping = f.send(stop);
    QCOMPARE(outcome(stopping), QStringLiteral("ok"));
    QCOMPARE(*stopping.message, QStringLiteral("Stop requested for SampleApp \u2014 iPhone 16."));
    QVERIFY(QuillstemTest::waitUntil([&] { return !f.runCoordinator->activity().isBusy(); }));

    QuillstemCommandRequest show = ServiceFixture::request(QuillstemCommandName::showOperation);
    show.operationID = id;
    const QuillstemCommandOperationRecord record = *f.send(show).operationRecord;
    QCOMPARE(record.outcome, QuillstemCommandOutcome::stopped);
    QCOMPARE(record.state, QStringLiteral("stopped"));
    QVERIFY(record.logSummary);
    QVERIFY(record.logSummary->stages.contains(QLatin1String("runtime")));

    QuillstemCommandRequest diagnose
            = ServiceFixture::request(QuillstemCommandName::diagnoseOperation);
    diagnose.operationID = id;
    QCOMPARE(*f.send(diagnose).diagnosis->likelyCause,
             QStringLiteral("The operation was stopped before completion."));

    // Again, stopped by "stop" this time.
    const QuillstemCommandResponse again = f.send(start);
    QCOMPARE(outcome(again), QStringLiteral("ok"));
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return f.runCoordinator->activity() == RunnerActivity::running(); }));
    // A plain stop names no operation and acts on the current one. Its reply already reports
    // stopping, and its active operation is the second start's new ID.
    const QuillstemCommandResponse stopped = f.send(QuillstemCommandName::stop);
    QCOMPARE(*stopped.message, QStringLiteral("Stop requested."));
    QCOMPARE(stopped.status->activity, QStringLiteral("stopping"));
    QCOMPARE(stopped.status->activeOperation->id, *again.operationID);
    QVERIFY(QuillstemTest::waitUntil([&] { return !f.runCoordinator->activity().isBusy(); }));
    // Once the run is idle, lastCompletion belongs to the second run and the launched process
    // identifier is gone.
    const QuillstemCommandStatus after = *f.send(QuillstemCommandName::status).status;
    QCOMPARE(after.activity, QStringLiteral("idle"));
    QCOMPARE(after.lastCompletion->operation.id, *again.operationID);
    QCOMPARE(after.lastCompletion->outcome, QuillstemCommandOutcome::stopped);
    QVERIFY(!after.launchedProcessIdentifier);
}

void TestCommandServiceEndToEnd::buildThroughTheSocket()
{
    ServiceFixture f(m_root.get(), ServiceFixture::Engine::standin);
    SocketChannel channel(f);
    QVERIFY_EXPECTED(channel.server().start());
    // Every request below goes through the socket to the started server rather than straight into
    // the fixture.
    const auto ask = [&](const QuillstemCommandRequest &request) {
        return channel.ask(request);
    };

    // Discovery is pointed at the folder. It selects the SampleApp scheme and the sample project
    // inside it, and those values feed the create request.
    QuillstemCommandRequest discover = ServiceFixture::request(QuillstemCommandName::discover);
    discover.projectPath = m_root->pathOf(QStringLiteral("/Projects/SampleApp"));
    const QuillstemCommandResponse discovered = ask(discover);
    QCOMPARE(outcome(discovered), QStringLiteral("ok"));
    QCOMPARE(discovered.discovery->selectedScheme, QStringLiteral("SampleApp"));
    QCOMPARE(discovered.discovery->selectedProjectPath, m_root->sampleProjectPath());
    QVERIFY(std::any_of(discovered.discovery->destinations.cbegin(),
                        discovered.discovery->destinations.cend(),
                        [](const QuillstemCommandDestination &destination) {
                            return destination.name == iPhone;
                        }));

    QuillstemCommandRequest create
            = ServiceFixture::request(QuillstemCommandName::createConfiguration);
    create.projectPath = *discovered.discovery->selectedProjectPath;
    create.scheme = *discovered.discovery->selectedScheme;
    create.destinationReference = iPhone;
    create.configurationName = QStringLiteral("Nightly");
    const QuillstemCommandResponse created = ask(create);
    QCOMPARE(outcome(created), QStringLiteral("ok"));
    QCOMPARE(*created.message, QStringLiteral("Created Nightly."));

    // The reference "nightly" finds "Nightly": references match names regardless of case, and the
    // reply uses the stored spelling.
    QuillstemCommandRequest start = ServiceFixture::request(QuillstemCommandName::start);
    start.operation = QuillstemRequestedOperation::build;
    start.configurationReference = QStringLiteral("nightly");
    const QuillstemCommandResponse started = ask(start);
    QCOMPARE(outcome(started), QStringLiteral("ok"));
    QCOMPARE(*started.message, QStringLiteral("Started build for Nightly."));
    const QUuid id = *started.operationID;

    // Follow status and log chunks until the build has completed.
    QString log;
    QuillstemCommandRequest read = ServiceFixture::request(QuillstemCommandName::readLog);
    std::optional<QuillstemCommandCompletion> completion;
    QStringList activities;
    // Polls for up to 400 rounds. Each round reads status and then one log chunk, and pauses only
    // while this build's completion has not been seen.
    for (int round = 0; round < 400 && !completion; ++round) {
        const QuillstemCommandStatus status
                = *ask(ServiceFixture::request(QuillstemCommandName::status)).status;
        // A state is recorded only when it differs from the last one, so the list holds the
        // transitions; it is printed if completion never appears.
        if (activities.isEmpty() || activities.last() != status.activity)
            activities.append(status.activity);
        if (status.lastCompletion && status.lastCompletion->operation.id == id)
            completion = status.lastCompletion;
        const QuillstemCommandLogChunk chunk = *ask(read).log;
        // Each chunk belongs to this operation's generation and starts exactly where the previous
        // nextOffset pointed (0 on the first read), so no text is skipped or repeated.
        QCOMPARE(chunk.generation, id);
        QCOMPARE(chunk.offset, read.logOffset.value_or(0));
        log += chunk.text;
        read.logGeneration = chunk.generation;
        read.logOffset = chunk.nextOffset;
        if (!completion)
            waitForChange(f);
    }
    QVERIFY2(completion, qPrintable(activities.join(QLatin1Char(' '))));
    QCOMPARE(completion->outcome, QuillstemCommandOutcome::succeeded);
    QVERIFY(activities.contains(QLatin1String("idle")));

    // One more read after completion picks up the tail. It must be marked complete, and all chunks
    // joined must equal the whole log store text.
    const QuillstemCommandLogChunk last = *ask(read).log;
    log += last.text;
    QVERIFY(last.isComplete);
    QCOMPARE(log, f.logStore.text());
    QVERIFY(log.contains(QLatin1String("** BUILD SUCCEEDED **")));

    QuillstemCommandRequest show = ServiceFixture::request(QuillstemCommandName::showOperation);
    show.operationID = id;
    const QuillstemCommandResponse shown = ask(show);
    QCOMPARE(outcome(shown), QStringLiteral("ok"));
    const QuillstemCommandOperationRecord &record = *shown.operationRecord;
    QCOMPARE(record.operation.kind, QuillstemRequestedOperation::build);
    QVERIFY(record.operation.trustConfirmationBypassed);
    QCOMPARE(record.state, QStringLiteral("succeeded"));
    QCOMPARE(record.configuration->name, QStringLiteral("Nightly"));
    // Stage 1 is the build. The stage after it is reported as skipped for this build-only
    // operation rather than left out.
    QCOMPARE(record.stages.at(1).outcome, QStringLiteral("succeeded"));
    QCOMPARE(record.stages.at(2).outcome, QStringLiteral("skipped"));
    // byteCount counts UTF-8 bytes, so it is compared with the encoded log, not with its character
    // count.
    QCOMPARE(record.logSummary->byteCount, log.toUtf8().size());
    QVERIFY(record.logSummary->stages.contains(QLatin1String("build")));
    channel.server().stop();
}

// The simulator mutations through the real server and socket, with real simctl children: the
// road on which each successful create and clone once released freed memory.
void TestCommandServiceEndToEnd::simulatorsCreatedAndClonedThroughTheSocket()
{
    ServiceFixture f(m_root.get());
    SocketChannel channel(f);
    QVERIFY_EXPECTED(channel.server().start());

    QuillstemCommandRequest create = ServiceFixture::request(QuillstemCommandName::createSimulator);
    create.simulatorName = QStringLiteral("Socket iPhone");
    create.simulatorDeviceTypeReference = iPhone;
    create.simulatorRuntimeReference = QStringLiteral("iOS 18.4");
    const QuillstemCommandResponse created = channel.ask(create);
    QCOMPARE(outcome(created), QStringLiteral("ok"));
    // The new simulator's UDID comes from the reply; it appears in the message and is the clone's
    // source below.
    const QString udid = created.simulatorResult->simulator.udid;
    QCOMPARE(*created.message,
             QStringLiteral("Created persistent simulator Socket iPhone (%1).").arg(udid));
    QVERIFY(created.simulatorResult->catalogRefreshed);

    QuillstemCommandRequest clone = ServiceFixture::request(QuillstemCommandName::cloneSimulator);
    clone.simulatorName = QStringLiteral("Socket copy");
    clone.simulatorSourceIdentifier = udid;
    const QuillstemCommandResponse cloned = channel.ask(clone);
    QCOMPARE(outcome(cloned), QStringLiteral("ok"));
    const QuillstemCommandSimulator &copy = cloned.simulatorResult->simulator;
    QCOMPARE(*cloned.message,
             QStringLiteral("Cloned persistent simulator Socket copy (%1).").arg(copy.udid));
    QCOMPARE(cloned.simulatorResult->sourceUDID, std::optional(udid));
    QCOMPARE(copy.deviceTypeName, std::optional(iPhone));

    const QuillstemCommandResponse listed
            = channel.ask(ServiceFixture::request(QuillstemCommandName::listSimulators));
    QCOMPARE(outcome(listed), QStringLiteral("ok"));
    QStringList names;
    for (const QuillstemCommandSimulator &simulator : listed.simulatorCatalog->devices)
        names.append(simulator.name);
    QVERIFY2(names.contains(QStringLiteral("Socket iPhone"))
                     && names.contains(QStringLiteral("Socket copy")),
             qPrintable(names.join(u", ")));
    channel.server().stop();
}

void TestCommandServiceEndToEnd::aFailingBuildThroughTheSocket()
{
    QVERIFY(StandinFixture::setSection(
            *m_root,
            QStringLiteral("build"),
            QJsonObject{
                    {QStringLiteral("warnings"),
                     QJsonArray{diagnostic(QStringLiteral("variable 'x' was never used"), 8, 9)}},
                    {QStringLiteral("errors"),
                     QJsonArray{diagnostic(QStringLiteral("cannot find 'Foo' in scope"), 12, 5),
                                diagnostic(QStringLiteral("missing return"), 20, 1)}}}));
    ServiceFixture f(m_root.get(), ServiceFixture::Engine::standin);
    SocketChannel channel(f);
    QVERIFY_EXPECTED(channel.server().start());
    const auto ask = [&](const QuillstemCommandRequest &request) {
        return channel.ask(request);
    };

    QuillstemCommandRequest create
            = ServiceFixture::request(QuillstemCommandName::createConfiguration);
    create.projectPath = m_root->sampleProjectPath();
    create.destinationReference = iPhone;
    QCOMPARE(outcome(ask(create)), QStringLiteral("ok"));
    QuillstemCommandRequest start = ServiceFixture::request(QuillstemCommandName::start);
    start.operation = QuillstemRequestedOperation::build;
    const QuillstemCommandResponse started = ask(start);
    QCOMPARE(outcome(started), QStringLiteral("ok"));
    const QUuid id = *started.operationID;
    // The spy starts only after start was answered, so a completion that came earlier would be
    // missed. lastCompletion is therefore checked first, then the wait is bounded by the hang
    // bound.
    QSignalSpy ended(f.runCoordinator.get(), &RunCoordinator::lastCompletionChanged);
    QVERIFY(f.runCoordinator->lastCompletion()
            || ended.wait(
                    int(QuillstemTest::hangBound(QuillstemTest::defaultTaskTimeout).count())));

    // The first error in file:line:column: message form, using only the file's last path
    // component.
    const QString headline = QStringLiteral("ContentView.swift:12:5: cannot find 'Foo' in scope");
    const QuillstemCommandStatus status
            = *ask(ServiceFixture::request(QuillstemCommandName::status)).status;
    QCOMPARE(status.activity, QStringLiteral("failed"));
    QCOMPARE(status.message, QStringLiteral("Last run failed: ") + headline);
    QCOMPARE(status.lastCompletion->operation.id, id);
    QCOMPARE(status.lastCompletion->message, headline);

    QuillstemCommandRequest show = ServiceFixture::request(QuillstemCommandName::showOperation);
    show.operationID = id;
    const QuillstemCommandOperationRecord record = *ask(show).operationRecord;
    QCOMPARE(record.state, QStringLiteral("failed"));
    // The record message starts with the headline and a blank line, with more detail after it;
    // stage 1 carries the same message.
    QVERIFY2(record.message.startsWith(headline + QStringLiteral("\n\n")),
             qPrintable(record.message));
    QCOMPARE(record.stages.at(1).outcome, QStringLiteral("failed"));
    QCOMPARE(record.stages.at(1).message, record.message);
    // Each line the compiler printed counts once.
    QCOMPARE(record.logSummary->errorCount, 2);
    QCOMPARE(record.logSummary->warningCount, 1);

    QuillstemCommandRequest diagnose
            = ServiceFixture::request(QuillstemCommandName::diagnoseOperation);
    diagnose.operationID = id;
    const QuillstemCommandDiagnosis diagnosis = *ask(diagnose).diagnosis;
    QVERIFY2(diagnosis.summary.startsWith(
                     QStringLiteral("SampleApp \u2014 iPhone 16: failed \u2014 ") + headline),
             qPrintable(diagnosis.summary));
    QCOMPARE(diagnosis.failedStage, QStringLiteral("build"));
    QCOMPARE(diagnosis.terminationStatus, 65);

    // An errors-only read by operation ID. Lines containing "error:" are exactly the two errors,
    // each with the full path to the file.
    QuillstemCommandRequest errors = ServiceFixture::request(QuillstemCommandName::readLog);
    errors.operationID = id;
    errors.logErrorsOnly = true;
    const QStringList errorLines
            = ask(errors).log->text.split(QLatin1Char('\n')).filter(QLatin1StringView("error:"));
    QCOMPARE(errorLines.size(), 2);
    QVERIFY2(errorLines.constFirst().endsWith(QStringLiteral(
                     "/SampleApp/ContentView.swift:12:5: error: cannot find 'Foo' in scope")),
             qPrintable(errorLines.constFirst()));
    // With summary-only added, the summary obeys the errors filter and counts no warnings.
    // Dropping the filter brings the one warning back.
    errors.logSummaryOnly = true;
    const QuillstemCommandLogSummary summary = *ask(errors).log->summary;
    QCOMPARE(summary.errorCount, 2);
    QCOMPARE(summary.warningCount, 0);
    errors.logErrorsOnly = false;
    QCOMPARE(ask(errors).log->summary->warningCount, 1);
    channel.server().stop();
}

QS_REGISTER_TEST(TestCommandServiceEndToEnd);
#include "tst_CommandServiceEndToEnd.moc"
