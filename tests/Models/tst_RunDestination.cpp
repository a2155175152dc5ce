/*
 * Tests RunDestination. It checks how kind() and symbolName() classify a destination from its
 * platform and name, when isRunnable() holds, and how subtitle() joins its parts. It also checks
 * how id() differs from equality and qHash, and how toJson and fromJson treat absent, null, empty,
 * unknown and malformed fields. simulator() builds one eligible base value that each test copies
 * before changing a few fields, and named() varies only name and platform. Each expected outcome
 * therefore follows from the fields a row sets.
 */
#include "JsonTestSupport.h"
#include "Models/RunDestination.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QSet>

namespace {

// The base value: an eligible simulator with operating system "18.4", one property, and neither an
// architecture nor an ineligibility reason, as the JSON key test below confirms.
RunDestination simulator()
{
    return RunDestination{QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001"),
                          QStringLiteral("iPhone 16 Pro"),
                          QStringLiteral("iOS Simulator"),
                          std::nullopt,
                          QStringLiteral("18.4"),
                          {{QStringLiteral("OS"), QStringLiteral("18.4")}},
                          true,
                          std::nullopt};
}

// Starts from the base simulator and replaces only name and platform, the two fields the
// symbolName rows vary.
RunDestination named(const QString &name, const QString &platform)
{
    RunDestination destination = simulator();
    destination.name = name;
    destination.platform = platform;
    return destination;
}

} // namespace

class TestRunDestination : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kind_data();
    void kind();
    void runnable_data();
    void runnable();
    void symbolName_data();
    void symbolName();
    void subtitle_data();
    void subtitle();
    void identityIsSeparateFromEquality();
    void jsonRoundTrip_data();
    void jsonRoundTrip();
    void jsonOmitsAbsentOptionalsAndKeepsEmptyTexts();
    void jsonReadsNullOptionalsAsAbsentAndIgnoresUnknownKeys();
    void unreadableJson_data();
    void unreadableJson();
};

void TestRunDestination::kind_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<RunDestinationKind>("kind");
    // The rows expect simulator for platforms such as "iOS Simulator" in any letter case, mac only
    // for the whole word macOS in any case ("macOS 15" is a device), and device for everything
    // else, including an empty platform.
    QTest::newRow("iOS Simulator") << "iOS Simulator" << RunDestinationKind::simulator;
    QTest::newRow("watchOS Simulator") << "watchOS Simulator" << RunDestinationKind::simulator;
    QTest::newRow("visionOS Simulator") << "visionOS Simulator" << RunDestinationKind::simulator;
    QTest::newRow("simulator in lower case") << "ios simulator" << RunDestinationKind::simulator;
    QTest::newRow("macOS") << "macOS" << RunDestinationKind::mac;
    QTest::newRow("MACOS") << "MACOS" << RunDestinationKind::mac;
    QTest::newRow("macOS with a suffix is a device") << "macOS 15" << RunDestinationKind::device;
    QTest::newRow("iOS") << "iOS" << RunDestinationKind::device;
    QTest::newRow("watchOS") << "watchOS" << RunDestinationKind::device;
    QTest::newRow("DriverKit") << "DriverKit" << RunDestinationKind::device;
    QTest::newRow("empty") << "" << RunDestinationKind::device;
}

void TestRunDestination::kind()
{
    QFETCH(QString, platform);
    QFETCH(RunDestinationKind, kind);
    // Only platform differs from the base, so any change in kind() comes from the platform.
    RunDestination destination = simulator();
    destination.platform = platform;
    QCOMPARE(destination.kind(), kind);
}

void TestRunDestination::runnable_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isEligible");
    QTest::addColumn<bool>("runnable");
    const QString udid = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001");
    // The rows expect false for an ineligible destination, for an empty identifier, for a name
    // whose first word is "Any" in any case (though "Anything" passes), and for identifiers
    // mentioning placeholder or generic in any case.
    QTest::newRow("eligible simulator") << udid << "iPhone 16 Pro" << true << true;
    QTest::newRow("ineligible") << udid << "iPhone 16 Pro" << false << false;
    QTest::newRow("empty identifier") << ""
                                      << "iPhone 16 Pro" << true << false;
    QTest::newRow("Any iOS Device") << udid << "Any iOS Device" << true << false;
    QTest::newRow("Any iOS Simulator Device")
            << udid << "Any iOS Simulator Device" << true << false;
    QTest::newRow("ANY in capitals") << udid << "ANY Mac" << true << false;
    QTest::newRow("Anything is a name, not any") << udid << "Anything" << true << true;
    QTest::newRow("placeholder identifier")
            << "dvtdevice-DVTiOSDevicePlaceholder-iphoneos:placeholder"
            << "iPhone" << true << false;
    QTest::newRow("PLACEHOLDER in capitals") << "PLACEHOLDER-1"
                                             << "iPhone" << true << false;
    QTest::newRow("generic identifier") << "Generic-iOS"
                                        << "iPhone" << true << false;
    QTest::newRow("ineligible placeholder") << "placeholder"
                                            << "Any iOS Device" << false << false;
}

void TestRunDestination::runnable()
{
    QFETCH(QString, identifier);
    QFETCH(QString, name);
    QFETCH(bool, isEligible);
    QFETCH(bool, runnable);
    // Identifier, name and eligibility are set together, because the last row combines an
    // ineligible destination with a placeholder identifier and an "Any" name.
    RunDestination destination = simulator();
    destination.identifier = identifier;
    destination.name = name;
    destination.isEligible = isEligible;
    QCOMPARE(destination.isRunnable(), runnable);
}

void TestRunDestination::symbolName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("symbol");
    // The name is consulted first: a device word in it decides the symbol, with the iPad check
    // ahead of the iPhone one ("iPhone and iPad" gives ipad) and "Mac" winning even on a device
    // platform.
    QTest::newRow("iPhone simulator") << "iPhone 16 Pro"
                                      << "iOS Simulator"
                                      << "iphone";
    QTest::newRow("iPad name wins over iOS") << "iPad Air"
                                             << "iOS"
                                             << "ipad";
    QTest::newRow("iPad before iPhone") << "iPhone and iPad"
                                        << "iOS"
                                        << "ipad";
    QTest::newRow("iPod") << "iPod touch"
                          << "iOS"
                          << "ipod";
    QTest::newRow("Vision by name") << "Apple Vision Pro"
                                    << "iOS"
                                    << "vision.pro";
    QTest::newRow("Watch by name") << "Apple Watch Ultra"
                                   << "watchOS"
                                   << "applewatch";
    QTest::newRow("Apple TV by name") << "Apple TV 4K"
                                      << "tvOS"
                                      << "appletv";
    QTest::newRow("Mac by name") << "My Mac"
                                 << "macOS"
                                 << "laptopcomputer";
    QTest::newRow("Mac by name on a device platform") << "Mac Catalyst"
                                                      << "iOS"
                                                      << "laptopcomputer";
    // With no telling word in the name, the platform decides, so a simulator platform maps like
    // its device platform.
    QTest::newRow("visionOS platform") << "Headset"
                                       << "visionOS"
                                       << "vision.pro";
    QTest::newRow("xrOS Simulator platform") << "Headset"
                                             << "xrOS Simulator"
                                             << "vision.pro";
    QTest::newRow("iPadOS platform") << "Tablet"
                                     << "iPadOS"
                                     << "ipad";
    QTest::newRow("tvOS Simulator platform") << "Living room"
                                             << "tvOS Simulator"
                                             << "appletv";
    QTest::newRow("watchOS platform") << "Wrist"
                                      << "watchOS"
                                      << "applewatch";
    QTest::newRow("iOS platform") << "Phone"
                                  << "iOS"
                                  << "iphone";
    QTest::newRow("MacOS platform") << "Studio"
                                    << "MacOS"
                                    << "laptopcomputer";
    // The platform is trimmed of surrounding spaces before matching, while a platform with extra
    // words such as "iOS 18" matches nothing and falls back to iphone, like DriverKit or an
    // unknown simulator.
    QTest::newRow("platform with spaces around") << "Box"
                                                 << " tvOS "
                                                 << "appletv";
    QTest::newRow("DriverKit device") << "Thing"
                                      << "DriverKit"
                                      << "iphone";
    QTest::newRow("unknown simulator") << "Thing"
                                       << "Foo Simulator"
                                       << "iphone";
    QTest::newRow("platform not exactly matched") << "Thing"
                                                  << "iOS 18"
                                                  << "iphone";
}

void TestRunDestination::symbolName()
{
    QFETCH(QString, name);
    QFETCH(QString, platform);
    QFETCH(QString, symbol);
    QCOMPARE(named(name, platform).symbolName(), symbol);
}

void TestRunDestination::subtitle_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<std::optional<QString>>("operatingSystem");
    QTest::addColumn<std::optional<QString>>("architecture");
    QTest::addColumn<QString>("subtitle");
    using Text = std::optional<QString>;
    // Platform, operating system and architecture are joined by " · ". Empty or absent parts are
    // dropped together with their separator, so "macOS" with an empty version and "arm64" gives
    // "macOS · arm64", and nothing at all gives an empty string.
    QTest::newRow("platform and version")
            << "iOS Simulator" << Text(u"18.4"_qs) << Text() << "iOS Simulator · 18.4";
    QTest::newRow("all three") << "macOS" << Text(u"15.2"_qs) << Text(u"arm64"_qs)
                               << "macOS · 15.2 · arm64";
    QTest::newRow("empty version dropped")
            << "macOS" << Text(u""_qs) << Text(u"arm64"_qs) << "macOS · arm64";
    QTest::newRow("architecture alone") << "" << Text() << Text(u"arm64"_qs) << "arm64";
    QTest::newRow("nothing") << "" << Text() << Text(u""_qs) << "";
}

void TestRunDestination::subtitle()
{
    QFETCH(QString, platform);
    QFETCH(std::optional<QString>, operatingSystem);
    QFETCH(std::optional<QString>, architecture);
    QFETCH(QString, subtitle);
    RunDestination destination = simulator();
    destination.platform = platform;
    destination.operatingSystem = operatingSystem;
    destination.architecture = architecture;
    QCOMPARE(destination.subtitle(), subtitle);
}

void TestRunDestination::identityIsSeparateFromEquality()
{
    const RunDestination a = simulator();
    // id() joins platform and identifier with a bar; the steps below show that changing properties
    // or eligibility keeps it, while changing the platform does not.
    QCOMPARE(a.id(), u"iOS Simulator|0A1B2C3D-0000-4000-8000-000000000001"_qs);

    RunDestination b = a;
    b.properties.insert(QStringLiteral("error"), QStringLiteral("Deleted"));
    QCOMPARE(b.id(), a.id());
    QVERIFY(b != a);
    // qHash follows equality and not id(), so two values with the same id but different properties
    // hash apart.
    QVERIFY(qHash(b) != qHash(a));

    RunDestination otherPlatform = a;
    otherPlatform.platform = QStringLiteral("iOS");
    QVERIFY(otherPlatform.id() != a.id());

    RunDestination ineligible = a;
    ineligible.isEligible = false;
    QCOMPARE(ineligible.id(), a.id());
    QVERIFY(ineligible != a);

    // Equal values hash alike, so a set keeps one of them.
    const QSet<RunDestination> set{a, RunDestination(a), b};
    // a and its copy are equal and hash alike, so they share one entry, while b differs in
    // properties and adds a second.
    QCOMPARE(set.size(), 2);
}

void TestRunDestination::jsonRoundTrip_data()
{
    QTest::addColumn<RunDestination>("destination");
    QTest::newRow("simulator without architecture") << simulator();
    RunDestination full = simulator();
    full.architecture = QStringLiteral("arm64");
    full.isEligible = false;
    full.ineligibilityReason = QStringLiteral("The simulator was deleted.");
    full.properties.insert(QStringLiteral("error"), QStringLiteral("The simulator was deleted."));
    // This row sets every optional and a second property, so fromJson must restore architecture,
    // reason, eligibility and the whole map.
    QTest::newRow("every field") << full;
    // A default value with empty texts must also round-trip, so fromJson accepts empty strings
    // where a text is required.
    QTest::newRow("empty texts") << RunDestination{};
}

void TestRunDestination::jsonRoundTrip()
{
    QFETCH(RunDestination, destination);
    // fromJson(toJson(x)) must equal x for each row, absent optionals included.
    const auto read = RunDestination::fromJson(destination.toJson());
    QVERIFY_EXPECTED(read);
    QCOMPARE(*read, destination);
}

void TestRunDestination::jsonOmitsAbsentOptionalsAndKeepsEmptyTexts()
{
    RunDestination destination = simulator();
    destination.name.clear();
    const QJsonObject object = destination.toJson();
    // Absent optionals are left out of the object entirely, while an empty name is still written
    // as an empty string.
    QVERIFY(!object.contains(u"architecture"_qs));
    QVERIFY(!object.contains(u"ineligibilityReason"_qs));
    QCOMPARE(object.value(u"operatingSystem"_qs).toString(), u"18.4"_qs);
    QCOMPARE(object.value(u"name"_qs), QJsonValue(QString()));
    QCOMPARE(object.value(u"isEligible"_qs), QJsonValue(true));
    QCOMPARE(object.value(u"properties"_qs).toObject().value(u"OS"_qs).toString(), u"18.4"_qs);
    // QJsonObject keys come back in sorted order, so this list pins the exact six keys written for
    // this value and no others.
    QCOMPARE(object.keys(),
             (QStringList{u"identifier"_qs,
                          u"isEligible"_qs,
                          u"name"_qs,
                          u"operatingSystem"_qs,
                          u"platform"_qs,
                          u"properties"_qs}));

    // Reading the object back and writing it again leaves the absent keys out once more.
    QCOMPARE(RunDestination::fromJson(object)->toJson(), object);
}

void TestRunDestination::jsonReadsNullOptionalsAsAbsentAndIgnoresUnknownKeys()
{
    QJsonObject object = simulator().toJson();
    // A null optional is read as absent, and an unknown key of any type is skipped, so the result
    // equals the untouched simulator.
    object.insert(u"architecture"_qs, QJsonValue::Null);
    object.insert(u"ineligibilityReason"_qs, QJsonValue::Null);
    object.insert(u"futureKey"_qs, QJsonArray{1, 2});
    const auto read = RunDestination::fromJson(object);
    QVERIFY(read.has_value());
    QCOMPARE(*read, simulator());
}

void TestRunDestination::unreadableJson_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined removes the key
    QTest::addColumn<JsonDecodingError::Kind>("error");
    using K = JsonDecodingError::Kind;
    // Each of the five required keys is removed in turn and must give missingKey naming that key.
    for (const char *key : {"identifier", "name", "platform", "properties", "isEligible"})
        QTest::addRow("missing %s", key)
                << QString::fromLatin1(key) << QJsonValue(QJsonValue::Undefined) << K::missingKey;
    // Null for a required text is wrongType, unlike the optional keys, where null means absent.
    QTest::newRow("null identifier")
            << "identifier" << QJsonValue(QJsonValue::Null) << K::wrongType;
    QTest::newRow("numeric name") << "name" << QJsonValue(7) << K::wrongType;
    QTest::newRow("isEligible as text") << "isEligible" << QJsonValue(u"true"_qs) << K::wrongType;
    QTest::newRow("properties as array")
            << "properties" << QJsonValue(QJsonArray{}) << K::wrongType;
    // Property values must be text: a number inside the map is reported as wrongType against the
    // properties key.
    QTest::newRow("property with a number")
            << "properties" << QJsonValue(QJsonObject{{u"OS"_qs, 18}}) << K::wrongType;
    // Optional keys may be absent or null, but when a value is given it must still be text.
    QTest::newRow("numeric architecture") << "architecture" << QJsonValue(64) << K::wrongType;
    QTest::newRow("Boolean reason") << "ineligibilityReason" << QJsonValue(false) << K::wrongType;
}

void TestRunDestination::unreadableJson()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(JsonDecodingError::Kind, error);
    // The base simulator's JSON is altered in one key as the value column says, then decoded; an
    // error must come back, with the expected kind and with the key named both in its key field
    // and in its description.
    const auto read = QuillstemTest::decodingError<RunDestination>(
            QuillstemTest::withKey(simulator().toJson(), key, value));
    QVERIFY(read.has_value());
    QCOMPARE(read->kind, error);
    QCOMPARE(read->key, key);
    QVERIFY(read->description().contains(key));
}

QS_REGISTER_TEST(TestRunDestination);
#include "tst_RunDestination.moc"
