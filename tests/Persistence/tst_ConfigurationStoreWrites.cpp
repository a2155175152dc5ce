/*
 * Checks the futures returned by written(), which finish once the pending change is on disk and
 * carry a WriteError when that write failed. The fixture's m_beforeWrite hook runs before a write
 * and is used with semaphores to hold the writing thread, and m_failWrites makes writes fail. The
 * tests cover an idle store, a failure and its repair, changes made while a write is held that are
 * merged into one more write, and a store destroyed with a write still due.
 */
#include "ConfigurationStoreFixture.h"
#include "Models/JsonTextForms.h"
#include "Services/ConfigurationStore.h"
#include "TestPrinting.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QFuture>
#include <QJsonArray>
#include <QSemaphore>
#include <QSignalSpy>

using namespace ConfigurationFixtures;

// The file is written on a thread of the store's own; nothing the store promises may depend on
// when that thread gets to it.
class TestConfigurationStoreWrites : public ConfigurationStoreFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { resetFixture(); }
    void writtenEndsOnceTheChangeIsOnDisk();
    void writtenCarriesTheFailure();
    void changesDuringAWriteMakeOneMoreWrite();
    void aStoreThatGoesWritesWhatWasAsked();
};

void TestConfigurationStoreWrites::writtenEndsOnceTheChangeIsOnDisk()
{
    auto store = makeStore();
    // Ready at once while nothing is asked.
    QFuture<std::optional<PrivateFiles::WriteError>> idle = store->written();
    QVERIFY(idle.isFinished());
    QVERIFY(!idle.result());

    QSemaphore release;
    // The hook blocks the write until the test releases it, so the future can be seen unfinished.
    m_beforeWrite = [&release] {
        release.acquire();
    };
    const RunnerConfiguration saved = store->save(configuration(QStringLiteral("App")), true);
    QFuture<std::optional<PrivateFiles::WriteError>> written = store->written();
    QVERIFY(!written.isFinished());
    release.release();
    QTRY_VERIFY(written.isFinished());
    QVERIFY(!written.result());
    // The file holds the one saved configuration, and its active id is the saved id in the JSON
    // text form.
    QCOMPARE(fileObject().value(QStringLiteral("configurations")).toArray().size(), 1);
    QCOMPARE(fileObject().value(QStringLiteral("activeConfigurationID")).toString(),
             Json::formatUuid(saved.id));
}

void TestConfigurationStoreWrites::writtenCarriesTheFailure()
{
    auto store = makeStore();
    QSignalSpy persistence(store.get(), &ConfigurationStore::persistenceStateChanged);
    m_failWrites = true;
    store->save(configuration(QStringLiteral("App")), true);
    QFuture<std::optional<PrivateFiles::WriteError>> written = store->written();
    QTRY_VERIFY(written.isFinished());
    QVERIFY(written.result());
    // The failure's description is expected to mention the disk being full.
    QVERIFY(written.result()->description().contains(QStringLiteral("the disk is full")));
    // A single persistenceStateChanged for the failure, and the change stays pending in memory.
    QCOMPARE(persistence.count(), 1);
    QVERIFY(store->hasPendingPersistence());

    // The next change that is written repairs it, and says so.
    m_failWrites = false;
    store->save(configuration(QStringLiteral("Other")), false);
    QFuture<std::optional<PrivateFiles::WriteError>> repaired = store->written();
    QTRY_VERIFY(repaired.isFinished());
    QVERIFY(!repaired.result());
    // The repair emits persistenceStateChanged a second time and clears the pending state.
    QCOMPARE(persistence.count(), 2);
    QVERIFY(!store->hasPendingPersistence());
    QCOMPARE(fileObject(), store->snapshot().toJson());
}

void TestConfigurationStoreWrites::changesDuringAWriteMakeOneMoreWrite()
{
    auto store = makeStore();
    QSemaphore started;
    QSemaphore release;
    // started tells the test that the first write has begun; release holds it there.
    m_beforeWrite = [&] {
        started.release();
        release.acquire();
    };
    store->save(configuration(QStringLiteral("First")), true);
    // Waits up to ten seconds for the first write to be reached.
    QVERIFY(started.tryAcquire(1, 10000));
    // While the first write is held, three more changes.
    QFuture<std::optional<PrivateFiles::WriteError>> afterFirst = store->written();
    store->save(configuration(QStringLiteral("Second")), false);
    store->save(configuration(QStringLiteral("Third")), false);
    const RunnerConfiguration last = store->save(configuration(QStringLiteral("Fourth")), true);
    QFuture<std::optional<PrivateFiles::WriteError>> afterLast = store->written();
    // Two permits: one lets the held first write go, one serves the single further write that
    // covers Second, Third and Fourth; writes() being 2 shows they were merged.
    release.release(2);
    QTRY_VERIFY(afterLast.isFinished());
    QVERIFY(afterFirst.isFinished());
    QCOMPARE(writes(), 2);
    const QJsonObject file = fileObject();
    // All four configurations are in the file, with Fourth, the last one saved as active, as the
    // active one.
    QCOMPARE(file.value(QStringLiteral("configurations")).toArray().size(), 4);
    QCOMPARE(file.value(QStringLiteral("activeConfigurationID")).toString(),
             Json::formatUuid(last.id));
}

void TestConfigurationStoreWrites::aStoreThatGoesWritesWhatWasAsked()
{
    QSemaphore release;
    m_beforeWrite = [&release] {
        release.acquire();
    };
    {
        auto store = makeStore();
        store->save(configuration(QStringLiteral("App")), true);
        // The permit is given before the store goes, so its write may or may not have run yet;
        // once the scope ends it has run exactly once.
        release.release();
    }
    QCOMPARE(m_writes, 1);
    QCOMPARE(fileObject().value(QStringLiteral("configurations")).toArray().size(), 1);
}

QS_REGISTER_TEST(TestConfigurationStoreWrites);
#include "tst_ConfigurationStoreWrites.moc"
