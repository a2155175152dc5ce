/*
 * Tests RunHistorySettingsModel over a real RunLogStore and RunnerOperationStore inside a fresh
 * temporary folder for each test. init() makes the folder and paths, and cleanup() tears them down
 * with the stores first. makeModel() creates any store the test has not built and gives the model
 * a reveal callback that records URLs in m_revealed. Each test shapes the disk through writeBytes
 * or the stores. It then checks the model's counts, its canClearHistory gate, its one refusal
 * message and what is left on disk.
 */
#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperation.h"
#include "Platform/AppPaths.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "ViewModels/Settings/RunHistorySettingsModel.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The single message the model is expected to show whenever clearing is refused because work is
// under way.
const QString inProgress
        = QStringLiteral("Run history cannot be cleared while an operation is in progress.");

RunnerConfiguration configuration()
{
    RunnerConfiguration configuration;
    configuration.id = QUuid::createUuid();
    configuration.name = QStringLiteral("App");
    return configuration;
}

// Each call gets a fresh id, so every operation is a distinct record tied to the given
// configuration's id and name.
RunnerOperation operationOf(const RunnerConfiguration &configuration)
{
    return RunnerOperation{QUuid::createUuid(),
                           RunnerWorkflowKind::build,
                           configuration.id,
                           configuration.name,
                           QDateTime::currentDateTimeUtc(),
                           false};
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    // Parent folders are created first, because the app folder under the temporary directory does
    // not exist yet. The result is false if opening fails or fewer bytes than given were written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

class TestRunHistorySettingsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void freshHistoryHasNothingToClear();
    void logsWithoutRecordsCanBeCleared();
    void endOfRunRereadsTotalsOnce();
    void clearingRefusedWhileSomethingRuns_data();
    void clearingRefusedWhileSomethingRuns();
    void clearRemovesLogsAndHistory();
    void failedHistoryStepKeepsRemovedLogsRemoved();
    void revealCreatesTheLogsFolder();

private:
    std::unique_ptr<RunHistorySettingsModel> makeModel();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppPaths> m_paths;
    std::unique_ptr<RunLogStore> m_logs;
    std::unique_ptr<RunnerOperationStore> m_history;
    QList<QUrl> m_revealed;
};

void TestRunHistorySettingsModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_paths = std::make_unique<AppPaths>(m_dir->filePath(QStringLiteral("Quillstem")));
    m_revealed.clear();
}

void TestRunHistorySettingsModel::cleanup()
{
    // A store writes what it still has queued as it ends (a log left open writes its header):
    // it ends before its folder goes, or the write makes the folder again and it is left behind.
    m_history.reset();
    m_logs.reset();
    m_paths.reset();
    m_dir.reset();
}

// A store is created only if the test has not made it already, so a test that fills history
// beforehand gets a model over those same stores.
std::unique_ptr<RunHistorySettingsModel> TestRunHistorySettingsModel::makeModel()
{
    if (!m_logs)
        m_logs = std::make_unique<RunLogStore>(*m_paths);
    if (!m_history)
        m_history = std::make_unique<RunnerOperationStore>(*m_paths);
    return std::make_unique<RunHistorySettingsModel>(
            m_logs.get(), m_history.get(), [this](const QUrl &url) { m_revealed.append(url); });
}

void TestRunHistorySettingsModel::freshHistoryHasNothingToClear()
{
    const auto model = makeModel();
    QCOMPARE(model->recordCount(), 0);
    QCOMPARE(model->storageByteCount(), 0);
    QVERIFY(!model->isRunActive());
    QVERIFY(!model->canClearHistory());
    model->clearHistory();
    QCOMPARE(model->errorMessage(), std::nullopt);
    QVERIFY(!QFileInfo::exists(m_paths->logsFolder()));
}

void TestRunHistorySettingsModel::logsWithoutRecordsCanBeCleared()
{
    QVERIFY(writeBytes(m_paths->lastRunLogFile(), "last run\n"));
    const auto model = makeModel();
    QCOMPARE(model->recordCount(), 0);
    // The nine bytes of "last run\n" count as storage with no records at all, and that alone is
    // enough to allow clearing.
    QCOMPARE(model->storageByteCount(), 9);
    QVERIFY(model->canClearHistory());
}

void TestRunHistorySettingsModel::endOfRunRereadsTotalsOnce()
{
    const auto model = makeModel();
    // Clearing an empty history while idle is accepted and sets no error.
    model->clearHistory();
    model->setRunActive(true);
    model->clearHistory(); // refused: a message to clear later
    QCOMPARE(model->errorMessage(), std::optional<QString>(inProgress));

    QVERIFY(writeBytes(m_paths->lastRunLogFile(), "12345"));
    QSignalSpy bytes(model.get(), &RunHistorySettingsModel::storageByteCountChanged);
    model->setRunActive(false);
    // Going idle rereads the totals exactly once: one change signal, the new five-byte size, and
    // the earlier refusal message cleared.
    QCOMPARE(bytes.count(), 1);
    QCOMPARE(model->storageByteCount(), 5);
    QCOMPARE(model->errorMessage(), std::nullopt);

    // Idle again: nothing is read.
    QVERIFY(writeBytes(m_paths->lastRunLogFile(), "1234567890"));
    // Setting the same idle state again reads nothing, so the ten bytes now on disk show up only
    // after an explicit refresh().
    model->setRunActive(false);
    QCOMPARE(model->storageByteCount(), 5);
    model->refresh();
    QCOMPARE(model->storageByteCount(), 10);
}

void TestRunHistorySettingsModel::clearingRefusedWhileSomethingRuns_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a run is busy") << QStringLiteral("busy");
    QTest::newRow("the history holds an unfinished record") << QStringLiteral("record");
    QTest::newRow("the live log is still being written") << QStringLiteral("log");
}

void TestRunHistorySettingsModel::clearingRefusedWhileSomethingRuns()
{
    QFETCH(QString, what);
    QVERIFY(writeBytes(m_paths->lastRunLogFile(), "last run\n"));
    const auto model = makeModel();
    const RunnerConfiguration config = configuration();
    // Each row blocks clearing in a different way: the model's own active flag, a history record
    // begun but not completed, or a live log begun in the log store.
    if (what == QLatin1String("busy"))
        model->setRunActive(true);
    else if (what == QLatin1String("record"))
        m_history->begin(operationOf(config), config);
    else
        m_logs->begin(QUuid::createUuid(), config);
    // Makes the model see the record or log that was begun through the stores after the model was
    // built.
    model->refresh();

    QVERIFY(!model->canClearHistory());
    model->clearHistory();
    QCOMPARE(model->errorMessage(), std::optional<QString>(inProgress));
    // The refusal leaves even the finished last-run log in place.
    QVERIFY(QFile::exists(m_paths->lastRunLogFile()));
}

void TestRunHistorySettingsModel::clearRemovesLogsAndHistory()
{
    const RunnerConfiguration config = configuration();
    m_logs = std::make_unique<RunLogStore>(*m_paths);
    m_history = std::make_unique<RunnerOperationStore>(*m_paths);
    const RunnerOperation operation = operationOf(config);
    m_history->begin(operation, config);
    m_logs->begin(operation.id, config);
    m_logs->append(u"building\n");
    m_logs->flush();
    // The log is flushed and marked complete, and the record is completed below, so nothing counts
    // as in progress and the clear may go ahead.
    m_logs->setComplete(true);
    QVERIFY(m_history->updateRecord(operation.id, [](RunnerOperationRecord &record) {
        record.complete(RunnerOperationOutcome::succeeded,
                        QDateTime::currentDateTimeUtc(),
                        QStringLiteral("Succeeded"));
    }));

    const auto model = makeModel();
    QCOMPARE(model->recordCount(), 1);
    QVERIFY(model->storageByteCount() > 0);
    QVERIFY(model->canClearHistory());
    model->clearHistory();
    QCOMPARE(model->errorMessage(), std::nullopt);
    QCOMPARE(model->recordCount(), 0);
    QCOMPARE(model->storageByteCount(), 0);
    QVERIFY(!QFile::exists(m_paths->lastRunLogFile()));
    QVERIFY(!QFile::exists(m_paths->operationsFile()));
    QVERIFY(!model->canClearHistory());
}

void TestRunHistorySettingsModel::failedHistoryStepKeepsRemovedLogsRemoved()
{
    QVERIFY(writeBytes(m_paths->lastRunLogFile(), QByteArray(1000, 'x')));
    QVERIFY(writeBytes(m_paths->operationLogsFolder() + QStringLiteral("/A.log"),
                       QByteArray(500, 'y')));
    const auto model = makeModel();
    // 1000 bytes of last-run log plus 500 bytes of one operation log.
    QCOMPARE(model->storageByteCount(), 1500);
    // The history file turns into something that cannot be removed as a file.
    QVERIFY(writeBytes(m_paths->operationsFile() + QStringLiteral("/stuck"), "zz"));

    model->clearHistory();
    QVERIFY(model->errorMessage());
    QVERIFY(model->errorMessage()->contains(m_paths->operationsFile()));
    QVERIFY(!QFile::exists(m_paths->lastRunLogFile()));
    // The logs are removed before the history step fails, and they stay removed. The two bytes
    // still counted are the stuck file's "zz", and the error message names the history path.
    QCOMPARE(model->storageByteCount(), 2);
}

void TestRunHistorySettingsModel::revealCreatesTheLogsFolder()
{
    const auto model = makeModel();
    QVERIFY(!QFileInfo::exists(m_paths->logsFolder()));
    // Revealing creates the logs folder first and then passes that folder's local-file URL to the
    // callback.
    model->revealLogs();
    QVERIFY(QFileInfo(m_paths->logsFolder()).isDir());
    QCOMPARE(m_revealed, QList<QUrl>{QUrl::fromLocalFile(m_paths->logsFolder())});
    QCOMPARE(model->errorMessage(), std::nullopt);

    // A file where the folder belongs: the failure is shown and nothing is revealed.
    QVERIFY(QDir(m_paths->logsFolder()).removeRecursively());
    QVERIFY(writeBytes(m_paths->logsFolder(), "not a folder"));
    model->revealLogs();
    QVERIFY(model->errorMessage());
    // Still one URL: the callback is not called when the folder cannot be made.
    QCOMPARE(m_revealed.size(), 1);
}

QS_REGISTER_TEST(TestRunHistorySettingsModel);
#include "tst_RunHistorySettingsModel.moc"
