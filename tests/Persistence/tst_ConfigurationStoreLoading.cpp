/*
 * Checks that a ConfigurationStore reading its file on a worker thread ends in the same state as
 * one that reads at once. It also checks that a change asked while that read is still pending is
 * made over the file's contents rather than over the empty list, and that a store destroyed before
 * its read ends never writes the file. The tests hold the worker back with a WorkerPoolGate and
 * open it only once the unloaded state has been checked.
 */
#include "ConfigurationStoreFixture.h"
#include "Services/ConfigurationStore.h"
#include "TestPrinting.h"
#include "support/TestMain.h"
#include "support/WorkerPoolGate.h"

#include <QCoreApplication>
#include <QFuture>
#include <QJsonArray>
#include <QSignalSpy>

using namespace ConfigurationFixtures;
using OperationFixtures::readFile;

// The application's store reads its file on a worker thread while the rest starts. Until then it
// is empty; nothing asked of it in that moment may be lost or made over an empty list.
class TestConfigurationStoreLoading : public ConfigurationStoreFixture
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test function and every data row, so each row starts from the
    // fixture's reset state.
    void init() { resetFixture(); }
    void aReadOnAWorkerEndsAsAReadAtOnce_data();
    void aReadOnAWorkerEndsAsAReadAtOnce();
    void aChangeAskedBeforeTheReadEndsIsMadeOverTheFile_data();
    void aChangeAskedBeforeTheReadEndsIsMadeOverTheFile();
    void aStoreGoneBeforeItsReadEndsLeavesTheFileAlone();

private:
    // Two configurations, the second one active.
    ConfigurationList writeTwoConfigurations();
};

// Returns the written list so tests can address the configurations by id; the second one, Beta,
// built with mac(), is the active one.
ConfigurationList TestConfigurationStoreLoading::writeTwoConfigurations()
{
    ConfigurationStoreSnapshot stored;
    stored.configurations = {configuration(QStringLiteral("Alpha")),
                             configuration(QStringLiteral("Beta"), mac())};
    stored.activeConfigurationID = stored.configurations.at(1).id;
    writeConfigurationsFile(QJsonDocument(stored.toJson()).toJson());
    return stored.configurations;
}

// content is the file's bytes, where a null array means no file at all; publishes says whether the
// finished read emits snapshotChanged once; keptAside says whether the unusable file is copied
// aside before the first write.
void TestConfigurationStoreLoading::aReadOnAWorkerEndsAsAReadAtOnce_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("publishes");
    QTest::addColumn<bool>("keptAside");

    // A readable file whose configuration sits on a simulator marked deleted: it publishes and is
    // not kept aside.
    ConfigurationStoreSnapshot invalidated;
    invalidated.configurations = {configuration(QStringLiteral("On SIM-1"))};
    invalidated.simulatorDestinationInvalidations.insert(
            QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deleted);
    ConfigurationStoreSnapshot newer;
    // One version past the current one, so the store must not use it and keeps the file aside.
    newer.version = ConfigurationStoreSnapshot::currentVersion + 1;
    newer.configurations = {configuration(QStringLiteral("Later"))};

    // The null array is tested by isNull() in the test, so no file is written for this row.
    QTest::newRow("no file") << QByteArray() << false << false;
    QTest::newRow("configurations on a deleted simulator")
            << QJsonDocument(invalidated.toJson()).toJson() << true << false;
    // Truncated JSON: cut off after its first member.
    QTest::newRow("not JSON") << QByteArray("{\"version\": 2,") << false << true;
    QTest::newRow("a newer version") << QJsonDocument(newer.toJson()).toJson() << false << true;
}

void TestConfigurationStoreLoading::aReadOnAWorkerEndsAsAReadAtOnce()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, publishes);
    QFETCH(bool, keptAside);
    if (!content.isNull())
        writeConfigurationsFile(content);
    // The reference is what a store made with the default loading sees from the same file.
    const ConfigurationStoreSnapshot expected = makeStore()->snapshot();

    auto store = makeStore(ConfigurationStore::Loading::onWorker);
    QSignalSpy published(store.get(), &ConfigurationStore::snapshotChanged);
    QFuture<void> loaded = store->loaded();
    // QTRY_VERIFY spins the event loop while polling, which lets the worker's result reach the
    // store.
    QTRY_VERIFY(loaded.isFinished());
    QVERIFY(store->isLoaded());
    QCOMPARE(store->snapshot(), expected);
    // The rows with no file, unparseable JSON or a newer version yield nothing usable and publish
    // nothing.
    QCOMPARE(published.count(), publishes ? 1 : 0);
    // Asked again after the read ended, loaded() is already finished.
    QVERIFY(store->loaded().isFinished());

    // A file we could not use is kept before it is first written over, as after a read at once.
    store->save(configuration(QStringLiteral("Mine")), true);
    if (keptAside)
        QCOMPARE(readFile(store->unreadableFileKeptPath()), content);
    else
        QVERIFY(store->unreadableFileKeptPath().isEmpty());
    // After the save, the file on disk holds exactly the store's snapshot.
    QCOMPARE(fileObject(), store->snapshot().toJson());
}

void TestConfigurationStoreLoading::aChangeAskedBeforeTheReadEndsIsMadeOverTheFile_data()
{
    // For each change, the configuration names expected in order and the active one's name.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("active");

    QTest::newRow("save") << "save" << QStringList{"Alpha", "Beta", "Gamma"} << "Beta";
    QTest::newRow("activate") << "activate" << QStringList{"Alpha", "Beta"} << "Alpha";
    // Removing the active Beta leaves Alpha, which becomes active.
    QTest::newRow("remove") << "remove" << QStringList{"Alpha"} << "Alpha";
}

void TestConfigurationStoreLoading::aChangeAskedBeforeTheReadEndsIsMadeOverTheFile()
{
    QFETCH(QString, change);
    QFETCH(QStringList, names);
    QFETCH(QString, active);
    const ConfigurationList stored = writeTwoConfigurations();

    WorkerPoolGate gate;
    auto store = makeStore(ConfigurationStore::Loading::onWorker);
    // The gate still holds the worker, so the store is unloaded, its future pending and its
    // snapshot the default one.
    QVERIFY(!store->isLoaded());
    QFuture<void> loaded = store->loaded();
    QVERIFY(!loaded.isFinished());
    QCOMPARE(store->snapshot(), ConfigurationStoreSnapshot());

    // The read may run now, but its end cannot have reached the store: the change waits for it.
    gate.open();
    // Each outcome counts the file's Alpha and Beta, so the change must have waited for the read
    // rather than acting on the empty list.
    if (change == QLatin1String("save"))
        store->save(configuration(QStringLiteral("Gamma")), false);
    else if (change == QLatin1String("activate"))
        QVERIFY(store->activateConfiguration(stored.at(0).id));
    else
        store->removeConfiguration(stored.at(1).id);
    // The change returning is enough: the store is loaded and the future finished without any
    // event processing.
    QVERIFY(store->isLoaded());
    QVERIFY(loaded.isFinished());

    const auto check = [&] {
        QStringList have;
        for (const RunnerConfiguration &configuration : store->snapshot().configurations)
            have.append(configuration.name);
        QCOMPARE(have, names);
        QCOMPARE(store->activeConfiguration()->name, active);
        QCOMPARE(fileObject(), store->snapshot().toJson());
    };
    check();

    // The worker's end, told late, changes nothing any more.
    QSignalSpy published(store.get(), &ConfigurationStore::snapshotChanged);
    // Drains the pool and delivers posted events so that any late result from the worker is
    // handled before the count is taken.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(published.count(), 0);
    check();
}

void TestConfigurationStoreLoading::aStoreGoneBeforeItsReadEndsLeavesTheFileAlone()
{
    writeTwoConfigurations();
    // The exact bytes are taken before any store exists, to compare with what is left afterwards.
    const QByteArray content = readFile(filePath());
    {
        WorkerPoolGate gate;
        auto store = makeStore(ConfigurationStore::Loading::onWorker);
        QFuture<void> loaded = store->loaded();
        // The store is destroyed while the gate still holds its read.
        store.reset();
        gate.open();
        // The worker now runs and its posted result is delivered with no store to receive it.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        // Whoever still awaited the read is let go.
        QVERIFY(loaded.isFinished());
    }
    // The file is byte for byte unchanged and the fixture counted no writes.
    QCOMPARE(readFile(filePath()), content);
    QCOMPARE(writes(), 0);
}

QS_REGISTER_TEST(TestConfigurationStoreLoading);
#include "tst_ConfigurationStoreLoading.moc"
