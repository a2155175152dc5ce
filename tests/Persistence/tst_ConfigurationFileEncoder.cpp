/*
 * Checks that one ConfigurationFileEncoder gives exactly the bytes Json::toIndentedJson gives for
 * a snapshot's toJson. It encodes a starting snapshot, then a changed copy, then the start again.
 * Each data row pairs a start snapshot with a Change, a function that edits a snapshot in place.
 * The test function applies that Change to a copy between the first two encodes. So the same
 * encoder sees two different snapshots in turn, and output from an earlier call must never leak
 * into a later one.
 */
#include "Models/IndentedJson.h"
#include "Services/ConfigurationFileEncoder.h"
#include "Services/ConfigurationStoreSnapshot.h"
#include "support/ConfigurationFixtures.h"
#include "support/TestMain.h"

#include <QTest>

#include <functional>

using namespace ConfigurationFixtures;

namespace {

using Change = std::function<void(ConfigurationStoreSnapshot &)>;

// Three entries: one on the fixture's default destination, one on a Mac and one on a device, so
// the rows start from a mixed list.
ConfigurationStoreSnapshot threeConfigurations()
{
    ConfigurationStoreSnapshot snapshot;
    snapshot.configurations = {configuration(QStringLiteral("alpha")),
                               configuration(QStringLiteral("Beta"), mac()),
                               configuration(QStringLiteral("Gamma"), device())};
    return snapshot;
}

// A change to one stored configuration, made as the store makes it: a new value in its place.
void editStoredAt(ConfigurationStoreSnapshot &snapshot,
                  qsizetype index,
                  const std::function<void(RunnerConfiguration &)> &edit)
{
    RunnerConfiguration edited = snapshot.configurations.at(index);
    edit(edited);
    snapshot.configurations.replace(index, std::move(edited));
}

} // namespace

// Registers the Change function type with Qt's metatypes, which QTest::addColumn and QFETCH need
// to carry it as a data column.
Q_DECLARE_METATYPE(Change)

// The file form written from kept pieces is the snapshot's own indented JSON, byte for byte,
// through every kind of change one encoder sees in turn.
class TestConfigurationFileEncoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesTheSnapshotsIndentedJson_data();
    void writesTheSnapshotsIndentedJson();
};

void TestConfigurationFileEncoder::writesTheSnapshotsIndentedJson_data()
{
    QTest::addColumn<ConfigurationStoreSnapshot>("start");
    QTest::addColumn<Change>("change");

    const Change nothing = [](ConfigurationStoreSnapshot &) {
    };
    QTest::newRow("empty store") << ConfigurationStoreSnapshot() << nothing;
    QTest::newRow("three, unchanged") << threeConfigurations() << nothing;
    QTest::newRow("one renamed") << threeConfigurations() << Change([](auto &s) {
        editStoredAt(s, 1, [](RunnerConfiguration &c) {
            // A non-ASCII letter, quotes, a slash, a backslash and a tab make the renamed entry go
            // through JSON escaping.
            c.name = QStringLiteral("Béta \"quoted\" / \\ \t tab");
        });
    });
    QTest::newRow("one added") << threeConfigurations() << Change([](auto &s) {
        s.configurations.append(configuration(QStringLiteral("Delta")));
    });
    QTest::newRow("one removed") << threeConfigurations()
                                 << Change([](auto &s) { s.configurations.removeAt(0); });
    QTest::newRow("all removed") << threeConfigurations()
                                 << Change([](auto &s) { s.configurations.clear(); });
    // Changes only top-level fields beside the list: the active id becomes the third entry's, and
    // one invalidation entry is added.
    QTest::newRow("activated, with invalidations") << threeConfigurations() << Change([](auto &s) {
        s.activeConfigurationID = s.configurations.at(2).id;
        s.simulatorDestinationInvalidations.insert(QStringLiteral("SIM-1"),
                                                   SimulatorDestinationInvalidationKind::deleted);
    });
    QTest::newRow("environment and arguments") << threeConfigurations() << Change([](auto &s) {
        editStoredAt(s, 0, [](RunnerConfiguration &c) {
            c.environmentOverrides.insert(QStringLiteral("TOKEN"), QStringLiteral("line\nbreak"));
            c.additionalLaunchArguments = {QStringLiteral("-v")};
        });
    });
    // Appends a copy of the first entry with a new name but the same id, so two entries share one
    // id and both must still be written.
    QTest::newRow("two with one id") << threeConfigurations() << Change([](auto &s) {
        RunnerConfiguration twin = s.configurations.at(0);
        twin.name = QStringLiteral("Twin");
        s.configurations.append(twin);
    });
}

void TestConfigurationFileEncoder::writesTheSnapshotsIndentedJson()
{
    QFETCH(ConfigurationStoreSnapshot, start);
    QFETCH(Change, change);
    ConfigurationFileEncoder encoder;
    // The first encode, before the encoder has seen anything, must already match the full
    // encoding.
    QCOMPARE(encoder.encode(start), Json::toIndentedJson(start.toJson()));
    ConfigurationStoreSnapshot changed = start;
    // Only the copy is edited, so start still holds its old contents for the third encode.
    change(changed);
    QCOMPARE(encoder.encode(changed), Json::toIndentedJson(changed.toJson()));
    // And back again, from what it kept of both.
    QCOMPARE(encoder.encode(start), Json::toIndentedJson(start.toJson()));
}

QS_REGISTER_TEST(TestConfigurationFileEncoder);
#include "tst_ConfigurationFileEncoder.moc"
