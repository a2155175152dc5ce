/*
 * Checks how RunnerConfiguration summarises its destination, compares and hashes, and converts to
 * and from JSON, including a pass through the indented file encoder. configuration() builds one
 * fully populated value, and every test takes a fresh copy of it and alters it. The equality and
 * round-trip checks therefore rely on two calls comparing equal. Decoding failures are checked by
 * replacing or removing one key of an encoded object with QuillstemTest::withKey, then reading the
 * error kind and key path reported by fromJson.
 */
#include "JsonTestSupport.h"
#include "Models/IndentedJson.h"
#include "Models/JsonReading.h"
#include "Models/RunnerConfiguration.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QJsonArray>

namespace {

// A simulator destination, the only kind on which a stored true uninstall flag survives decoding
// below. Fields are given by position in RunDestination's declaration order, so reordering its
// members would silently change what these values mean.
RunDestination iPhone()
{
    return RunDestination{u"5C1B2C3D-0000-4000-8000-000000000002"_qs,
                          u"iPhone 16"_qs,
                          u"iOS Simulator"_qs,
                          u"arm64"_qs,
                          u"18.4"_qs,
                          {},
                          true,
                          std::nullopt};
}

// A Mac destination with no OS version. It shows that the uninstall flag is read as false away
// from simulators.
RunDestination myMac()
{
    return RunDestination{u"00006000-0001"_qs,
                          u"My Mac"_qs,
                          u"macOS"_qs,
                          u"arm64"_qs,
                          std::nullopt,
                          {},
                          true,
                          std::nullopt};
}

// A physical device destination with no architecture. It also reads the uninstall flag as false.
RunDestination phoneDevice()
{
    return RunDestination{u"00008110-0002"_qs,
                          u"Dev’s iPhone"_qs,
                          u"iOS"_qs,
                          std::nullopt,
                          u"18.3"_qs,
                          {},
                          true,
                          std::nullopt};
}

// Every field is set to a non-default value so that a round trip would catch a lost or merged
// value. The data includes an argument containing a space and an environment entry whose value is
// empty.
RunnerConfiguration configuration()
{
    RunnerConfiguration c;
    c.id = QUuid(u"6F9619FF-8B86-D011-B42D-00CF4FC964FF"_qs);
    c.name = u"App on iPhone"_qs;
    c.xcode = XcodeInstallation{u"/Applications/Xcode.app"_qs,
                                u"/Applications/Xcode.app/Contents/Developer"_qs,
                                u"16.4"_qs,
                                u"16F6"_qs,
                                true};
    c.container
            = ProjectContainer{u"/Users/dev/App/App.xcodeproj"_qs, ProjectContainerKind::project};
    c.scheme = u"App"_qs;
    c.destination = iPhone();
    c.buildConfiguration = u"Debug"_qs;
    c.inheritsSchemeLaunchSettings = true;
    c.additionalLaunchArguments = {u"-verbose"_qs, u"two words"_qs};
    // The empty value must be written as an empty string rather than dropped, as
    // jsonWritesEveryKey checks.
    c.environmentOverrides
            = {{u"API_URL"_qs, u"https://example.invalid/"_qs}, {u"EMPTY"_qs, QString()}};
    c.allowProvisioningUpdates = false;
    c.uninstallSimulatorAppBeforeRun = true;
    // Whole-second UTC times make the written text, with its trailing Z, match exactly and let the
    // round trip give back equal values.
    c.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    c.updatedAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0, 5), Qt::UTC);
    return c;
}

} // namespace

class TestRunnerConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void destinationSummary_data();
    void destinationSummary();
    void identityIsSeparateFromEquality();
    void jsonWritesEveryKey();
    void jsonRoundTrip();
    void uninstallFlagCountsOnlyForSimulators_data();
    void uninstallFlagCountsOnlyForSimulators();
    void jsonReadsUuidInEitherCaseAndIgnoresUnknownKeys();
    void unreadableJson_data();
    void unreadableJson();
};

void TestRunnerConfiguration::destinationSummary_data()
{
    QTest::addColumn<RunDestination>("destination");
    QTest::addColumn<QString>("buildConfiguration");
    QTest::addColumn<QString>("summary");
    // The summary joins the destination name and the build configuration with a middle dot. An
    // empty configuration still leaves the separator and the trailing space.
    QTest::newRow("runnable") << iPhone() << "Debug" << u"iPhone 16 · Debug"_qs;
    QTest::newRow("empty build configuration") << iPhone() << "" << u"iPhone 16 · "_qs;
    RunDestination deleted = iPhone();
    deleted.isEligible = false;
    deleted.ineligibilityReason = u"The simulator was deleted."_qs;
    // An ineligible destination shows Unavailable in place of the build configuration, whatever
    // that configuration is.
    QTest::newRow("ineligible simulator") << deleted << "Release" << u"iPhone 16 · Unavailable"_qs;
    // Only the name differs from the runnable row, and isEligible stays true. The summary still
    // shows Unavailable, so it also depends on the destination name.
    RunDestination generic = iPhone();
    generic.name = u"Any iOS Simulator Device"_qs;
    QTest::newRow("generic entry")
            << generic << "Debug" << u"Any iOS Simulator Device · Unavailable"_qs;
}

void TestRunnerConfiguration::destinationSummary()
{
    QFETCH(RunDestination, destination);
    QFETCH(QString, buildConfiguration);
    QFETCH(QString, summary);
    RunnerConfiguration c = configuration();
    c.destination = destination;
    c.buildConfiguration = buildConfiguration;
    QCOMPARE(c.destinationSummary(), summary);
}

void TestRunnerConfiguration::identityIsSeparateFromEquality()
{
    // Changing only updatedAt keeps the id but breaks equality. The id is identity, while ==
    // compares every field.
    RunnerConfiguration later = configuration();
    later.updatedAt = later.updatedAt.addSecs(1);
    QCOMPARE(later.id, configuration().id);
    QVERIFY(later != configuration());
    QCOMPARE(configuration(), configuration());
    // Equal values must hash equally, and each call builds a separate object.
    QCOMPARE(qHash(configuration()), qHash(configuration()));

    RunnerConfiguration reordered = configuration();
    // Launch arguments compare as an ordered list, so the same two arguments in the other order
    // make a different configuration.
    reordered.additionalLaunchArguments = {u"two words"_qs, u"-verbose"_qs};
    QVERIFY(reordered != configuration());
}

void TestRunnerConfiguration::jsonWritesEveryKey()
{
    RunnerConfiguration c = configuration();
    c.uninstallSimulatorAppBeforeRun = false;
    c.scheme.clear();
    const QJsonObject object = c.toJson();
    // The 14 keys are the 13 that fromJson requires (listed in unreadableJson_data) plus
    // uninstallSimulatorAppBeforeRun. That key is still written as false, just as the empty scheme
    // is still written.
    QCOMPARE(object.size(), 14);
    QCOMPARE(object.value(u"uninstallSimulatorAppBeforeRun"_qs), QJsonValue(false));
    QCOMPARE(object.value(u"scheme"_qs), QJsonValue(QString()));
    // The id is written in upper case without braces.
    QCOMPARE(object.value(u"id"_qs).toString(), u"6F9619FF-8B86-D011-B42D-00CF4FC964FF"_qs);
    QCOMPARE(object.value(u"createdAt"_qs).toString(), u"2026-03-01T09:30:00Z"_qs);
    QCOMPARE(object.value(u"updatedAt"_qs).toString(), u"2026-03-02T10:00:05Z"_qs);
    QCOMPARE(object.value(u"additionalLaunchArguments"_qs).toArray(),
             (QJsonArray{u"-verbose"_qs, u"two words"_qs}));
    QCOMPARE(object.value(u"environmentOverrides"_qs).toObject().value(u"EMPTY"_qs),
             QJsonValue(QString()));
    // Nested values are written by their own toJson, so the shape of this object follows those
    // types.
    QCOMPARE(object.value(u"container"_qs).toObject(), c.container.toJson());
    QCOMPARE(object.value(u"destination"_qs).toObject(), c.destination.toJson());
    QCOMPARE(object.value(u"xcode"_qs).toObject(), c.xcode.toJson());
}

void TestRunnerConfiguration::jsonRoundTrip()
{
    // fromJson's result is checked with QVERIFY_EXPECTED before it is dereferenced.
    const auto read = RunnerConfiguration::fromJson(configuration().toJson());
    QVERIFY_EXPECTED(read);
    QCOMPARE(*read, configuration());

    // Through the file encoder and back.
    const auto document = Json::parseObject(Json::toIndentedJson(configuration().toJson()));
    // The value passes through text, via toIndentedJson and then Json::parseObject, so strings,
    // flags and timestamps must survive the file encoding unchanged.
    QVERIFY_EXPECTED(document);
    const auto reread = RunnerConfiguration::fromJson(*document);
    QVERIFY_EXPECTED(reread);
    QCOMPARE(*reread, configuration());
}

void TestRunnerConfiguration::uninstallFlagCountsOnlyForSimulators_data()
{
    QTest::addColumn<RunDestination>("destination");
    QTest::addColumn<QJsonValue>("flag"); // undefined leaves the key out
    QTest::addColumn<bool>("expected");
    // On a simulator, only a Boolean true reads back as true. False, a missing key and null all
    // read as false.
    QTest::newRow("simulator, true") << iPhone() << QJsonValue(true) << true;
    QTest::newRow("simulator, false") << iPhone() << QJsonValue(false) << false;
    QTest::newRow("simulator, key missing")
            << iPhone() << QJsonValue(QJsonValue::Undefined) << false;
    // Null is accepted here without error, unlike the 13 required keys, where null gives
    // wrongType.
    QTest::newRow("simulator, null") << iPhone() << QJsonValue(QJsonValue::Null) << false;
    // On Mac and device destinations a stored true is read as false.
    QTest::newRow("Mac, true") << myMac() << QJsonValue(true) << false;
    QTest::newRow("device, true") << phoneDevice() << QJsonValue(true) << false;
}

void TestRunnerConfiguration::uninstallFlagCountsOnlyForSimulators()
{
    QFETCH(RunDestination, destination);
    QFETCH(QJsonValue, flag);
    QFETCH(bool, expected);
    RunnerConfiguration c = configuration();
    c.destination = destination;
    const QJsonObject object
            = QuillstemTest::withKey(c.toJson(), u"uninstallSimulatorAppBeforeRun"_qs, flag);
    const auto read = RunnerConfiguration::fromJson(object);
    QVERIFY_EXPECTED(read);
    QCOMPARE(read->uninstallSimulatorAppBeforeRun, expected);
    // Writing it back writes what was read.
    QCOMPARE(read->toJson().value(u"uninstallSimulatorAppBeforeRun"_qs), QJsonValue(expected));
}

void TestRunnerConfiguration::jsonReadsUuidInEitherCaseAndIgnoresUnknownKeys()
{
    QJsonObject object = configuration().toJson();
    // Lower-case UUID text decodes to the same id as upper case. The unknown colour key is ignored
    // rather than rejected.
    object.insert(u"id"_qs, u"6f9619ff-8b86-d011-b42d-00cf4fc964ff"_qs);
    object.insert(u"colour"_qs, u"blue"_qs);
    const auto read = RunnerConfiguration::fromJson(object);
    QVERIFY_EXPECTED(read);
    QCOMPARE(*read, configuration());
    // Writing puts the id back in upper case, so a file read in lower case is not written back
    // byte for byte.
    QCOMPARE(read->toJson().value(u"id"_qs).toString(), u"6F9619FF-8B86-D011-B42D-00CF4FC964FF"_qs);
}

void TestRunnerConfiguration::unreadableJson_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("errorKey");
    QTest::addColumn<JsonDecodingError::Kind>("error");
    using K = JsonDecodingError::Kind;
    // An undefined value makes withKey remove the key, which produces the missing-key rows.
    const QJsonValue missing(QJsonValue::Undefined);
    // Each required key gets two rows: absent gives missingKey and null gives wrongType. In both
    // the reported key is the top-level name itself.
    for (const char *key : {"id",
                            "name",
                            "xcode",
                            "container",
                            "scheme",
                            "destination",
                            "buildConfiguration",
                            "inheritsSchemeLaunchSettings",
                            "additionalLaunchArguments",
                            "environmentOverrides",
                            "allowProvisioningUpdates",
                            "createdAt",
                            "updatedAt"}) {
        const QString k = QString::fromLatin1(key);
        // addRow formats the row name printf-style with %s, so key must stay a C string here.
        QTest::addRow("missing %s", key) << k << missing << k << K::missingKey;
        QTest::addRow("null %s", key) << k << QJsonValue(QJsonValue::Null) << k << K::wrongType;
    }
    // Only the bare hyphenated form is accepted. A string in braces or with any other text gives
    // invalidValue rather than wrongType.
    QTest::newRow("UUID in braces")
            << "id" << QJsonValue(u"{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"_qs) << "id"
            << K::invalidValue;
    QTest::newRow("not a UUID") << "id" << QJsonValue(u"configuration-1"_qs) << "id"
                                << K::invalidValue;
    QTest::newRow("numeric name") << "name" << QJsonValue(1) << "name" << K::wrongType;
    // Errors inside nested objects report a dotted path. The container kind is matched
    // case-sensitively, so Project fails at container.kind.
    QTest::newRow("container kind Project")
            << "container"
            << QJsonValue(QJsonObject{{u"path"_qs, u"/p/App.xcodeproj"_qs},
                                      {u"kind"_qs, u"Project"_qs}})
            << "container.kind" << K::invalidValue;
    QJsonObject xcodeWithoutVersion = configuration().xcode.toJson();
    xcodeWithoutVersion.remove(u"version"_qs);
    // A key missing from a nested object reports missingKey at its dotted path, here
    // xcode.version.
    QTest::newRow("xcode without version")
            << "xcode" << QJsonValue(xcodeWithoutVersion) << "xcode.version" << K::missingKey;
    QJsonObject destinationWithNumber = iPhone().toJson();
    // A number where a Boolean is expected is wrongType, not converted; the error names
    // destination.isEligible.
    destinationWithNumber.insert(u"isEligible"_qs, 1);
    QTest::newRow("destination with a numeric flag")
            << "destination" << QJsonValue(destinationWithNumber) << "destination.isEligible"
            << K::wrongType;
    // A bad element inside the array is reported at the array's own key, with no index. The
    // environment row below behaves the same way for a bad value.
    QTest::newRow("argument that is a number")
            << "additionalLaunchArguments" << QJsonValue(QJsonArray{u"-a"_qs, 2})
            << "additionalLaunchArguments" << K::wrongType;
    QTest::newRow("environment value that is a Boolean")
            << "environmentOverrides" << QJsonValue(QJsonObject{{u"A"_qs, true}})
            << "environmentOverrides" << K::wrongType;
    // The uninstall flag may be absent or null, but a string still fails with wrongType.
    QTest::newRow("uninstall flag as text")
            << "uninstallSimulatorAppBeforeRun" << QJsonValue(u"true"_qs)
            << "uninstallSimulatorAppBeforeRun" << K::wrongType;
    // Timestamp text without a zone is invalidValue, while a number in its place is wrongType.
    QTest::newRow("date without zone") << "createdAt" << QJsonValue(u"2026-03-01T09:30:00"_qs)
                                       << "createdAt" << K::invalidValue;
    QTest::newRow("date as number")
            << "updatedAt" << QJsonValue(1.7e9) << "updatedAt" << K::wrongType;
}

void TestRunnerConfiguration::unreadableJson()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, errorKey);
    QFETCH(JsonDecodingError::Kind, error);
    // decodingError yields an error only when decoding fails, so has_value confirms that the bad
    // input was rejected.
    const auto read = QuillstemTest::decodingError<RunnerConfiguration>(
            QuillstemTest::withKey(configuration().toJson(), key, value));
    QVERIFY(read.has_value());
    QCOMPARE(read->kind, error);
    QCOMPARE(read->key, errorKey);
}

QS_REGISTER_TEST(TestRunnerConfiguration);
#include "tst_RunnerConfiguration.moc"
