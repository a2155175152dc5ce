/*
 * Tests ConfigurationStore through ConfigurationStoreFixture. Before each test, init gives a fresh
 * temporary folder, a clock fixed at the fixture's time and a writer that counts its calls. The
 * tests cover loading missing, old, unreadable and foreign files, then saving with name order and
 * activation, activating, removing, and whole-second dates. makeStore records the newest store,
 * and writes(), fileObject() and settle() wait for that store's writer thread before they look. A
 * plain readFile straight after a store call does not wait.
 */
#include "ConfigurationStoreFixture.h"
#include "Models/IndentedJson.h"
#include "Models/JsonTextForms.h"
#include "Models/StandardOrder.h"
#include "Services/ConfigurationStore.h"
#include "TestPrinting.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace ConfigurationFixtures;
using OperationFixtures::readFile;

class TestConfigurationStore : public ConfigurationStoreFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void noFileStartsEmptyAndTheFirstSaveCreatesTheFile();
    void aVersionOneFileIsWrittenBackAsVersionTwo();
    void unreadableFilesStartEmpty_data();
    void unreadableFilesStartEmpty();
    void filesNotOursAreKeptAsideByteForByte_data();
    void filesNotOursAreKeptAsideByteForByte();
    void aCorruptFileIsKeptAsideBeforeTheFirstOverwrite();
    void loadingClearsTheUninstallFlagOffSimulators();
    void savingKeepsTheNameOrder();
    void aChangedNameTakesTheStableSortsPlace_data();
    void aChangedNameTakesTheStableSortsPlace();
    void savingActivates_data();
    void savingActivates();
    void savingReplacesByIdentity();
    void activation();
    void removal();
    void removingAnUnknownIdRewritesTheFile();
    void datesAreStoredInWholeSeconds();
};

void TestConfigurationStore::init()
{
    resetFixture();
}

void TestConfigurationStore::noFileStartsEmptyAndTheFirstSaveCreatesTheFile()
{
    // The application folder itself does not exist yet.
    const AppPaths nested(m_dir->filePath(QStringLiteral("Support/Quillstem")));
    // Built directly rather than through makeStore, so the fixture keeps no pointer to it and its
    // settle() waits on nothing; the test calls waitForWrites itself.
    ConfigurationStore store(nested, nullptr, writer(), clock());
    QCOMPARE(store.snapshot(), ConfigurationStoreSnapshot());
    // The empty snapshot already carries version 2 before anything is read or written.
    QCOMPARE(store.snapshot().version, 2);
    QVERIFY(!store.activeConfiguration());
    QCOMPARE(writes(), 0);

    const RunnerConfiguration saved = store.save(configuration(QStringLiteral("App")), false);
    store.waitForWrites();
    QCOMPARE(writes(), 1);
    QVERIFY(QFileInfo::exists(nested.configurationsFile()));
    // 0x0077 masks the group and other bits of QFile::Permissions; the new file and the folder
    // created for it must have none of them.
    QCOMPARE(QFileInfo(nested.configurationsFile()).permissions() & 0x0077, QFile::Permissions());
    QCOMPARE(QFileInfo(nested.applicationFolder()).permissions() & 0x0077, QFile::Permissions());
    // With nothing active, this save became active even though activate was false.
    QCOMPARE(store.activeConfiguration(), std::optional(saved));
    QVERIFY(!store.hasPendingPersistence());
}

void TestConfigurationStore::aVersionOneFileIsWrittenBackAsVersionTwo()
{
    const RunnerConfiguration first = configuration(QStringLiteral("First"));
    // A file with a configurations array and no version key is the version one form.
    writeConfigurationsFile(QJsonDocument(QJsonObject{{QStringLiteral("configurations"),
                                                       QJsonArray{first.toJson()}}})
                                    .toJson());
    auto store = makeStore();
    QCOMPARE(store->snapshot().version, 2);
    QCOMPARE(store->snapshot().configurations, ConfigurationList{first});
    QVERIFY(!store->snapshot().activeConfigurationID);
    QVERIFY(store->snapshot().simulatorDestinationInvalidations.isEmpty());

    // Removing an unknown id leaves the snapshot as it was but still rewrites the file, which puts
    // the upgraded form on disk.
    store->removeConfiguration(QUuid::createUuid());
    const QJsonObject written = fileObject();
    QCOMPARE(written.value(QStringLiteral("version")).toInt(), 2);
    // Version two always writes the invalidations object, even empty, and leaves out the active id
    // key when none is set.
    QCOMPARE(written.value(QStringLiteral("simulatorDestinationInvalidations")),
             QJsonValue(QJsonObject()));
    QVERIFY(!written.contains(QStringLiteral("activeConfigurationID")));
    QCOMPARE(written.value(QStringLiteral("configurations")).toArray().size(), 1);
}

void TestConfigurationStore::unreadableFilesStartEmpty_data()
{
    // Each row is a file the store refuses whole: bad JSON, the wrong top-level type, or a known
    // key with the wrong type or form.
    QTest::addColumn<QByteArray>("content");
    const QJsonObject good = configuration(QStringLiteral("App")).toJson();
    QJsonObject withoutBuildConfiguration = good;
    withoutBuildConfiguration.remove(QStringLiteral("buildConfiguration"));
    const auto file = [](const QJsonObject &object) {
        return QJsonDocument(object).toJson();
    };

    QTest::newRow("not JSON") << QByteArray("{\"version\": 2,");
    QTest::newRow("an array") << QByteArray("[]");
    QTest::newRow("unknown invalidation kind")
            << file({{QStringLiteral("simulatorDestinationInvalidations"),
                      QJsonObject{{QStringLiteral("SIM-1"), QStringLiteral("gone")}}}});
    QTest::newRow("version as text") << file({{QStringLiteral("version"), QStringLiteral("2")}});
    QTest::newRow("configurations as object")
            << file({{QStringLiteral("configurations"), QJsonObject()}});
    // One bad configuration among good ones empties the whole store; the good one is not kept
    // either.
    QTest::newRow("a configuration without buildConfiguration") << file(
            {{QStringLiteral("configurations"), QJsonArray{good, withoutBuildConfiguration}}});
    // The braced UUID text is not accepted as the active id.
    QTest::newRow("active id in braces")
            << file({{QStringLiteral("activeConfigurationID"),
                      QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}")}});
}

// A refused file starts the store empty but is neither rewritten nor moved at load: its bytes stay
// and the writer is never called.
void TestConfigurationStore::unreadableFilesStartEmpty()
{
    QFETCH(QByteArray, content);
    writeConfigurationsFile(content);
    auto store = makeStore();
    QCOMPARE(store->snapshot(), ConfigurationStoreSnapshot());
    QCOMPARE(readFile(filePath()), content);
    QCOMPARE(writes(), 0);
}

void TestConfigurationStore::filesNotOursAreKeptAsideByteForByte_data()
{
    // Files the store can parse but must not take over: another file's shape, or a version above
    // its own, with or without keys it doesn't know.
    QTest::addColumn<QByteArray>("content");
    QJsonObject newer{{QStringLiteral("version"), 3},
                      {QStringLiteral("configurations"),
                       QJsonArray{configuration(QStringLiteral("App")).toJson()}},
                      {QStringLiteral("workspaces"), QJsonArray{QStringLiteral("kept")}}};
    QTest::newRow("another file's shape") << QByteArray("{\"precious\":1}");
    QTest::newRow("a newer version with keys we do not know") << QJsonDocument(newer).toJson();
    newer.remove(QStringLiteral("workspaces"));
    // Without the unknown key this version 3 file would otherwise parse, so the version number
    // alone makes it foreign.
    QTest::newRow("a newer version we could otherwise read") << QJsonDocument(newer).toJson();
}

void TestConfigurationStore::filesNotOursAreKeptAsideByteForByte()
{
    QFETCH(QByteArray, content);
    writeConfigurationsFile(content);
    auto store = makeStore();
    QCOMPARE(store->snapshot(), ConfigurationStoreSnapshot());

    // The first save copies the foreign bytes unchanged to unreadableFileKeptPath, and the main
    // file then carries the current version.
    store->save(configuration(QStringLiteral("Mine")), true);
    QCOMPARE(readFile(store->unreadableFileKeptPath()), content);
    QCOMPARE(fileObject().value(QStringLiteral("version")).toInt(),
             ConfigurationStoreSnapshot::currentVersion);
}

void TestConfigurationStore::aCorruptFileIsKeptAsideBeforeTheFirstOverwrite()
{
    const QByteArray corrupt("{\"configurations\": [ {\"id\": \"truncated");
    writeConfigurationsFile(corrupt);
    auto store = makeStore();
    // Nothing is set aside at load; the kept path stays empty until a write would replace the old
    // bytes.
    QVERIFY(store->unreadableFileKeptPath().isEmpty());

    store->save(configuration(QStringLiteral("App")), true);
    // The kept copy's name is the file name, then .unreadable-, then the fixture clock's time as
    // compact UTC down to the second.
    const QString kept = filePath() + QStringLiteral(".unreadable-20260301T093000Z");
    QCOMPARE(store->unreadableFileKeptPath(), kept);
    QCOMPARE(readFile(kept), corrupt);
    QCOMPARE(fileObject().value(QStringLiteral("configurations")).toArray().size(), 1);

    // Once: the next write replaces the new file in place.
    store->save(configuration(QStringLiteral("Other")), false);
    settle();
    // Exactly two files, the configurations file and the one kept copy, so the second save set
    // nothing more aside.
    QCOMPARE(QDir(paths().applicationFolder()).entryList(QDir::Files).size(), 2);
    QCOMPARE(readFile(kept), corrupt);
}

void TestConfigurationStore::loadingClearsTheUninstallFlagOffSimulators()
{
    RunnerConfiguration onMac = configuration(QStringLiteral("Mac"), mac());
    RunnerConfiguration onDevice = configuration(QStringLiteral("Device"), device());
    RunnerConfiguration onSimulator = configuration(QStringLiteral("Simulator"));
    QJsonArray array;
    // Every entry in the file has the uninstall flag forced on, even where it has no meaning.
    for (RunnerConfiguration *c : {&onMac, &onDevice, &onSimulator}) {
        QJsonObject object = c->toJson();
        object.insert(QStringLiteral("uninstallSimulatorAppBeforeRun"), true);
        array.append(object);
    }
    const QByteArray content
            = QJsonDocument(QJsonObject{{QStringLiteral("configurations"), array}}).toJson();
    writeConfigurationsFile(content);
    auto store = makeStore();
    const ConfigurationList &loaded = store->snapshot().configurations;
    QCOMPARE(loaded.size(), 3);
    QCOMPARE(loaded.at(0).uninstallSimulatorAppBeforeRun, false);
    QCOMPARE(loaded.at(1).uninstallSimulatorAppBeforeRun, false);
    // Only the third entry, on the default destination, keeps the flag; the Mac and device entries
    // lose it at load.
    QCOMPARE(loaded.at(2).uninstallSimulatorAppBeforeRun, true);
    // Nothing is written at load; the file keeps its flags and its order until the next change.
    QCOMPARE(readFile(filePath()), content);
}

void TestConfigurationStore::savingKeepsTheNameOrder()
{
    auto store = makeStore();
    QStringList names;
    // Saved out of order. The store sorts names case-insensitively and compares digits by value:
    // "alpha" comes before "App 2", "App 2" before "App 10", and "Beta" comes last.
    for (const QString &name : {QStringLiteral("Beta"),
                                QStringLiteral("alpha"),
                                QStringLiteral("App 10"),
                                QStringLiteral("App 2")})
        store->save(configuration(name), false);
    for (const RunnerConfiguration &c : store->snapshot().configurations)
        names.append(c.name);
    QCOMPARE(names,
             (QStringList{QStringLiteral("alpha"),
                          QStringLiteral("App 2"),
                          QStringLiteral("App 10"),
                          QStringLiteral("Beta")}));
    QStringList written;
    for (const QJsonValue &value : fileObject().value(QStringLiteral("configurations")).toArray())
        written.append(value.toObject().value(QStringLiteral("name")).toString());
    // The file holds the entries in the same order as the snapshot.
    QCOMPARE(written, names);

    // Equal names keep the order in which they came.
    const RunnerConfiguration first = store->save(configuration(QStringLiteral("Twin")), false);
    // "Twin" and "twin" compare equal and both sort after "Beta". So they are the last two, in the
    // order they were saved.
    const RunnerConfiguration second = store->save(configuration(QStringLiteral("twin")), false);
    const ConfigurationList &all = store->snapshot().configurations;
    QCOMPARE(all.at(all.size() - 2).id, first.id);
    QCOMPARE(all.at(all.size() - 1).id, second.id);
}

void TestConfigurationStore::aChangedNameTakesTheStableSortsPlace_data()
{
    // Each row gives a file's names, the index to rename and the new name. The expected result is
    // that list with the entry replaced and then stably sorted, even when the file was out of
    // order.
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("name");

    const QStringList sorted{QStringLiteral("a"),
                             QStringLiteral("b"),
                             QStringLiteral("b"),
                             QStringLiteral("c"),
                             QStringLiteral("d 2"),
                             QStringLiteral("d 10")};
    QTest::newRow("first to last") << sorted << 0 << "z";
    QTest::newRow("last to first") << sorted << 5 << "A";
    QTest::newRow("unchanged") << sorted << 3 << "c";
    // "B" ties with both "b" entries. Coming from index 0, before them, a stable sort of B,b,b,c,d
    // 2,d 10 leaves it ahead of them.
    QTest::newRow("onto equal names, from before them") << sorted << 0 << "B";
    // Index 4 "d 2" becomes "b". From a,b,b,c,b,d 10 a stable sort gives a,b,b,b,c,d 10, with the
    // renamed one after its equals.
    QTest::newRow("onto equal names, from after them") << sorted << 4 << "b";
    QTest::newRow("one of equal names, unchanged") << sorted << 2 << "b";
    // Index 0 becomes "d 3". Sorting gives b,b,c,d 2,d 3,d 10, because 3 compares below 10 as a
    // number.
    QTest::newRow("by the value of its digits") << sorted << 0 << "d 3";
    // A rename to the same name still sorts the whole list: c,a,b becomes a,b,c.
    QTest::newRow("a file out of order")
            << QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")} << 1
            << "a";
    // Index 2 keeps "b", yet a,z,b is written back as a,b,z.
    QTest::newRow("out of order only around the changed one")
            << QStringList{QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("b")} << 2
            << "b";
    QTest::newRow("out of order beside the changed one")
            << QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")} << 0
            << "a";
}

void TestConfigurationStore::aChangedNameTakesTheStableSortsPlace()
{
    QFETCH(QStringList, file);
    QFETCH(int, changed);
    QFETCH(QString, name);
    ConfigurationStoreSnapshot stored;
    for (const QString &each : std::as_const(file))
        stored.configurations.append(configuration(each));
    // The names go into the file in their row order, sorted or not.
    writeConfigurationsFile(Json::toIndentedJson(stored.toJson()));
    auto store = makeStore();
    // Loading keeps the file's order as it stands; sorting happens only on a save.
    QCOMPARE(store->snapshot().configurations, stored.configurations);

    RunnerConfiguration renamed = stored.configurations.at(changed);
    renamed.name = name;
    store->save(renamed, false);
    QList<RunnerConfiguration> expected = stored.configurations.toList();
    expected[changed] = renamed;
    // Builds the expected order with StandardOrder's stable sort by name, which the store's result
    // must equal.
    StandardOrder::sortBy(expected,
                          [](const RunnerConfiguration &c) { return QStringView(c.name); });
    QCOMPARE(store->snapshot().configurations.toList(), expected);
}

void TestConfigurationStore::savingActivates_data()
{
    // A save becomes active when asked to, or when nothing is active, and only if its destination
    // is runnable; a placeholder never becomes active.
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
    const RunnerConfiguration saved = store->save(
            configuration(QStringLiteral("New"),
                          runnable ? simulator(QStringLiteral("SIM-2")) : placeholder()),
            activate);
    QVERIFY(store->snapshot().configurations.contains(saved));
    // When the new save is not made active, the active id stays as it was: the earlier one, or
    // none.
    QCOMPARE(store->snapshot().activeConfigurationID,
             becomesActive ? std::optional(saved.id) : before);
}

void TestConfigurationStore::savingReplacesByIdentity()
{
    auto store = makeStore();
    RunnerConfiguration c = store->save(configuration(QStringLiteral("Zed"), mac()), true);
    c.name = QStringLiteral("Alpha");
    c.uninstallSimulatorAppBeforeRun = true; // meaningless on a Mac: normalized away
    // Its id is already stored, so this save replaces that entry rather than adding one; the list
    // still holds a single entry.
    const RunnerConfiguration stored = store->save(c, false);
    QCOMPARE(stored.uninstallSimulatorAppBeforeRun, false);
    QCOMPARE(store->snapshot().configurations, ConfigurationList{stored});
    QCOMPARE(stored.updatedAt, c.updatedAt); // the caller sets the dates, not the store
}

void TestConfigurationStore::activation()
{
    auto store = makeStore();
    const RunnerConfiguration first = store->save(configuration(QStringLiteral("First")), true);
    const RunnerConfiguration second
            = store->save(configuration(QStringLiteral("Second"), device()), false);
    RunDestination unavailable = simulator(QStringLiteral("SIM-9"));
    // A simulator marked not eligible can be saved but must not become active.
    unavailable.isEligible = false;
    const RunnerConfiguration third
            = store->save(configuration(QStringLiteral("Third"), unavailable), false);
    // The spy starts after the saves, so it counts only what the activation calls emit.
    QSignalSpy changed(store.get(), &ConfigurationStore::snapshotChanged);
    const int writesBefore = writes();

    QVERIFY(store->activateConfiguration(first.id)); // already active
    // Re-activating the active one changes nothing, so nothing is written and nothing is emitted.
    QCOMPARE(writes(), writesBefore);
    QCOMPARE(changed.count(), 0);
    // An unknown id and an ineligible destination both return false and leave the active id and
    // the file as they were.
    QVERIFY(!store->activateConfiguration(QUuid::createUuid()));
    QVERIFY(!store->activateConfiguration(third.id));
    QCOMPARE(store->snapshot().activeConfigurationID, std::optional(first.id));
    QCOMPARE(writes(), writesBefore);

    // A device destination can be activated. One change means one signal and one write, and the
    // file holds the id as Json::formatUuid writes it.
    QVERIFY(store->activateConfiguration(second.id));
    QCOMPARE(store->activeConfiguration(), std::optional(second));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(writes(), writesBefore + 1);
    QCOMPARE(fileObject().value(QStringLiteral("activeConfigurationID")).toString(),
             Json::formatUuid(second.id));
}

void TestConfigurationStore::removal()
{
    auto store = makeStore();
    const RunnerConfiguration a = store->save(configuration(QStringLiteral("A")), false);
    const RunnerConfiguration b
            = store->save(configuration(QStringLiteral("B"), placeholder()), false);
    const RunnerConfiguration c = store->save(configuration(QStringLiteral("C")), true);
    QCOMPARE(store->snapshot().activeConfigurationID, std::optional(c.id));

    // Removing the active entry makes the first remaining entry in name order active: A, ahead of
    // B.
    store->removeConfiguration(c.id);
    QCOMPARE(store->snapshot().activeConfigurationID, std::optional(a.id));
    store->removeConfiguration(a.id);
    // The first remaining one, whatever its destination.
    QCOMPARE(store->snapshot().activeConfigurationID, std::optional(b.id));
    store->removeConfiguration(b.id);
    // With no entries left there is no active id, and the file drops the key and holds an empty
    // array.
    QVERIFY(!store->snapshot().activeConfigurationID);
    QVERIFY(!fileObject().contains(QStringLiteral("activeConfigurationID")));
    QCOMPARE(fileObject().value(QStringLiteral("configurations")).toArray(), QJsonArray());
}

void TestConfigurationStore::removingAnUnknownIdRewritesTheFile()
{
    auto store = makeStore();
    store->save(configuration(QStringLiteral("A")), true);
    settle();
    const QByteArray before = readFile(filePath());
    // Deleting the file shows that the write really happens: only a rewrite can bring back the
    // same bytes.
    QVERIFY(QFile::remove(filePath()));
    QSignalSpy changed(store.get(), &ConfigurationStore::snapshotChanged);
    store->removeConfiguration(QUuid::createUuid());
    QCOMPARE(changed.count(), 0);
    settle();
    QCOMPARE(readFile(filePath()), before);
}

void TestConfigurationStore::datesAreStoredInWholeSeconds()
{
    RunnerConfiguration c = configuration(QStringLiteral("App"));
    // 750 ms added, so the time is no longer on a whole second.
    c.createdAt = c.createdAt.addMSecs(750);
    {
        auto store = makeStore();
        store->save(c, true);
        // The live snapshot keeps the milliseconds.
        QCOMPARE(store->snapshot().configurations.constFirst().createdAt, c.createdAt);
    }
    // A second store loads from disk what the first one, now destroyed, wrote.
    auto reread = makeStore();
    QCOMPARE(reread->snapshot().configurations.constFirst().createdAt,
             Json::wholeSeconds(c.createdAt));
    // After the reload the value differs from the one saved, because the milliseconds were dropped
    // in the file.
    QVERIFY(reread->snapshot().configurations.constFirst() != c);
}

QS_REGISTER_TEST(TestConfigurationStore);
#include "tst_ConfigurationStore.moc"
