#include "Services/ConfigurationStore.h"

#include "ConfigurationFixtures.h"
#include "OperationFixtures.h"
#include "TestPrinting.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace ConfigurationFixtures;
using OperationFixtures::readFile;
using OperationFixtures::writeFile;

class TestConfigurationStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void noFileStartsEmptyAndTheFirstSaveCreatesTheFile();
    void aVersionOneFileIsWrittenBackAsVersionTwo();
    void unreadableFilesStartEmpty_data();
    void unreadableFilesStartEmpty();
    void aCorruptFileIsKeptAsideBeforeTheFirstOverwrite();
    void loadingClearsTheUninstallFlagOffSimulators();
    void savingKeepsTheNameOrder();
    void savingActivates_data();
    void savingActivates();
    void savingReplacesByIdentity();
    void activation();
    void removal();
    void removingAnUnknownIdRewritesTheFile();
    void invalidationMarksEveryConfigurationOnTheSimulator();
    void invalidationKeepsAnotherIneligibilityReason();
    void reconciliationClearsOnlyUnconfirmedMarks();
    void failedWritesStayPendingWithTheirError();
    void failedReconciliationPublishesNothing();
    void datesAreStoredInWholeSeconds();

private:
    AppPaths paths() const { return AppPaths(m_dir->path()); }
    QString filePath() const { return paths().configurationsFile(); }
    QJsonObject fileObject() const { return QJsonDocument::fromJson(readFile(filePath())).object(); }
    // A writer that counts its calls and fails while told to.
    ConfigurationStore::DataWriter writer()
    {
        return [this](const QByteArray &data, const QString &path) -> std::expected<void, PrivateFiles::WriteError> {
            ++m_writes;
            if (m_failWrites)
                return std::unexpected(PrivateFiles::WriteError{path, QStringLiteral("the disk is full")});
            return PrivateFiles::writeFile(path, data);
        };
    }
    ConfigurationStore::Clock clock() const
    {
        return [this] { return m_now; };
    }
    std::unique_ptr<ConfigurationStore> makeStore()
    {
        return std::make_unique<ConfigurationStore>(paths(), nullptr, writer(), clock());
    }
    void writeConfigurationsFile(const QByteArray &data)
    {
        QVERIFY(writeFile(filePath(), data));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QDateTime m_now;
    int m_writes = 0;
    bool m_failWrites = false;
};

void TestConfigurationStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_now = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    m_writes = 0;
    m_failWrites = false;
}

void TestConfigurationStore::noFileStartsEmptyAndTheFirstSaveCreatesTheFile()
{
    // The application folder itself does not exist yet.
    const AppPaths nested(m_dir->filePath(QStringLiteral("Support/Quillstem")));
    ConfigurationStore store(nested, nullptr, writer(), clock());
    QCOMPARE(store.snapshot(), ConfigurationStoreSnapshot());
    QCOMPARE(store.snapshot().version, 2);
    QVERIFY(!store.activeConfiguration());
    QCOMPARE(m_writes, 0);

    const RunnerConfiguration saved = store.save(configuration(QStringLiteral("App")), false);
    QCOMPARE(m_writes, 1);
    QVERIFY(QFileInfo::exists(nested.configurationsFile()));
    QCOMPARE(QFileInfo(nested.configurationsFile()).permissions() & 0x0077, QFile::Permissions());
    QCOMPARE(QFileInfo(nested.applicationFolder()).permissions() & 0x0077, QFile::Permissions());
    QCOMPARE(store.activeConfiguration(), std::optional(saved));
    QVERIFY(!store.hasPendingPersistence());
}

void TestConfigurationStore::aVersionOneFileIsWrittenBackAsVersionTwo()
{
    const RunnerConfiguration first = configuration(QStringLiteral("First"));
    writeConfigurationsFile(QJsonDocument(QJsonObject{
            {QStringLiteral("configurations"), QJsonArray{first.toJson()}}}).toJson());
    auto store = makeStore();
    QCOMPARE(store->snapshot().version, 2);
    QCOMPARE(store->snapshot().configurations, QList<RunnerConfiguration>{first});
    QVERIFY(!store->snapshot().activeConfigurationID);
    QVERIFY(store->snapshot().simulatorDestinationInvalidations.isEmpty());

    store->removeConfiguration(QUuid::createUuid());
    const QJsonObject written = fileObject();
    QCOMPARE(written.value(QStringLiteral("version")).toInt(), 2);
    QCOMPARE(written.value(QStringLiteral("simulatorDestinationInvalidations")), QJsonValue(QJsonObject()));
    QVERIFY(!written.contains(QStringLiteral("activeConfigurationID")));
    QCOMPARE(written.value(QStringLiteral("configurations")).toArray().size(), 1);
}

void TestConfigurationStore::unreadableFilesStartEmpty_data()
{
    QTest::addColumn<QByteArray>("content");
    const QJsonObject good = configuration(QStringLiteral("App")).toJson();
    QJsonObject withoutBuildConfiguration = good;
    withoutBuildConfiguration.remove(QStringLiteral("buildConfiguration"));
    const auto file = [](const QJsonObject &object) { return QJsonDocument(object).toJson(); };

    QTest::newRow("not JSON") << QByteArray("{\"version\": 2,");
    QTest::newRow("an array") << QByteArray("[]");
    QTest::newRow("unknown invalidation kind")
            << file({{QStringLiteral("simulatorDestinationInvalidations"), QJsonObject{{QStringLiteral("SIM-1"), QStringLiteral("gone")}}}});
    QTest::newRow("version as text") << file({{QStringLiteral("version"), QStringLiteral("2")}});
    QTest::newRow("configurations as object") << file({{QStringLiteral("configurations"), QJsonObject()}});
    QTest::newRow("a configuration without buildConfiguration")
            << file({{QStringLiteral("configurations"), QJsonArray{good, withoutBuildConfiguration}}});
    QTest::newRow("active id in braces")
            << file({{QStringLiteral("activeConfigurationID"), QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}")}});
}

void TestConfigurationStore::unreadableFilesStartEmpty()
{
    QFETCH(QByteArray, content);
    writeConfigurationsFile(content);
    auto store = makeStore();
    QCOMPARE(store->snapshot(), ConfigurationStoreSnapshot());
    QCOMPARE(readFile(filePath()), content);
    QCOMPARE(m_writes, 0);
}

void TestConfigurationStore::aCorruptFileIsKeptAsideBeforeTheFirstOverwrite()
{
    const QByteArray corrupt("{\"configurations\": [ {\"id\": \"truncated");
    writeConfigurationsFile(corrupt);
    auto store = makeStore();
    QVERIFY(store->unreadableFileKeptPath().isEmpty());

    store->save(configuration(QStringLiteral("App")), true);
    const QString kept = filePath() + QStringLiteral(".unreadable-20260301T093000Z");
    QCOMPARE(store->unreadableFileKeptPath(), kept);
    QCOMPARE(readFile(kept), corrupt);
    QCOMPARE(fileObject().value(QStringLiteral("configurations")).toArray().size(), 1);

    // Once: the next write replaces the new file in place.
    store->save(configuration(QStringLiteral("Other")), false);
    QCOMPARE(QDir(paths().applicationFolder()).entryList(QDir::Files).size(), 2);
    QCOMPARE(readFile(kept), corrupt);
}

void TestConfigurationStore::loadingClearsTheUninstallFlagOffSimulators()
{
    RunnerConfiguration onMac = configuration(QStringLiteral("Mac"), mac());
    RunnerConfiguration onDevice = configuration(QStringLiteral("Device"), device());
    RunnerConfiguration onSimulator = configuration(QStringLiteral("Simulator"));
    QJsonArray array;
    for (RunnerConfiguration *c : {&onMac, &onDevice, &onSimulator}) {
        QJsonObject object = c->toJson();
        object.insert(QStringLiteral("uninstallSimulatorAppBeforeRun"), true);
        array.append(object);
    }
    const QByteArray content = QJsonDocument(QJsonObject{{QStringLiteral("configurations"), array}}).toJson();
    writeConfigurationsFile(content);
    auto store = makeStore();
    const QList<RunnerConfiguration> &loaded = store->snapshot().configurations;
    QCOMPARE(loaded.size(), 3);
    QCOMPARE(loaded.at(0).uninstallSimulatorAppBeforeRun, false);
    QCOMPARE(loaded.at(1).uninstallSimulatorAppBeforeRun, false);
    QCOMPARE(loaded.at(2).uninstallSimulatorAppBeforeRun, true);
    // Nothing is written at load; the file keeps its flags and its order until the next change.
    QCOMPARE(readFile(filePath()), content);
}

void TestConfigurationStore::savingKeepsTheNameOrder()
{
    auto store = makeStore();
    QStringList names;
    for (const QString &name : {QStringLiteral("Beta"), QStringLiteral("alpha"), QStringLiteral("App 10"), QStringLiteral("App 2")})
        store->save(configuration(name), false);
    for (const RunnerConfiguration &c : store->snapshot().configurations)
        names.append(c.name);
    QCOMPARE(names, (QStringList{QStringLiteral("alpha"), QStringLiteral("App 2"), QStringLiteral("App 10"), QStringLiteral("Beta")}));
    QStringList written;
    for (const QJsonValue &value : fileObject().value(QStringLiteral("configurations")).toArray())
        written.append(value.toObject().value(QStringLiteral("name")).toString());
    QCOMPARE(written, names);

    // Equal names keep the order in which they came.
    const RunnerConfiguration first = store->save(configuration(QStringLiteral("Twin")), false);
    const RunnerConfiguration second = store->save(configuration(QStringLiteral("twin")), false);
    const QList<RunnerConfiguration> &all = store->snapshot().configurations;
    QCOMPARE(all.at(all.size() - 2).id, first.id);
    QCOMPARE(all.at(all.size() - 1).id, second.id);
}

void TestConfigurationStore::savingActivates_data()
{
    QTest::addColumn<bool>("somethingActive");
    QTest::addColumn<bool>("activate");
    QTest::addColumn<bool>("runnable");
    QTest::addColumn<bool>("becomesActive");
    QTest::newRow("nothing active, not asked, runnable") << false << false << true << true;
    QTest::newRow("nothing active, not asked, placeholder") << false << false << false << false;
    QTest::newRow("another active, not asked") << true << false << true << false;
    QTest::newRow("another active, asked") << true << true << true << true;
    QTest::newRow("another active, asked, placeholder") << true << true << false << false;
}

void TestConfigurationStore::savingActivates()
{
    QFETCH(bool, somethingActive);
    QFETCH(bool, activate);
    QFETCH(bool, runnable);
    QFETCH(bool, becomesActive);
    auto store = makeStore();
    std::optional<QUuid> before;
    if (somethingActive)
        before = store->save(configuration(QStringLiteral("Active")), true).id;
    const RunnerConfiguration saved =
            store->save(configuration(QStringLiteral("New"), runnable ? simulator(QStringLiteral("SIM-2")) : placeholder()), activate);
    QVERIFY(store->snapshot().configurations.contains(saved));
    QCOMPARE(store->snapshot().activeConfigurationID, becomesActive ? std::optional(saved.id) : before);
}

void TestConfigurationStore::savingReplacesByIdentity()
{
    auto store = makeStore();
    RunnerConfiguration c = store->save(configuration(QStringLiteral("Zed"), mac()), true);
    c.name = QStringLiteral("Alpha");
    c.uninstallSimulatorAppBeforeRun = true; // meaningless on a Mac: normalized away
    const RunnerConfiguration stored = store->save(c, false);
    QCOMPARE(stored.uninstallSimulatorAppBeforeRun, false);
    QCOMPARE(store->snapshot().configurations, QList<RunnerConfiguration>{stored});
    QCOMPARE(stored.updatedAt, c.updatedAt); // the caller sets the dates, not the store
}

void TestConfigurationStore::activation()
{
    auto store = makeStore();
    const RunnerConfiguration first = store->save(configuration(QStringLiteral("First")), true);
    const RunnerConfiguration second = store->save(configuration(QStringLiteral("Second"), device()), false);
    RunDestination unavailable = simulator(QStringLiteral("SIM-9"));
    unavailable.isEligible = false;
    const RunnerConfiguration third = store->save(configuration(QStringLiteral("Third"), unavailable), false);
    QSignalSpy changed(store.get(), &ConfigurationStore::snapshotChanged);
    const int writesBefore = m_writes;

    QVERIFY(store->activateConfiguration(first.id)); // already active
    QCOMPARE(m_writes, writesBefore);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!store->activateConfiguration(QUuid::createUuid()));
    QVERIFY(!store->activateConfiguration(third.id));
    QCOMPARE(store->snapshot().activeConfigurationID, std::optional(first.id));
    QCOMPARE(m_writes, writesBefore);

    QVERIFY(store->activateConfiguration(second.id));
    QCOMPARE(store->activeConfiguration(), std::optional(second));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_writes, writesBefore + 1);
    QCOMPARE(fileObject().value(QStringLiteral("activeConfigurationID")).toString(), Json::formatUuid(second.id));
}

void TestConfigurationStore::removal()
{
    auto store = makeStore();
    const RunnerConfiguration a = store->save(configuration(QStringLiteral("A")), false);
    const RunnerConfiguration b = store->save(configuration(QStringLiteral("B"), placeholder()), false);
    const RunnerConfiguration c = store->save(configuration(QStringLiteral("C")), true);
    QCOMPARE(store->snapshot().activeConfigurationID, std::optional(c.id));

    store->removeConfiguration(c.id);
    QCOMPARE(store->snapshot().activeConfigurationID, std::optional(a.id));
    store->removeConfiguration(a.id);
    // The first remaining one, whatever its destination.
    QCOMPARE(store->snapshot().activeConfigurationID, std::optional(b.id));
    store->removeConfiguration(b.id);
    QVERIFY(!store->snapshot().activeConfigurationID);
    QVERIFY(!fileObject().contains(QStringLiteral("activeConfigurationID")));
    QCOMPARE(fileObject().value(QStringLiteral("configurations")).toArray(), QJsonArray());
}

void TestConfigurationStore::removingAnUnknownIdRewritesTheFile()
{
    auto store = makeStore();
    store->save(configuration(QStringLiteral("A")), true);
    const QByteArray before = readFile(filePath());
    QVERIFY(QFile::remove(filePath()));
    QSignalSpy changed(store.get(), &ConfigurationStore::snapshotChanged);
    store->removeConfiguration(QUuid::createUuid());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(readFile(filePath()), before);
}

void TestConfigurationStore::invalidationMarksEveryConfigurationOnTheSimulator()
{
    auto store = makeStore();
    const RunnerConfiguration one = store->save(configuration(QStringLiteral("One"), simulator(QStringLiteral("SIM-1"))), true);
    const RunnerConfiguration two = store->save(configuration(QStringLiteral("Two"), simulator(QStringLiteral("SIM-1"))), false);
    const RunnerConfiguration other = store->save(configuration(QStringLiteral("Other"), simulator(QStringLiteral("SIM-2"))), false);
    m_now = m_now.addSecs(60);

    const auto ids = store->invalidateSimulatorDestination(QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deleted);
    QVERIFY_EXPECTED(ids);
    QCOMPARE(*ids, (QList<QUuid>{one.id, two.id}));
    const QString deleted = QStringLiteral("This simulator was deleted. Choose a replacement to run or save changes.");
    for (const RunnerConfiguration &c : store->snapshot().configurations) {
        if (c.id == other.id) {
            QCOMPARE(c, other);
            continue;
        }
        QVERIFY(!c.destination.isEligible);
        QCOMPARE(c.destination.ineligibilityReason, std::optional(deleted));
        QCOMPARE(c.destination.properties.value(QStringLiteral("error")), deleted);
        QCOMPARE(c.updatedAt, m_now);
    }
    QCOMPARE(store->simulatorDestinationInvalidationMessage(QStringLiteral("SIM-1")), std::optional(deleted));
    QCOMPARE(store->simulatorDestinationInvalidationMessage(QStringLiteral("SIM-2")), std::nullopt);
    QCOMPARE(fileObject().value(QStringLiteral("simulatorDestinationInvalidations")).toObject(),
             (QJsonObject{{QStringLiteral("SIM-1"), QStringLiteral("deleted")}}));

    // The other kind replaces reason and "error".
    const auto again = store->invalidateSimulatorDestination(QStringLiteral("SIM-1"),
                                                             SimulatorDestinationInvalidationKind::deletionUnconfirmed);
    QVERIFY_EXPECTED(again);
    QCOMPARE(again->size(), 2);
    const QString unconfirmed = QStringLiteral(
            "Quillstem could not confirm whether this simulator still exists after a delete attempt. Refresh the "
            "simulator list before choosing a destination.");
    const RunnerConfiguration *first = &store->snapshot().configurations.constFirst();
    QCOMPARE(first->destination.ineligibilityReason, std::optional(unconfirmed));
    QCOMPARE(first->destination.properties.value(QStringLiteral("error")), unconfirmed);

    // A configuration saved later onto the invalidated simulator is marked as it enters.
    const RunnerConfiguration late = store->save(configuration(QStringLiteral("Late"), simulator(QStringLiteral("SIM-1"))), true);
    QVERIFY(!late.destination.isEligible);
    QCOMPARE(store->snapshot().activeConfigurationID, std::optional(one.id));
}

void TestConfigurationStore::invalidationKeepsAnotherIneligibilityReason()
{
    auto store = makeStore();
    RunDestination busy = simulator(QStringLiteral("SIM-1"));
    busy.isEligible = false;
    busy.ineligibilityReason = QStringLiteral("The runtime is not installed.");
    const RunnerConfiguration c = store->save(configuration(QStringLiteral("Busy"), busy), false);
    const auto ids = store->invalidateSimulatorDestination(QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deleted);
    QVERIFY_EXPECTED(ids);
    QCOMPARE(*ids, QList<QUuid>{c.id});
    QCOMPARE(store->snapshot().configurations.constFirst(), c);
}

void TestConfigurationStore::reconciliationClearsOnlyUnconfirmedMarks()
{
    auto store = makeStore();
    RunDestination unconfirmedDestination = simulator(QStringLiteral("SIM-1"));
    unconfirmedDestination.properties.insert(QStringLiteral("OS"), QStringLiteral("18.4"));
    const RunnerConfiguration onUnconfirmed = store->save(configuration(QStringLiteral("A"), unconfirmedDestination), true);
    store->save(configuration(QStringLiteral("B"), simulator(QStringLiteral("SIM-2"))), false);
    QVERIFY_EXPECTED(store->invalidateSimulatorDestination(QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deletionUnconfirmed));
    QVERIFY_EXPECTED(store->invalidateSimulatorDestination(QStringLiteral("SIM-2"), SimulatorDestinationInvalidationKind::deleted));
    m_now = m_now.addSecs(120);

    const auto cleared = store->reconcileSimulatorDestinationInvalidations({QStringLiteral("SIM-1"), QStringLiteral("SIM-2")});
    QVERIFY_EXPECTED(cleared);
    QCOMPARE(*cleared, QSet<QString>{QStringLiteral("SIM-1")});
    const RunnerConfiguration restored = store->snapshot().configurations.at(0);
    QVERIFY(restored.destination.isEligible);
    QVERIFY(!restored.destination.ineligibilityReason);
    QCOMPARE(restored.destination.properties, unconfirmedDestination.properties);
    QCOMPARE(restored.updatedAt, m_now);
    QCOMPARE(restored.destination, onUnconfirmed.destination);
    QVERIFY(!store->snapshot().configurations.at(1).destination.isEligible);
    QCOMPARE(store->snapshot().simulatorDestinationInvalidations.keys(), QStringList{QStringLiteral("SIM-2")});

    // Nothing left to clear: nothing changes and nothing is written.
    const int writes = m_writes;
    const auto none = store->reconcileSimulatorDestinationInvalidations({QStringLiteral("SIM-1"), QStringLiteral("SIM-2")});
    QVERIFY_EXPECTED(none);
    QVERIFY(none->isEmpty());
    QCOMPARE(m_writes, writes);
}

void TestConfigurationStore::failedWritesStayPendingWithTheirError()
{
    auto store = makeStore();
    QSignalSpy persistence(store.get(), &ConfigurationStore::persistenceStateChanged);
    m_failWrites = true;
    const RunnerConfiguration saved = store->save(configuration(QStringLiteral("App")), true);
    // The callers see success; the state is published and in memory.
    QCOMPARE(store->activeConfiguration(), std::optional(saved));
    QVERIFY(store->hasPendingPersistence());
    QVERIFY(store->lastWriteError());
    QVERIFY(store->lastWriteError()->description().contains(QStringLiteral("the disk is full")));
    QCOMPARE(persistence.count(), 1);
    QVERIFY(!QFileInfo::exists(filePath()));

    // Invalidation hands the error to its caller and keeps the change.
    const auto invalidated = store->invalidateSimulatorDestination(QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deleted);
    QVERIFY(!invalidated);
    QVERIFY(!store->snapshot().configurations.constFirst().destination.isEligible);

    // A reconciliation with nothing to clear retries the write; a failed retry is reported.
    const auto stillFailing = store->reconcileSimulatorDestinationInvalidations({});
    QVERIFY(!stillFailing);
    QVERIFY(store->hasPendingPersistence());
    m_failWrites = false;
    QVERIFY_EXPECTED(store->reconcileSimulatorDestinationInvalidations({}));
    QVERIFY(!store->hasPendingPersistence());
    QVERIFY(!store->lastWriteError());
    QCOMPARE(persistence.count(), 2);
    QCOMPARE(fileObject(), store->snapshot().toJson());
}

void TestConfigurationStore::failedReconciliationPublishesNothing()
{
    auto store = makeStore();
    store->save(configuration(QStringLiteral("A")), true);
    QVERIFY_EXPECTED(store->invalidateSimulatorDestination(QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deletionUnconfirmed));
    const ConfigurationStoreSnapshot before = store->snapshot();
    QSignalSpy changed(store.get(), &ConfigurationStore::snapshotChanged);
    m_failWrites = true;
    const auto cleared = store->reconcileSimulatorDestinationInvalidations({QStringLiteral("SIM-1")});
    QVERIFY(!cleared);
    QCOMPARE(store->snapshot(), before);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!store->hasPendingPersistence());
}

void TestConfigurationStore::datesAreStoredInWholeSeconds()
{
    RunnerConfiguration c = configuration(QStringLiteral("App"));
    c.createdAt = c.createdAt.addMSecs(750);
    {
        auto store = makeStore();
        store->save(c, true);
        QCOMPARE(store->snapshot().configurations.constFirst().createdAt, c.createdAt);
    }
    auto reread = makeStore();
    QCOMPARE(reread->snapshot().configurations.constFirst().createdAt, Json::wholeSeconds(c.createdAt));
    QVERIFY(reread->snapshot().configurations.constFirst() != c);
}

QS_REGISTER_TEST(TestConfigurationStore);
#include "tst_ConfigurationStore.moc"
