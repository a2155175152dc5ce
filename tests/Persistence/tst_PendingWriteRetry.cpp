/*
 * Checks that PendingWriteRetry gets changes whose writes failed onto disk for the configuration
 * store, the operation history and the run log: on its timer while running, and through finish()
 * at quit. Stores builds all three over one temporary folder and makes a store's writes fail by
 * putting a non-empty folder where its file goes. Each test blocks one store, makes a change,
 * checks it is pending and then unblocks it or leaves it blocked. finish() returns one message per
 * write still failing, and those messages also go to the system log.
 */
#include "ConfigurationFixtures.h"
#include "Models/JsonTextForms.h"
#include "OperationFixtures.h"
#include "Platform/SystemLog.h"
#include "Services/ConfigurationStore.h"
#include "Services/PendingWriteRetry.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Selects which of the three stores a data row exercises.
enum class StoreKind { configurations, operationHistory, runLog };

// The three stores that keep a change in memory when its write fails, over one temporary
// application folder. A folder standing where a store's file goes makes its writes fail, for
// root too.
class Stores
{
public:
    // Members are built in declaration order, so m_dir exists before m_paths is made from its path
    // and the stores from m_paths.
    Stores()
        : m_paths(m_dir.path())
        , m_configurations(m_paths)
        , m_history(m_paths)
        , m_log(m_paths)
    { }

    bool isValid() const { return m_dir.isValid(); }

    // The run log's path comes from the store itself; the other two come from AppPaths.
    QString filePath(StoreKind kind) const
    {
        switch (kind) {
        case StoreKind::configurations:
            return m_paths.configurationsFile();
        case StoreKind::operationHistory:
            return m_paths.operationsFile();
        case StoreKind::runLog:
            return m_log.filePath();
        }
        // Reached only for a value outside the enum.
        return {};
    }

    bool block(StoreKind kind) const
    {
        // Creates the file's path as a folder with a child in it, so the path is taken by a
        // non-empty folder.
        return QDir().mkpath(filePath(kind) + QStringLiteral("/in the way"));
    }
    // Removing the folder and its child frees the path for the file.
    bool unblock(StoreKind kind) const { return QDir(filePath(kind)).removeRecursively(); }

    // A change that writes the store's file; its mark is what the file holds once written.
    QByteArray change(StoreKind kind)
    {
        const RunnerConfiguration configuration
                = ConfigurationFixtures::configuration(QStringLiteral("Kept"));
        const RunnerOperationRecord record = OperationFixtures::freshRecord();
        switch (kind) {
        case StoreKind::configurations:
            // Saved as the active configuration.
            m_configurations.save(configuration, true);
            // Written on the store's own thread: its outcome is known once that write ended.
            m_configurations.waitForWrites();
            return "Kept";
        case StoreKind::operationHistory:
            m_history.begin(record.operation, configuration);
            // The history's mark is the operation id in its JSON text form.
            return Json::formatUuid(record.operation.id).toUtf8();
        case StoreKind::runLog:
            m_log.begin(record.operation.id, configuration);
            m_log.append(u"a line worth keeping\n");
            m_log.flush();
            // The mark leaves out the newline that was appended.
            return "a line worth keeping";
        }
        return {};
    }

    bool isOnDisk(StoreKind kind, const QByteArray &mark) const
    {
        // isFile() rejects the blocking folder, so a blocked path never counts as written.
        return QFileInfo(filePath(kind)).isFile()
                && OperationFixtures::readFile(filePath(kind)).contains(mark);
    }

    bool isPending(StoreKind kind)
    {
        switch (kind) {
        case StoreKind::configurations:
            return m_configurations.hasPendingPersistence();
        case StoreKind::operationHistory:
            return m_history.hasPendingPersistence();
        case StoreKind::runLog:
            return m_log.hasPendingPersistence();
        }
        return false;
    }

    // Returned as QObject because the three stores differ in type; the test spies on them by the
    // signal's string name.
    QObject *store(StoreKind kind)
    {
        switch (kind) {
        case StoreKind::configurations:
            return &m_configurations;
        case StoreKind::operationHistory:
            return &m_history;
        case StoreKind::runLog:
            return &m_log;
        }
        return nullptr;
    }

    void watchAll(PendingWriteRetry &retry)
    {
        retry.watch(&m_configurations);
        retry.watch(&m_history);
        retry.watch(&m_log);
    }

private:
    QTemporaryDir m_dir;
    AppPaths m_paths;
    ConfigurationStore m_configurations;
    RunnerOperationStore m_history;
    RunLogStore m_log;
};

// One data row per store kind, shared by tests that take only the kind.
void addStoreRows()
{
    QTest::addColumn<StoreKind>("kind");
    QTest::newRow("configurations") << StoreKind::configurations;
    QTest::newRow("operation history") << StoreKind::operationHistory;
    QTest::newRow("run log") << StoreKind::runLog;
}

} // namespace

// A change kept in memory after a failed write reaches the disk once it can: on the timer while
// the application runs, and at the latest when it quits.
class TestPendingWriteRetry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Clears the sink after every test, so a lambda that captured a test's local list is not
    // called once that list is gone.
    void cleanup() { SystemLog::setSink({}); }

    void keptChangesAreWrittenOnceTheyCanBe_data() { addStoreRows(); }
    void keptChangesAreWrittenOnceTheyCanBe();
    void quitWritesWhatIsStillPending_data();
    void quitWritesWhatIsStillPending();
};

void TestPendingWriteRetry::keptChangesAreWrittenOnceTheyCanBe()
{
    QFETCH(StoreKind, kind);
    Stores stores;
    QVERIFY(stores.isValid());
    // A one millisecond interval makes retries come quickly.
    PendingWriteRetry retry(std::chrono::milliseconds(1));
    stores.watchAll(retry);
    // Nothing is pending yet, so no retry is scheduled.
    QVERIFY(!retry.isScheduled());

    QVERIFY(stores.block(kind));
    const QByteArray mark = stores.change(kind);
    QVERIFY(stores.isPending(kind));
    // A change that could not be written makes the retry schedule itself.
    QVERIFY(retry.isScheduled());

    // Still blocked: tried, and tried again later.
    QSignalSpy retried(&retry, &PendingWriteRetry::retried);
    // A retry while the path is still blocked fails again, and another is scheduled.
    QVERIFY(retried.wait(QuillstemTest::hangBoundMs(5000)));
    QVERIFY(stores.isPending(kind));
    QVERIFY(retry.isScheduled());

    QVERIFY(stores.unblock(kind));
    QSignalSpy changed(stores.store(kind), SIGNAL(persistenceStateChanged()));
    QVERIFY(changed.wait(QuillstemTest::hangBoundMs(5000)));
    QVERIFY(!stores.isPending(kind));
    QVERIFY(stores.isOnDisk(kind, mark));
    // Polled, because the schedule may be cleared only after the store's signal.
    QTRY_VERIFY(!retry.isScheduled());
}

void TestPendingWriteRetry::quitWritesWhatIsStillPending_data()
{
    QTest::addColumn<StoreKind>("kind");
    QTest::addColumn<bool>("freedBeforeQuit");
    // Six rows: each store either freed before quit or still blocked at quit.
    for (const bool freed : {true, false}) {
        const char *when = freed ? "written at quit" : "still failing at quit";
        QTest::addRow("configurations, %s", when) << StoreKind::configurations << freed;
        QTest::addRow("operation history, %s", when) << StoreKind::operationHistory << freed;
        QTest::addRow("run log, %s", when) << StoreKind::runLog << freed;
    }
}

void TestPendingWriteRetry::quitWritesWhatIsStillPending()
{
    QFETCH(StoreKind, kind);
    QFETCH(bool, freedBeforeQuit);
    QStringList systemLog;
    SystemLog::setSink([&systemLog](const QString &line) { systemLog.append(line); });
    Stores stores;
    QVERIFY(stores.isValid());
    // The timer never comes round in this test: only the quit writes.
    PendingWriteRetry retry(std::chrono::hours(1));
    stores.watchAll(retry);
    QVERIFY(stores.block(kind));
    const QByteArray mark = stores.change(kind);
    QVERIFY(stores.isPending(kind));
    if (freedBeforeQuit)
        QVERIFY(stores.unblock(kind));

    // finish() writes whatever is pending and returns one message for each write that still fails;
    // afterwards nothing is scheduled.
    const QStringList failures = retry.finish();
    QVERIFY(!retry.isScheduled());
    // Once freed, the quit writes the change with no failure and nothing in the system log.
    if (freedBeforeQuit) {
        QCOMPARE(failures, QStringList());
        QCOMPARE(systemLog, QStringList());
        QVERIFY(!stores.isPending(kind));
        QVERIFY(stores.isOnDisk(kind, mark));
        return;
    }
    // One message, starting with the blocked store's file path.
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.constFirst().startsWith(
                     QStringLiteral("Could not write %1: ").arg(stores.filePath(kind))),
             qPrintable(failures.constFirst()));
    // The system log gets a single line: the quit notice followed by that message.
    QCOMPARE(systemLog,
             QStringList{QStringLiteral("Quillstem quit with changes it could not save. ")
                         + failures.constFirst()});
    // The change that could not be written stays pending in memory.
    QVERIFY(stores.isPending(kind));
}

QS_REGISTER_TEST(TestPendingWriteRetry);
#include "tst_PendingWriteRetry.moc"
