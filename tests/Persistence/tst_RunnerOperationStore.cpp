/*
 * Tests the store that keeps the runner's history of operations as one JSON array file under the
 * Logs folder of an AppPaths root. They cover reading at construction, the recovery of unfinished
 * records, trimming on begin(), updates and their notifications, clearing, and the handling of
 * unreadable files. init() gives every test a fresh temporary root and a fixed time, and every
 * store is built from paths(), a null second argument and clock(), so each time the store stamps
 * is m_now. A test that reads the file after a later change first calls waitForWrites(); only
 * begin() is shown to have written before it returns.
 */
#include "Platform/InstanceLock.h"
#include "Services/RunnerOperationStore.h"
#include "TestPrinting.h"
#include "support/ConfigurationFixtures.h"
#include "support/CoroutineTest.h"
#include "support/OperationFixtures.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace OperationFixtures;

// Qt Test runs each private slot as a test, calls init() before each one, and feeds the rows of a
// slot ending in _data to the test of the same name.
class TestRunnerOperationStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void noFileIsAnEmptyHistory();
    void beginMakesTheInitialRecord_data();
    void beginMakesTheInitialRecord();
    void beginKeepsTheNewestHundred_data();
    void beginKeepsTheNewestHundred();
    void beginAfterAnUnreadableFile();
    void aLongFileIsReadWhole();
    void oneBadRecordEmptiesTheHistoryButTheFileIsKeptAside();
    void recoveryEndsUnfinishedRecords();
    void recoveryOfARecordWithoutARunningStage();
    void recoveryTellsOfALaunchedAppThatStillRuns_data();
    void recoveryTellsOfALaunchedAppThatStillRuns();
    void aFinishedHistoryIsNotRewrittenAtStart();
    void markRunning();
    void markRunningOnAnEndedRecordStoresOnlyTheProcess();
    void unknownOperationsWriteNothing();
    void markStoppingOnAnEndedRecordRewritesTheFile();
    void updateRecordTellsSubscribersOnlyOfChanges();
    void clearingWithoutAFile();
    void clearingIsRefusedWhileARecordIsActive();
    void clearingReportsAFailedRemoval();
    void aMovedFolderIsWrittenWhereItIsNow_data();
    void aMovedFolderIsWrittenWhereItIsNow();
    void theFileIsOneIndentedArrayOfRecords_data();
    void theFileIsOneIndentedArrayOfRecords();
    void theChangesOfOnePassAreWrittenTogetherAfterIt();

private:
    // Built anew on each call, so it always points into the folder that init() made for the
    // current test.
    AppPaths paths() const { return AppPaths(m_dir->path()); }
    QString historyPath() const { return paths().operationsFile(); }
    // The Logs folder is made before the file is written into it. QVERIFY inside this void helper
    // returns only from the helper, so a failure marks the test failed but the caller goes on.
    void writeHistory(const QList<RunnerOperationRecord> &records)
    {
        QVERIFY(QDir().mkpath(paths().logsFolder()));
        QVERIFY(writeFile(historyPath(), historyJson(records)));
    }
    // The lambda reads m_now at each call rather than copying it, so the store sees whatever m_now
    // holds when it stamps a time. It holds this, so it must not outlive the test object.
    RunnerOperationStore::Clock clock() const
    {
        return [this] {
            return m_now;
        };
    }

    // Held by pointer so that init() can replace it for each test; resetting it destroys the
    // previous QTemporaryDir, which by default removes its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Every time the store takes from clock(), such as the completedAt of a recovered record or
    // the start of a runtime stage in markRunning.
    QDateTime m_now;
};

void TestRunnerOperationStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_now = moment(100);
}

// Having no file is not an error: the store starts empty and creates nothing by reading.
void TestRunnerOperationStore::noFileIsAnEmptyHistory()
{
    const RunnerOperationStore store(paths(), nullptr, clock());
    QVERIFY(store.records().isEmpty());
    QVERIFY(!QFileInfo::exists(historyPath()));
    QCOMPARE(store.filePath(), m_dir->filePath(QStringLiteral("Logs/operations.json")));
}

// Each list gives the outcome of the five stages in the order of allRunnerOperationStages(). Only
// the first stage starts at once; a build skips the last three stages, while a run skips only the
// third, and only on the Mac.
void TestRunnerOperationStore::beginMakesTheInitialRecord_data()
{
    using Outcome = RunnerOperationStageOutcome;
    QTest::addColumn<RunnerWorkflowKind>("kind");
    QTest::addColumn<RunDestination>("destination");
    QTest::addColumn<QList<RunnerOperationStageOutcome>>("outcomes");
    const QList<Outcome> build{Outcome::running,
                               Outcome::pending,
                               Outcome::skipped,
                               Outcome::skipped,
                               Outcome::skipped};
    QTest::newRow("build on a simulator")
            << RunnerWorkflowKind::build << ConfigurationFixtures::simulator(QStringLiteral("S"))
            << build;
    QTest::newRow("build for the Mac")
            << RunnerWorkflowKind::build << ConfigurationFixtures::mac() << build;
    QTest::newRow("run on the Mac") << RunnerWorkflowKind::run << ConfigurationFixtures::mac()
                                    << QList<Outcome>{Outcome::running,
                                                      Outcome::pending,
                                                      Outcome::skipped,
                                                      Outcome::pending,
                                                      Outcome::pending};
    const QList<Outcome> run{Outcome::running,
                             Outcome::pending,
                             Outcome::pending,
                             Outcome::pending,
                             Outcome::pending};
    QTest::newRow("run on a simulator")
            << RunnerWorkflowKind::run << ConfigurationFixtures::simulator(QStringLiteral("S"))
            << run;
    QTest::newRow("run on a device")
            << RunnerWorkflowKind::run << ConfigurationFixtures::device() << run;
}

// The first row is traced here: a build on a simulator gives running, pending, skipped, skipped,
// skipped, and only stage 0 gets a start time.
void TestRunnerOperationStore::beginMakesTheInitialRecord()
{
    QFETCH(RunnerWorkflowKind, kind);
    QFETCH(RunDestination, destination);
    QFETCH(QList<RunnerOperationStageOutcome>, outcomes);
    RunnerOperationStore store(paths(), nullptr, clock());
    // The spy is made before begin() so that it counts exactly the notifications begin() sends.
    QSignalSpy changed(&store, &RunnerOperationStore::recordsChanged);
    RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("App"), destination);
    // A workspace container is set so that the container kind and path reduced to texts can be
    // checked below.
    configuration.container = ProjectContainer{QStringLiteral("/p/App.xcworkspace"),
                                               ProjectContainerKind::workspace};
    const RunnerOperation operation{
            QUuid::createUuid(), kind, configuration.id, configuration.name, moment(7), true};

    store.begin(operation, configuration);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(store.records().size(), 1);
    const RunnerOperationRecord &record = store.records().constFirst();
    QCOMPARE(record.operation, operation);
    QS_COMPARE_ENUM(record.state, RunnerOperationState::preparing);
    QCOMPARE(record.message, QStringLiteral("Preparing"));
    QVERIFY(!record.processIdentifier && !record.outcome && !record.completedAt);
    QCOMPARE(record.stages.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const RunnerOperationStageResult &result = record.stages.at(i);
        QS_COMPARE_ENUM(result.stage, allRunnerOperationStages().at(i));
        QS_COMPARE_ENUM(result.outcome, outcomes.at(i));
        // Stage 0 starts at the operation's own start, moment(7), not at the clock's m_now; every
        // later stage has no start yet.
        QCOMPARE(result.startedAt, i == 0 ? std::optional(moment(7)) : std::nullopt);
        QVERIFY(!result.completedAt && !result.message && !result.terminationStatus);
    }
    // The configuration as it stood, reduced to texts.
    QCOMPARE(record.configuration.containerKind, QStringLiteral("workspace"));
    QCOMPARE(record.configuration.projectPath, QStringLiteral("/p/App.xcworkspace"));
    QCOMPARE(record.configuration.xcodeName, QStringLiteral("Xcode 16.4"));
    QCOMPARE(record.configuration.xcodePath, QStringLiteral("/Applications/Xcode.app"));
    QCOMPARE(record.configuration.destinationID, destination.identifier);
    QCOMPARE(record.configuration.destinationPlatform, destination.platform);
    QCOMPARE(record.configuration.buildConfiguration, QStringLiteral("Debug"));
    QVERIFY(store.activeRecord());

    // Written, and read back as it is.
    store.waitForWrites();
    const QJsonArray written = QJsonDocument::fromJson(readFile(historyPath())).array();
    QCOMPARE(written.size(), 1);
    // Each entry in the file is the record's own toJson() object, which the store reads back into
    // the same record.
    QCOMPARE(written.at(0).toObject(), record.toJson());
}

void TestRunnerOperationStore::beginKeepsTheNewestHundred_data()
{
    QTest::addColumn<int>("existing");
    QTest::newRow("100 in the history") << 100;
    QTest::newRow("150 in the file") << 150;
}

// Both rows must end with exactly 100 records: the new one at the front, then as many of the old
// ones as fit.
void TestRunnerOperationStore::beginKeepsTheNewestHundred()
{
    QFETCH(int, existing);
    QList<RunnerOperationRecord> records;
    // endedRecord(-i) makes each later entry older, so the list runs from newest to oldest.
    for (int i = 0; i < existing; ++i)
        records.append(endedRecord(-i));
    writeHistory(records);
    RunnerOperationStore store(paths(), nullptr, clock());
    const RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("App"));
    const RunnerOperation operation{QUuid::createUuid(),
                                    RunnerWorkflowKind::run,
                                    configuration.id,
                                    configuration.name,
                                    moment(200),
                                    false};
    store.begin(operation, configuration);
    QCOMPARE(store.records().size(), 100);
    QCOMPARE(store.records().constFirst().operation, operation);
    // With the new record first, the old records 0 through 98 fill the other 99 places. For 150
    // existing records, records 99 to 149 are dropped.
    QCOMPARE(store.records().constLast(), records.at(98));
    store.waitForWrites();
    QCOMPARE(QJsonDocument::fromJson(readFile(historyPath())).array().size(), 100);
}

// A file that parses but is not an array counts as unreadable; begin() still succeeds.
void TestRunnerOperationStore::beginAfterAnUnreadableFile()
{
    QVERIFY(QDir().mkpath(paths().logsFolder()));
    QVERIFY(writeFile(historyPath(), "{\"not\": \"an array\"}"));
    RunnerOperationStore store(paths(), nullptr, clock());
    const RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("App"));
    store.begin(RunnerOperation{QUuid::createUuid(),
                                RunnerWorkflowKind::build,
                                configuration.id,
                                configuration.name,
                                moment(1),
                                false},
                configuration);
    store.waitForWrites();
    QCOMPARE(QJsonDocument::fromJson(readFile(historyPath())).array().size(), 1);
    // The old content is kept byte for byte beside the history, under the file's name plus the
    // fixed suffix these tests use for unreadable files.
    QCOMPARE(readFile(historyPath() + QStringLiteral(".unreadable-20260301T093140Z")),
             QByteArray("{\"not\": \"an array\"}"));
}

// Trimming to 100 happens only in begin(): a file of 150 records loads whole and in its order.
void TestRunnerOperationStore::aLongFileIsReadWhole()
{
    QList<RunnerOperationRecord> records;
    for (int i = 0; i < 150; ++i)
        records.append(endedRecord(i));
    writeHistory(records);
    const RunnerOperationStore store(paths(), nullptr, clock());
    QCOMPARE(store.records().size(), 150);
    QCOMPARE(store.records(), records);
    QVERIFY(!store.activeRecord());
    // record() looks a record up by its operation id and gives an empty optional for an unknown
    // id.
    QCOMPARE(store.record(records.at(7).operation.id), std::optional(records.at(7)));
}

void TestRunnerOperationStore::oneBadRecordEmptiesTheHistoryButTheFileIsKeptAside()
{
    QJsonArray array
            = QJsonDocument::fromJson(historyJson({endedRecord(0), endedRecord(5)})).array();
    QJsonObject broken = array.at(1).toObject();
    broken.remove(QStringLiteral("message"));
    array[1] = broken;
    const QByteArray original = QJsonDocument(array).toJson();
    QVERIFY(QDir().mkpath(paths().logsFolder()));
    QVERIFY(writeFile(historyPath(), original));

    RunnerOperationStore store(paths(), nullptr, clock());
    QVERIFY(store.records().isEmpty());
    QCOMPARE(readFile(historyPath()), original); // untouched until the next save

    // Only the save that follows sets the unreadable file aside and writes the empty history in
    // its place.
    store.save();
    store.waitForWrites();
    const QString kept = historyPath() + QStringLiteral(".unreadable-20260301T093140Z");
    QCOMPARE(readFile(kept), original);
    QCOMPARE(QJsonDocument::fromJson(readFile(historyPath())).array(), QJsonArray());
    // The mask covers every group and other permission bit, so the new file grants nothing to
    // anyone but its owner.
    QCOMPARE(QFileInfo(historyPath()).permissions() & 0x0077, QFile::Permissions());

    // Once: a later save does not keep the new file aside.
    store.save();
    store.waitForWrites();
    // The two files are the empty history and the one copy set aside; a second copy would make it
    // three.
    QCOMPARE(QDir(paths().logsFolder()).entryList(QDir::Files).size(), 2);
}

// Two unfinished records, one building and one stopping with a process and a termination status,
// are stored ahead of one finished record.
void TestRunnerOperationStore::recoveryEndsUnfinishedRecords()
{
    RunnerOperationRecord building = freshRecord(10);
    building.beginStage(RunnerOperationStage::build, moment(11), QStringLiteral("Building"));
    RunnerOperationRecord stopping = freshRecord(0);
    stopping.beginStage(RunnerOperationStage::runtime, moment(3), QStringLiteral("App is running"));
    stopping.state = RunnerOperationState::stopping;
    stopping.message = QStringLiteral("Stopping");
    stopping.processIdentifier = 77;
    stopping.stages[4].terminationStatus = 3;
    const RunnerOperationRecord ended = endedRecord(-10);
    writeHistory({building, stopping, ended});

    RunnerOperationStore store(paths(), nullptr, clock());
    // The fixed text that recovery writes into each record and running stage it ends.
    const QString message = QStringLiteral("Quillstem exited before the operation completed.");
    QCOMPARE(store.records().size(), 3);
    for (int i = 0; i < 2; ++i) {
        const RunnerOperationRecord &record = store.records().at(i);
        QS_COMPARE_ENUM(record.state, RunnerOperationState::failed);
        QCOMPARE(record.outcome, std::optional(RunnerOperationOutcome::failed));
        QCOMPARE(record.message, message);
        // Recovery stamps the time of loading, m_now, as the record's end, not any time stored in
        // the file.
        QCOMPARE(record.completedAt, std::optional(m_now));
    }
    const RunnerOperationStageResult *build
            = store.records().at(0).stageResult(RunnerOperationStage::build);
    QS_COMPARE_ENUM(build->outcome, RunnerOperationStageOutcome::failed);
    QCOMPARE(build->completedAt, std::optional(m_now));
    QCOMPARE(build->message, std::optional(message));
    // The start of the failed stage is kept; only its end, outcome and message are filled in.
    QCOMPARE(build->startedAt, std::optional(moment(11)));
    // Stages that never began stay pending; only the running stage is failed.
    QS_COMPARE_ENUM(store.records().at(0).stageResult(RunnerOperationStage::install)->outcome,
                    RunnerOperationStageOutcome::pending);
    const RunnerOperationStageResult *runtime
            = store.records().at(1).stageResult(RunnerOperationStage::runtime);
    QS_COMPARE_ENUM(runtime->outcome, RunnerOperationStageOutcome::failed);
    // The termination status and process id recorded before the exit survive recovery.
    QCOMPARE(runtime->terminationStatus, std::optional<qint32>(3));
    QCOMPARE(store.records().at(1).processIdentifier, std::optional<qint32>(77));
    // A record that had already ended is left exactly as it was read.
    QCOMPARE(store.records().at(2), ended);
    QVERIFY(!store.activeRecord());

    // The recovery was saved.
    store.waitForWrites();
    // A second store reading the saved file gets the same records, so the recovery was written,
    // and records that recovery ended are not ended again.
    const RunnerOperationStore reread(paths(), nullptr, clock());
    QCOMPARE(reread.records(), store.records());
}

// When no stage is running there is no stage to fail: the stages stay as stored and only the
// record's outcome becomes failed.
void TestRunnerOperationStore::recoveryOfARecordWithoutARunningStage()
{
    RunnerOperationRecord record = freshRecord(0);
    record.stages[0].outcome = RunnerOperationStageOutcome::succeeded;
    writeHistory({record});
    const RunnerOperationStore store(paths(), nullptr, clock());
    QCOMPARE(store.records().at(0).stages, record.stages);
    QCOMPARE(store.records().at(0).outcome, std::optional(RunnerOperationOutcome::failed));
}

// The launched column only tells the test what to start; an empty text starts nothing and leaves
// the record without a process id.
void TestRunnerOperationStore::recoveryTellsOfALaunchedAppThatStillRuns_data()
{
    QTest::addColumn<QString>("launched");
    QTest::addColumn<bool>("stillRuns");
    QTest::newRow("the app still runs") << "running child" << true;
    QTest::newRow("the app has ended") << "ended child" << false;
    // Process 1 runs from before the operation began, so its id cannot be the launched app's.
    QTest::newRow("the id now names a process older than the operation") << "pid 1" << false;
    QTest::newRow("no app was launched") << "" << false;
}

void TestRunnerOperationStore::recoveryTellsOfALaunchedAppThatStillRuns()
{
    QFETCH(QString, launched);
    QFETCH(bool, stillRuns);
    // The operation began a second before the child and its runtime a second after, in the whole
    // seconds the history keeps.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    QProcess child;
    std::optional<qint32> processIdentifier;
    if (launched.endsWith(QLatin1String("child"))) {
        child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
        QVERIFY(child.waitForStarted());
        // The child's real process id is what the record stores; for the ended child it names a
        // process that no longer runs.
        processIdentifier = qint32(child.processId());
        if (launched == QLatin1String("ended child")) {
            child.kill();
            QVERIFY(child.waitForFinished());
        }
    } else if (launched == QLatin1String("pid 1")) {
        processIdentifier = 1;
    }
    RunnerOperationRecord record = freshRecord();
    record.operation.startedAt = QDateTime::fromSecsSinceEpoch(second - 1, Qt::UTC);
    record.stages[0].startedAt = record.operation.startedAt;
    record.beginStage(RunnerOperationStage::runtime,
                      QDateTime::fromSecsSinceEpoch(second + 1, Qt::UTC),
                      QStringLiteral("App is running"));
    record.processIdentifier = processIdentifier;
    writeHistory({record});

    const RunnerOperationStore store(paths(), nullptr, clock());
    QString expected = QStringLiteral("Quillstem exited before the operation completed.");
    // The extra sentence is added only when the stored id still names a running process that is
    // not older than the operation.
    if (stillRuns)
        expected
                += QStringLiteral(" The launched app (process %1) was still running when Quillstem "
                                  "started again.")
                           .arg(*processIdentifier);
    QCOMPARE(store.records().at(0).message, expected);
    QS_COMPARE_ENUM(store.records().at(0).state, RunnerOperationState::failed);
    // The process id is kept in every case, whether or not the sentence was added.
    QCOMPARE(store.records().at(0).processIdentifier, processIdentifier);
    // The child would otherwise go on sleeping after the test; the ended child has already stopped
    // and is skipped.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        QVERIFY(child.waitForFinished());
    }
}

// When loading changes nothing, nothing is saved: the compact file would come out different if it
// were rewritten in the store's indented form.
void TestRunnerOperationStore::aFinishedHistoryIsNotRewrittenAtStart()
{
    QVERIFY(QDir().mkpath(paths().logsFolder()));
    QJsonArray array{endedRecord(0).toJson()};
    const QByteArray compact = QJsonDocument(array).toJson(QJsonDocument::Compact);
    QVERIFY(writeFile(historyPath(), compact));
    RunnerOperationStore store(paths(), nullptr, clock());
    QCOMPARE(store.records().size(), 1);
    store.waitForWrites();
    QCOMPARE(readFile(historyPath()), compact);
}

void TestRunnerOperationStore::markRunning()
{
    // An ended record is reopened through updateRecord() rather than begin(), so the state before
    // markRunning() is set by hand, with the launch stage (index 3) running.
    RunnerOperationRecord record = endedRecord(0);
    writeHistory({record});
    RunnerOperationStore store(paths(), nullptr, clock());
    // Reopen the record so that it is active again, as a fresh begin would leave it.
    store.updateRecord(record.operation.id, [](RunnerOperationRecord &r) {
        r.outcome.reset();
        r.completedAt.reset();
        r.state = RunnerOperationState::launching;
        r.stages[3].outcome = RunnerOperationStageOutcome::running;
    });
    // The spy comes after the reopening so that only the notifications of markRunning() are
    // counted: two here.
    QSignalSpy changed(&store, &RunnerOperationStore::recordsChanged);
    store.markRunning(record.operation.id, 4242);
    QCOMPARE(changed.count(), 2);
    const RunnerOperationRecord running = *store.record(record.operation.id);
    QS_COMPARE_ENUM(running.state, RunnerOperationState::running);
    QCOMPARE(running.message, QStringLiteral("App is running"));
    QS_COMPARE_ENUM(running.stageResult(RunnerOperationStage::launch)->outcome,
                    RunnerOperationStageOutcome::succeeded);
    QS_COMPARE_ENUM(running.stageResult(RunnerOperationStage::runtime)->outcome,
                    RunnerOperationStageOutcome::running);
    // The runtime stage starts at the clock's time; the launch stage that ran before it is marked
    // succeeded.
    QCOMPARE(running.stageResult(RunnerOperationStage::runtime)->startedAt, std::optional(m_now));
    QCOMPARE(running.processIdentifier, std::optional<qint32>(4242));
    store.waitForWrites();
    QCOMPARE(QJsonDocument::fromJson(readFile(historyPath())).array().at(0).toObject(),
             running.toJson());
}

// On a record that has ended, markRunning() leaves the state, stages and message alone and sets
// only the process id.
void TestRunnerOperationStore::markRunningOnAnEndedRecordStoresOnlyTheProcess()
{
    const RunnerOperationRecord record = endedRecord(0);
    writeHistory({record});
    RunnerOperationStore store(paths(), nullptr, clock());
    store.markRunning(record.operation.id, 12);
    RunnerOperationRecord expected = record;
    expected.processIdentifier = 12;
    QCOMPARE(*store.record(record.operation.id), expected);
    // An absent identifier clears it.
    store.markRunning(record.operation.id, std::nullopt);
    // endedRecord(0) has no process id, so clearing it gives back the record exactly as it was
    // read.
    QCOMPARE(*store.record(record.operation.id), record);
}

// Marking or updating an id that is not in the history changes nothing, and the file is never
// created.
void TestRunnerOperationStore::unknownOperationsWriteNothing()
{
    RunnerOperationStore store(paths(), nullptr, clock());
    store.markRunning(QUuid::createUuid(), 1);
    store.markStopping(QUuid::createUuid());
    // updateRecord() returns false for an unknown id.
    QVERIFY(!store.updateRecord(QUuid::createUuid(), [](RunnerOperationRecord &) {}));
    store.waitForWrites();
    QVERIFY(!QFileInfo::exists(historyPath()));
}

void TestRunnerOperationStore::markStoppingOnAnEndedRecordRewritesTheFile()
{
    const RunnerOperationRecord record = endedRecord(0);
    writeHistory({record});
    RunnerOperationStore store(paths(), nullptr, clock());
    // The file is removed after loading so the test can see whether markStopping() writes it
    // again.
    QVERIFY(QFile::remove(historyPath()));
    QSignalSpy changed(&store, &RunnerOperationStore::recordsChanged);
    store.markStopping(record.operation.id);
    // On an ended record markStopping() changes nothing and sends no notification, yet the whole
    // history is written once more.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(*store.record(record.operation.id), record);
    store.waitForWrites();
    QCOMPARE(QJsonDocument::fromJson(readFile(historyPath())).array().at(0).toObject(),
             record.toJson());
}

void TestRunnerOperationStore::updateRecordTellsSubscribersOnlyOfChanges()
{
    const RunnerOperationRecord record = endedRecord(0);
    writeHistory({record});
    RunnerOperationStore store(paths(), nullptr, clock());
    QSignalSpy changed(&store, &RunnerOperationStore::recordsChanged);
    // An update that leaves the record as it was still returns true for a known id but sends no
    // notification.
    QVERIFY(store.updateRecord(record.operation.id, [](RunnerOperationRecord &) {}));
    QCOMPARE(changed.count(), 0);
    QVERIFY(store.updateRecord(record.operation.id, [&](RunnerOperationRecord &r) {
        r.setStageSucceeded(
                RunnerOperationStage::build, moment(50), QStringLiteral("Build succeeded"));
    }));
    QCOMPARE(changed.count(), 1);
    const RunnerOperationStageResult *build
            = store.record(record.operation.id)->stageResult(RunnerOperationStage::build);
    QS_COMPARE_ENUM(build->outcome, RunnerOperationStageOutcome::succeeded);
    QCOMPARE(build->message, std::optional(QStringLiteral("Build succeeded")));
    QCOMPARE(build->completedAt, std::optional(moment(50)));
}

// Clearing when the file is already gone succeeds, empties the records and notifies once.
void TestRunnerOperationStore::clearingWithoutAFile()
{
    writeHistory({endedRecord(0)});
    RunnerOperationStore store(paths(), nullptr, clock());
    QVERIFY(QFile::remove(historyPath()));
    QSignalSpy changed(&store, &RunnerOperationStore::recordsChanged);
    QVERIFY_EXPECTED(store.clearHistory());
    QVERIFY(store.records().isEmpty());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!QFileInfo::exists(historyPath()));
}

// A record without an outcome counts as active, whatever its state.
void TestRunnerOperationStore::clearingIsRefusedWhileARecordIsActive()
{
    const RunnerOperationRecord record = endedRecord(0);
    writeHistory({record});
    RunnerOperationStore store(paths(), nullptr, clock());
    store.updateRecord(record.operation.id, [](RunnerOperationRecord &r) { r.outcome.reset(); });
    // The write of the update is awaited first, so the bytes taken as before are the final ones.
    store.waitForWrites();
    const QByteArray before = readFile(historyPath());
    const auto cleared = store.clearHistory();
    QVERIFY(!cleared);
    QCOMPARE(cleared.error(), RunHistoryError::operationInProgress());
    QCOMPARE(cleared.error().description(),
             QStringLiteral("Run history cannot be cleared while an operation is in progress."));
    QCOMPARE(store.records().size(), 1);
    // A refused clear keeps both the record in memory and the file unchanged.
    QCOMPARE(readFile(historyPath()), before);
}

// The store starts empty; the folder is made only afterwards, where the file would be.
void TestRunnerOperationStore::clearingReportsAFailedRemoval()
{
    RunnerOperationStore store(paths(), nullptr, clock());
    // A non-empty folder where the file should be cannot be removed as a file.
    QVERIFY(QDir().mkpath(historyPath() + QStringLiteral("/inside")));
    const auto cleared = store.clearHistory();
    QVERIFY(!cleared);
    QS_COMPARE_ENUM(cleared.error().kind, RunHistoryError::Kind::removalFailed);
    // The error's description names the path that could not be removed.
    QVERIFY(cleared.error().description().contains(historyPath()));
}

void TestRunnerOperationStore::aMovedFolderIsWrittenWhereItIsNow_data()
{
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("clearing the history") << false;
    QTest::newRow("keeping an unreadable history aside") << true;
}

// After the store is built, its folder is moved and a new folder is made at the old path, which
// the store must leave alone.
void TestRunnerOperationStore::aMovedFolderIsWrittenWhereItIsNow()
{
    QFETCH(bool, unreadable);
    const QString folder = m_dir->filePath(QStringLiteral("Quillstem"));
    // The root is a folder inside the temporary one so that it can be renamed and a new folder
    // made at the same path.
    const AppPaths held(folder);
    QVERIFY(QDir().mkpath(held.logsFolder()));
    const QByteArray history
            = unreadable ? QByteArray("{\"not\": \"an array\"}") : historyJson({endedRecord(0)});
    QVERIFY(writeFile(held.operationsFile(), history));
    // The folder is held through an InstanceLock, as a running copy would hold it.
    const auto holder = InstanceLock::claim(folder);
    QVERIFY(holder && holder->isOurs());
    // The store reads the history from the folder at its old path before the move.
    RunnerOperationStore store(held, nullptr, clock());

    // The folder moved, and another copy's new folder at its path, its history there or not yet.
    const QString moved = m_dir->filePath(QStringLiteral("Quillstem.moved"));
    QVERIFY(QDir().rename(folder, moved));
    QVERIFY(QDir().mkpath(held.logsFolder()));
    // The new folder at the old path holds nothing for the unreadable row, and only the other
    // copy's history for the clearing row.
    const QStringList theirs
            = unreadable ? QStringList() : QStringList{QStringLiteral("operations.json")};
    if (!unreadable)
        QVERIFY(writeFile(held.operationsFile(), "theirs"));
    if (unreadable) {
        store.save();
        store.waitForWrites();
    } else {
        QVERIFY_EXPECTED(store.clearHistory());
    }

    const QDir logs(moved + QStringLiteral("/Logs"));
    // For the unreadable row, the copy set aside lands in the moved folder; for the clearing row,
    // the history there is removed.
    if (unreadable)
        QCOMPARE(readFile(logs.filePath(
                         QStringLiteral("operations.json.unreadable-20260301T093140Z"))),
                 history);
    else
        QVERIFY(!logs.exists(QStringLiteral("operations.json")));
    // Hidden and system entries are listed too, so no stray file of the store's is left at the old
    // path either.
    QCOMPARE(QDir(held.logsFolder())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System
                                | QDir::Hidden),
             theirs);
    if (!unreadable)
        QCOMPARE(readFile(held.operationsFile()), QByteArray("theirs"));
}

void TestRunnerOperationStore::theFileIsOneIndentedArrayOfRecords_data()
{
    QTest::addColumn<QList<RunnerOperationRecord>>("records");
    QTest::newRow("none") << QList<RunnerOperationRecord>{};
    QTest::newRow("one") << QList<RunnerOperationRecord>{endedRecord(0)};
    // The message mixes quotes, a newline, slashes, a tab, an accented letter and a character
    // outside the Basic Multilingual Plane, all of which JSON output must escape or encode.
    RunnerOperationRecord texts = freshRecord(3);
    texts.message = QStringLiteral("a \"quoted\" line\nand / \\ \t caf\u00e9 \U0001F600");
    texts.configuration.projectPath = QStringLiteral("/Users/dev/App.xcodeproj");
    QTest::newRow("texts to escape, nested lists")
            << QList<RunnerOperationRecord>{texts, endedRecord(1), freshRecord(2)};
}

// historyDocument() joins records that were encoded one at a time and must give, byte for byte,
// what Qt's indented writer gives for the whole array, from the empty list up to three records.
void TestRunnerOperationStore::theFileIsOneIndentedArrayOfRecords()
{
    QFETCH(QList<RunnerOperationRecord>, records);
    QList<QByteArray> encoded;
    QJsonArray array;
    for (const RunnerOperationRecord &record : records) {
        encoded.append(RunnerOperationStore::encodedRecord(record));
        array.append(record.toJson());
    }
    QCOMPARE(RunnerOperationStore::historyDocument(encoded),
             QJsonDocument(array).toJson(QJsonDocument::Indented));
}

void TestRunnerOperationStore::theChangesOfOnePassAreWrittenTogetherAfterIt()
{
    // Two ended records are loaded, then the file is removed so that every byte read afterwards
    // was written by the calls that follow.
    writeHistory({endedRecord(0), endedRecord(-5)});
    RunnerOperationStore store(paths(), nullptr, clock());
    QVERIFY(QFile::remove(historyPath()));
    const RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("App"));
    const RunnerOperation operation{QUuid::createUuid(),
                                    RunnerWorkflowKind::run,
                                    configuration.id,
                                    configuration.name,
                                    moment(10),
                                    false};
    // The indented array of the store's current records, the form the store writes.
    const auto written = [&store] {
        QJsonArray records;
        for (const RunnerOperationRecord &record : store.records())
            records.append(record.toJson());
        return QJsonDocument(records).toJson(QJsonDocument::Indented);
    };
    // A beginning is in the file before begin() returns: whoever is told of the operation next
    // finds it there after a crash.
    store.begin(operation, configuration);
    // begin() has already written when it returns, so the file matches right away with no wait.
    const QByteArray begun = written();
    QCOMPARE(readFile(historyPath()), begun);
    // These two changes are not in the file yet; it still holds only what begin() wrote.
    store.markRunning(operation.id, 77);
    store.markStopping(operation.id);
    // Nothing more is written while the pass goes on; once it is over, all of it is.
    QCOMPARE(readFile(historyPath()), begun);
    QJsonArray expected;
    for (const RunnerOperationRecord &record : store.records())
        expected.append(record.toJson());
    // QTRY_COMPARE lets the event loop run while it polls, and once the pass is over the file
    // holds both changes in one write.
    QTRY_COMPARE(readFile(historyPath()), QJsonDocument(expected).toJson(QJsonDocument::Indented));
}

QS_REGISTER_TEST(TestRunnerOperationStore);
#include "tst_RunnerOperationStore.moc"
