/*
 * Checks how SimulatorService::makeCatalog and SimulatorCatalogBuilder::versionTriple turn simctl
 * JSON listings into a SimulatorCatalog of runtimes, device types and devices. Input comes either
 * from recorded listings found with QFINDTESTDATA or from small listings built with the
 * CatalogJson helpers, so one rule can be varied at a time. The tests pin down ordering, the
 * merging of runtimes that share an identifier, the replacing of device type records, fallback
 * supported-type lists, version parsing, availability, and the dropping of records without
 * identifiers. The helpers in the anonymous namespace parse a listing, collect runtime
 * identifiers, find a runtime and strip identifier prefixes, which keeps the expected lists short.
 */
#include "CatalogJson.h"
#include "Services/SimulatorCatalogBuilder.h"
#include "Services/SimulatorService.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <algorithm>

using namespace CatalogJson;

namespace {

// Full runtime identifier as the recorded listing spells it; tests look the runtime up by it and
// expect it as the booted device's runtimeIdentifier.
const QString ios184 = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-4");

// On a parse error it prints the error's description and returns an empty catalog, so a bad
// listing shows up as a failed comparison with the reason logged, not as a dereferenced error
// result.
SimulatorCatalog catalogOf(const QString &output)
{
    const auto catalog = SimulatorService::makeCatalog(output);
    if (!catalog) {
        qWarning("%s", qPrintable(catalog.error().description()));
        return {};
    }
    return *catalog;
}

// Keeps catalog order, so comparing this list also checks the order in which the builder sorts
// runtimes.
QStringList runtimeIdentifiers(const SimulatorCatalog &catalog)
{
    QStringList identifiers;
    for (const SimulatorRuntime &runtime : catalog.runtimes)
        identifiers << runtime.identifier;
    return identifiers;
}

// Linear search by exact identifier that returns nullptr when nothing matches, so callers must
// check the result before dereferencing it; the pointer refers into catalog.runtimes and is valid
// only while that catalog lives unchanged.
const SimulatorRuntime *findRuntime(const SimulatorCatalog &catalog, const QString &identifier)
{
    const auto found
            = std::find_if(catalog.runtimes.cbegin(),
                           catalog.runtimes.cend(),
                           [&](const SimulatorRuntime &r) { return r.identifier == identifier; });
    return found == catalog.runtimes.cend() ? nullptr : &*found;
}

// Keeps the text after the last dot, so com.apple.CoreSimulator.SimRuntime.iOS-18-4 becomes
// iOS-18-4; an identifier with no dot stays whole, and the order of the list is unchanged.
QStringList withoutPrefix(const QStringList &identifiers)
{
    QStringList names;
    for (const QString &identifier : identifiers)
        names << identifier.section(u'.', -1);
    return names;
}

} // namespace

// Each slot feeds JSON text to the catalog builder and compares whole lists or structs, so both
// contents and order are checked.
class SimulatorCatalogBuilderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Recorded listing from current tools: runtimes are grouped by platform with the newest
    // version first, supported types come from each runtime's own record, and devices carry the
    // names of their runtime and type.
    void recordedListingOfCurrentTools()
    {
        const SimulatorCatalog catalog
                = catalogOf(recorded(QFINDTESTDATA("../data/simctl-list-xcode16.json")));

        QCOMPARE(withoutPrefix(runtimeIdentifiers(catalog)),
                 (QStringList{u"iOS-18-4"_qs,
                              u"iOS-17-5"_qs,
                              u"tvOS-18-4"_qs,
                              u"watchOS-11-4"_qs,
                              u"xrOS-2-4"_qs}));
        // A null result fails QVERIFY and ends the slot before the dereferences below.
        const SimulatorRuntime *ios = findRuntime(catalog, ios184);
        QVERIFY(ios);
        QCOMPARE(ios->name, u"iOS 18.4"_qs);
        QVERIFY(ios->isAvailable);
        // Code-point order: "iPad" before "iPhone", "iPhone-16-Pro" before "iPhone-SE".
        QCOMPARE(withoutPrefix(ios->supportedDeviceTypeIdentifiers),
                 (QStringList{u"iPad-Air-11-inch-M2"_qs,
                              u"iPad-Pro-13-inch-M4-8GB"_qs,
                              u"iPhone-15"_qs,
                              u"iPhone-16"_qs,
                              u"iPhone-16-Pro"_qs,
                              u"iPhone-SE-3rd-generation"_qs}));

        QStringList typeNames;
        for (const SimulatorDeviceType &type : catalog.deviceTypes)
            typeNames << type.name;
        // Device types are expected sorted by name, with the Apple names ahead of iPad and iPhone.
        QCOMPARE(typeNames,
                 (QStringList{u"Apple TV 4K (3rd generation)"_qs,
                              u"Apple Vision Pro"_qs,
                              u"Apple Watch Series 10 (46mm)"_qs,
                              u"iPad Air 11-inch (M2)"_qs,
                              u"iPad Pro 13-inch (M4)"_qs,
                              u"iPhone 15"_qs,
                              u"iPhone 16"_qs,
                              u"iPhone 16 Pro"_qs,
                              u"iPhone SE (3rd generation)"_qs}));
        // Every type is also listed under a runtime, whose shorter record (without version
        // bounds) is the one kept.
        QCOMPARE(catalog.deviceTypes.first().minRuntimeVersion, std::nullopt);
        QCOMPARE(catalog.deviceTypes.first().maxRuntimeVersion, std::nullopt);

        QStringList devices;
        for (const SimulatorDevice &device : catalog.devices)
            devices << device.runtimeName + u" / "_qs + device.name;
        // Expected order is by runtime name, then by device name with digit runs compared by value
        // (iPhone 9 Demo, iPhone 10 Demo, iPhone 16). Runtime names compare as text here, so iOS
        // 17.5 precedes 18.4, unlike the runtime list, and the orphan's raw identifier starting
        // with com sorts first.
        QCOMPARE(devices,
                 (QStringList{u"com.apple.CoreSimulator.SimRuntime.iOS-16-4 / iPhone 14"_qs,
                              u"iOS 17.5 / iPad Air 11-inch (M2)"_qs,
                              u"iOS 17.5 / iPhone 15"_qs,
                              u"iOS 18.4 / iPad Pro 13-inch (M4)"_qs,
                              u"iOS 18.4 / iPhone 9 Demo"_qs,
                              u"iOS 18.4 / iPhone 10 Demo"_qs,
                              u"iOS 18.4 / iPhone 16"_qs,
                              u"iOS 18.4 / iPhone 16 Pro"_qs,
                              u"tvOS 18.4 / Apple TV 4K (3rd generation)"_qs,
                              u"visionOS 2.4 / Apple Vision Pro"_qs,
                              u"watchOS 11.4 / Apple Watch Series 10 (46mm)"_qs}));

        // Index 7 is iOS 18.4 / iPhone 16 Pro in the list above (0 is the orphan, 4 and 5 the Demo
        // devices, 6 iPhone 16); comparing the whole struct also checks the runtime and type
        // details resolved from the other sections.
        const SimulatorDevice booted = catalog.devices.at(7);
        QCOMPARE(booted,
                 (SimulatorDevice{u"5A3C1E2B-7D4F-4E8A-9B61-0C2D3E4F5A61"_qs,
                                  u"iPhone 16 Pro"_qs,
                                  u"Booted"_qs,
                                  ios184,
                                  u"iOS 18.4"_qs,
                                  typeIdentifier(u"iPhone-16-Pro"_qs),
                                  u"iPhone 16 Pro"_qs,
                                  u"iPhone"_qs,
                                  true,
                                  qint64(2147483648)}));
        // Listed under a runtime the tool no longer has, of a type it no longer knows.
        const SimulatorDevice orphan = catalog.devices.first();
        // With no matching runtime record, the runtime name falls back to the identifier itself.
        QCOMPARE(orphan.runtimeIdentifier, orphan.runtimeName);
        // The type identifier from the device record is kept even though no type record resolves
        // it, so the name and family below stay empty.
        QCOMPARE(orphan.deviceTypeIdentifier, std::optional(typeIdentifier(u"iPhone-14"_qs)));
        QCOMPARE(orphan.deviceTypeName, std::nullopt);
        QCOMPARE(orphan.productFamily, std::nullopt);
        QVERIFY(!orphan.isAvailable);
    }

    // Older tools list no device types under their runtimes: each runtime takes the top-level
    // types of its platform whose version range holds it.
    void recordedListingWithoutSupportedTypes()
    {
        const SimulatorCatalog catalog
                = catalogOf(recorded(QFINDTESTDATA("../data/simctl-list-xcode14.json")));
        // Returns the shortened supported list, or a single none entry when the runtime is
        // missing, so a failed lookup shows as a readable mismatch instead of a null dereference.
        const auto supported = [&](const QString &runtime) {
            const SimulatorRuntime *found
                    = findRuntime(catalog, u"com.apple.CoreSimulator.SimRuntime."_qs + runtime);
            return found ? withoutPrefix(found->supportedDeviceTypeIdentifiers)
                         : QStringList{u"none"_qs};
        };
        // Each list holds the platform's top-level types whose version bounds contain the runtime
        // version; the iPod touch type drops out for iOS 16.4 but stays for 15.5 and 14.5.
        QCOMPARE(supported(u"iOS-16-4"_qs),
                 (QStringList{
                         u"iPad-Pro-11-inch-3rd-generation"_qs, u"iPhone-14"_qs, u"iPhone-8"_qs}));
        QCOMPARE(supported(u"iOS-15-5"_qs),
                 (QStringList{u"iPad-Pro-11-inch-3rd-generation"_qs,
                              u"iPhone-14"_qs,
                              u"iPhone-8"_qs,
                              u"iPod-touch--7th-generation-"_qs}));
        QCOMPARE(supported(u"iOS-14-5"_qs),
                 (QStringList{u"iPad-Pro-11-inch-3rd-generation"_qs,
                              u"iPhone-14"_qs,
                              u"iPhone-8"_qs,
                              u"iPod-touch--7th-generation-"_qs}));
        QCOMPARE(supported(u"tvOS-16-4"_qs), (QStringList{u"Apple-TV-4K-2nd-generation-4K"_qs}));
        QCOMPARE(supported(u"watchOS-9-4"_qs), (QStringList{u"Apple-Watch-Series-8-45mm"_qs}));
        // An unavailable runtime is still listed and still gets its fallback types.
        QVERIFY(!findRuntime(catalog, u"com.apple.CoreSimulator.SimRuntime.iOS-14-5"_qs)
                         ->isAvailable);
        QCOMPARE(catalog.devices.size(), 3);
    }

    void emptyObjectIsAnEmptyCatalog()
    {
        // An object with no sections is a valid listing, not an error: the result must hold a
        // value equal to SimulatorCatalog::empty().
        const auto catalog = SimulatorService::makeCatalog(u"{}"_qs);
        QVERIFY_EXPECTED(catalog);
        QCOMPARE(*catalog, SimulatorCatalog::empty());
    }

    void typeKnownOnlyFromARuntimeIsListedAndNamesItsDevices()
    {
        const QString watch = typeIdentifier(u"Apple-Watch-Ultra-2-49mm"_qs);
        // The watch type exists only inside the runtime's supported list; the top level knows only
        // iPhone 16.
        const QString output = listing(
                {deviceType(typeIdentifier(u"iPhone-16"_qs), u"iPhone 16"_qs, u"iPhone"_qs)},
                {withSupported(
                        runtime(u"watch"_qs, u"watchOS 11.4"_qs, u"watchOS"_qs, u"11.4"_qs),
                        {deviceType(watch, u"Apple Watch Ultra 2 (49mm)"_qs, u"Apple Watch"_qs)})},
                {{u"watch"_qs, QJsonArray{device(u"W1"_qs, u"Ultra"_qs, watch)}}});
        const SimulatorCatalog catalog = catalogOf(output);
        // The runtime-only type joins the catalog's types and sorts first by name, Apple Watch
        // before iPhone.
        QCOMPARE(catalog.deviceTypes.size(), 2);
        QCOMPARE(catalog.deviceTypes.first().identifier, watch);
        // The device's type name and family resolve through the type record that came from the
        // runtime.
        QCOMPARE(catalog.devices.first().deviceTypeName,
                 std::optional(u"Apple Watch Ultra 2 (49mm)"_qs));
        QCOMPARE(catalog.devices.first().productFamily, std::optional(u"Apple Watch"_qs));
    }

    // The runtime's record is read last, so it wins over the top-level one.
    void runtimeRecordOfADeviceTypeReplacesTheTopLevelOne()
    {
        const QString id = typeIdentifier(u"iPhone-16"_qs);
        const QString output
                = listing({deviceType(id, u"Top level"_qs, u"iPhone"_qs)},
                          {withSupported(runtime(u"ios"_qs, u"iOS 18.4"_qs, u"iOS"_qs, u"18.4"_qs),
                                         {deviceType(id, u"From runtime"_qs, u"iPhone"_qs)})});
        const SimulatorCatalog catalog = catalogOf(output);
        // One identifier in both places yields a single type, not two.
        QCOMPARE(catalog.deviceTypes.size(), 1);
        QCOMPARE(catalog.deviceTypes.first().name, u"From runtime"_qs);
    }

    // Rows for the fallback used when a runtime gives no usable supported types: top-level types
    // are kept when their product family fits the platform and their bounds hold the runtime
    // version, then listed in identifier order.
    void fallbackSupportedTypes_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QJsonValue>("supportedKey"); // undefined: the key is left out
        QTest::addColumn<QStringList>("expected");

        const QJsonValue absent(QJsonValue::Undefined);
        // A runtime at 17.0 meets iphone-min-17's minimum of 17.0.0 and ipod's maximum of 17.0.0
        // exactly, so both bounds are inclusive; ipod's family IPOD still matches despite its
        // capitals.
        QTest::newRow("iOS, all bounds met")
                << u"iOS"_qs << u"17.0"_qs << absent
                << QStringList{u"ipad"_qs, u"iphone-min-17"_qs, u"ipod"_qs, u"unbounded"_qs};
        // The platform name is matched regardless of case.
        QTest::newRow("platform in capitals")
                << u"IOS"_qs << u"17.0"_qs << absent
                << QStringList{u"ipad"_qs, u"iphone-min-17"_qs, u"ipod"_qs, u"unbounded"_qs};
        // 16.9 falls below 17.0.0, so only iphone-min-17 drops out.
        QTest::newRow("below a minimum") << u"iOS"_qs << u"16.9"_qs << absent
                                         << QStringList{u"ipad"_qs, u"ipod"_qs, u"unbounded"_qs};
        // 18 reads as 18.0.0, above ipad's maximum of 17.5 and ipod's maximum of 17.0.0.
        QTest::newRow("above a maximum") << u"iOS"_qs << u"18"_qs << absent
                                         << QStringList{u"iphone-min-17"_qs, u"unbounded"_qs};
        // An empty supported list counts as none given, so the fallback applies.
        QTest::newRow("empty supported list") << u"iOS"_qs << u"18"_qs << QJsonValue(QJsonArray{})
                                              << QStringList{u"iphone-min-17"_qs, u"unbounded"_qs};
        // A list whose only entry has an empty identifier also leaves nothing and falls back.
        QTest::newRow("only empty identifiers")
                << u"iOS"_qs << u"18"_qs
                << QJsonValue(QJsonArray{deviceType({}, u"x"_qs, u"iPhone"_qs)})
                << QStringList{u"iphone-min-17"_qs, u"unbounded"_qs};
        QTest::newRow("tvOS") << u"tvOS"_qs << u"18.0"_qs << absent << QStringList{u"tv"_qs};
        QTest::newRow("watchOS") << u"watchOS"_qs << u"11.0"_qs << absent
                                 << QStringList{u"watch"_qs};
        // Both xrOS and visionOS select the Apple Vision family.
        QTest::newRow("xrOS") << u"xrOS"_qs << u"2.0"_qs << absent << QStringList{u"vision"_qs};
        QTest::newRow("visionOS") << u"visionOS"_qs << u"2.0"_qs << absent
                                  << QStringList{u"vision"_qs};
        // No family fits macOS, so the list is empty rather than holding every type.
        QTest::newRow("unknown platform") << u"macOS"_qs << u"15.0"_qs << absent << QStringList{};
    }

    void fallbackSupportedTypes()
    {
        QFETCH(QString, platform);
        QFETCH(QString, version);
        QFETCH(QJsonValue, supportedKey);
        QFETCH(QStringList, expected);

        // The key is inserted only when the row gives a value, so absent rows test a record with
        // no supportedDeviceTypes key at all.
        QJsonObject record = runtime(u"r"_qs, u"R"_qs, platform, version);
        if (!supportedKey.isUndefined())
            record.insert(u"supportedDeviceTypes"_qs, supportedKey);
        // Arguments after the family are the minimum and maximum runtime versions, and {} leaves a
        // bound out; the expected lists follow the code-point order of these identifiers.
        const QString output = listing(
                {deviceType(u"iphone-min-17"_qs, u"iPhone A"_qs, u"iPhone"_qs, u"17.0.0"_qs),
                 deviceType(u"ipad"_qs, u"iPad A"_qs, u"iPad"_qs, {}, u"17.5"_qs),
                 deviceType(u"ipod"_qs, u"iPod A"_qs, u"IPOD"_qs, u"12.0"_qs, u"17.0.0"_qs),
                 deviceType(u"unbounded"_qs, u"iPhone B"_qs, u"iPhone"_qs),
                 deviceType(u"tv"_qs, u"Apple TV"_qs, u"Apple TV"_qs),
                 deviceType(u"watch"_qs, u"Watch"_qs, u"Apple Watch"_qs),
                 deviceType(u"vision"_qs, u"Vision Pro"_qs, u"Apple Vision"_qs)},
                {record});
        const SimulatorCatalog catalog = catalogOf(output);
        QCOMPARE(catalog.runtimes.size(), 1);
        QCOMPARE(catalog.runtimes.first().supportedDeviceTypeIdentifiers, expected);
    }

    // Rows for versionTriple: text splits on dots, empty pieces are skipped, the first three
    // pieces are read as signed 64-bit integers, a piece that fails to read counts as zero, and
    // missing pieces are zero.
    void versionTriples_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("one number") << u"18"_qs << QList<qint64>{18, 0, 0};
        QTest::newRow("three numbers") << u"17.0.1"_qs << QList<qint64>{17, 0, 1};
        QTest::newRow("four numbers") << u"1.2.3.4"_qs << QList<qint64>{1, 2, 3};
        // ..17..2. leaves the pieces 17 and 2, padded to 17, 2, 0.
        QTest::newRow("empty pieces dropped") << u"..17..2."_qs << QList<qint64>{17, 2, 0};
        QTest::newRow("signs") << u"+3.-2"_qs << QList<qint64>{3, -2, 0};
        QTest::newRow("letters read as zero") << u"18.beta.2"_qs << QList<qint64>{18, 0, 2};
        // The piece 1 followed by a space is not a number, so it reads as 0, while .2 still gives
        // the second piece.
        QTest::newRow("inner space read as zero") << u"1 .2"_qs << QList<qint64>{0, 2, 0};
        // A minus sign alone fails to read and counts as 0.
        QTest::newRow("sign alone") << u"-.5"_qs << QList<qint64>{0, 5, 0};
        // The first piece overflows qint64 and reads as 0 instead of wrapping.
        QTest::newRow("beyond 64 bits") << u"99999999999999999999.1"_qs << QList<qint64>{0, 1, 0};
        QTest::newRow("empty") << QString() << QList<qint64>{0, 0, 0};
    }

    void versionTriples()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, expected);
        // Only the first three elements of the result are compared.
        const auto triple = SimulatorCatalogBuilder::versionTriple(text);
        QCOMPARE((QList<qint64>{triple[0], triple[1], triple[2]}), expected);
    }

    void runtimesWithOneIdentifierAreMerged()
    {
        // Three records share the identifier dup but differ in name, platform, version,
        // availability and supported list.
        QJsonObject unavailable
                = withSupported(runtime(u"dup"_qs, u"Old name"_qs, u"iOS"_qs, u"17.0"_qs),
                                {deviceType(u"b"_qs, u"B"_qs, u"iPhone"_qs)});
        unavailable.insert(u"isAvailable"_qs, false);
        const QJsonObject available
                = withSupported(runtime(u"dup"_qs, u"New name"_qs, u"iOS"_qs, u"17.5"_qs),
                                {deviceType(u"c"_qs, u"C"_qs, u"iPhone"_qs),
                                 deviceType(u"a"_qs, u"A"_qs, u"iPhone"_qs),
                                 deviceType(u"c"_qs, u"C"_qs, u"iPhone"_qs)});
        QJsonObject secondAvailable
                = withSupported(runtime(u"dup"_qs, u"Third"_qs, u"tvOS"_qs, u"1.0"_qs),
                                {deviceType(u"b"_qs, u"B"_qs, u"iPhone"_qs)});
        // The unavailable record is ignored when an available one exists: name and version come
        // from the available record, its list c, a, c is sorted and deduplicated to a, c, and the
        // unavailable record's b is not added.
        SimulatorCatalog catalog = catalogOf(listing({}, {unavailable, available}));
        QCOMPARE(catalog.runtimes,
                 (QList<SimulatorRuntime>{{u"dup"_qs,
                                           u"New name"_qs,
                                           u"iOS"_qs,
                                           u"17.5"_qs,
                                           true,
                                           {u"a"_qs, u"c"_qs}}}));

        // Two available records: the first names the runtime, the supported lists are joined.
        catalog = catalogOf(listing({}, {unavailable, available, secondAvailable}));
        // secondAvailable is a tvOS record yet is still merged by identifier; platform and version
        // stay those of the first available record, and only the supported lists are joined.
        QCOMPARE(catalog.runtimes,
                 (QList<SimulatorRuntime>{{u"dup"_qs,
                                           u"New name"_qs,
                                           u"iOS"_qs,
                                           u"17.5"_qs,
                                           true,
                                           {u"a"_qs, u"b"_qs, u"c"_qs}}}));

        // None available: every record counts, the first names it.
        QJsonObject alsoUnavailable = secondAvailable;
        alsoUnavailable.insert(u"isAvailable"_qs, false);
        // With neither record available, both count: the first gives name, version and
        // availability, and both lists hold only b.
        catalog = catalogOf(listing({}, {unavailable, alsoUnavailable}));
        QCOMPARE(catalog.runtimes,
                 (QList<SimulatorRuntime>{
                         {u"dup"_qs, u"Old name"_qs, u"iOS"_qs, u"17.0"_qs, false, {u"b"_qs}}}));
    }

    void runtimeOrder()
    {
        const QString output
                = listing({},
                          {runtime(u"tv-18-0"_qs, u"tvOS 18.0"_qs, u"tvOS"_qs, u"18.0"_qs),
                           runtime(u"ios-17-5"_qs, u"iOS 17.5"_qs, u"iOS"_qs, u"17.5"_qs),
                           runtime(u"ios-18-2"_qs, u"iOS 18.2"_qs, u"iOS"_qs, u"18.2"_qs),
                           runtime(u"ios-18-10"_qs, u"iOS 18.10"_qs, u"ios"_qs, u"18.10"_qs),
                           runtime(u"ios-b"_qs, u"iOS 17.5 b"_qs, u"iOS"_qs, u"17.5"_qs),
                           runtime(u"ios-a"_qs, u"iOS 17.5 a"_qs, u"iOS"_qs, u"17.5"_qs)});
        // Runtimes are grouped by platform, with ios matching iOS regardless of case and iOS ahead
        // of tvOS; versions descend by numeric triple, so 18.10 as 18, 10, 0 precedes 18.2 as 18,
        // 2, 0; equal 17.5 versions fall back to identifier order ios-17-5, ios-a, ios-b, since 1
        // precedes a.
        QCOMPARE(runtimeIdentifiers(catalogOf(output)),
                 (QStringList{u"ios-18-10"_qs,
                              u"ios-18-2"_qs,
                              u"ios-17-5"_qs,
                              u"ios-a"_qs,
                              u"ios-b"_qs,
                              u"tv-18-0"_qs}));
    }

    // A boolean isAvailable decides alone; without one, the presence of availabilityError makes
    // the record unavailable; a null in either key is read as absent.
    void availability_data()
    {
        QTest::addColumn<QJsonValue>("isAvailable");
        QTest::addColumn<QJsonValue>("availabilityError");
        QTest::addColumn<bool>("expected");
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("neither key") << none << none << true;
        QTest::newRow("error only") << none << QJsonValue(u"runtime missing"_qs) << false;
        QTest::newRow("explicit true wins over an error")
                << QJsonValue(true) << QJsonValue(u"x"_qs) << true;
        QTest::newRow("explicit false") << QJsonValue(false) << none << false;
        QTest::newRow("null reads as absent")
                << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null) << true;
    }

    // Devices and runtimes read availability the same way.
    void availability()
    {
        QFETCH(QJsonValue, isAvailable);
        QFETCH(QJsonValue, availabilityError);
        QFETCH(bool, expected);
        // Drops any isAvailable the helper set so each row controls the key alone; an undefined
        // row value leaves its key out entirely.
        const auto apply = [&](QJsonObject object) {
            object.remove(u"isAvailable"_qs);
            if (!isAvailable.isUndefined())
                object.insert(u"isAvailable"_qs, isAvailable);
            if (!availabilityError.isUndefined())
                object.insert(u"availabilityError"_qs, availabilityError);
            return object;
        };
        // One runtime and one device under it receive the same keys, and both are checked against
        // the same expected value.
        const QString output
                = listing({},
                          {apply(runtime(u"r"_qs, u"R"_qs, u"iOS"_qs, u"1"_qs))},
                          {{u"r"_qs, QJsonArray{apply(device(u"D"_qs, u"Device"_qs))}}});
        const SimulatorCatalog catalog = catalogOf(output);
        QCOMPARE(catalog.devices.size(), 1);
        QCOMPARE(catalog.devices.first().isAvailable, expected);
        QCOMPARE(catalog.runtimes.first().isAvailable, expected);
    }

    void recordsWithEmptyIdentifiersAreLeftOut()
    {
        // An empty identifier drops a type record and a runtime record, and an empty udid drops a
        // device; the other record of each kind is kept.
        const QString output = listing(
                {deviceType({}, u"Nameless"_qs, u"iPhone"_qs),
                 deviceType(u"t"_qs, u"T"_qs, u"iPhone"_qs)},
                {runtime({}, u"No id"_qs, u"iOS"_qs, u"1"_qs),
                 runtime(u"r"_qs, u"R"_qs, u"iOS"_qs, u"1"_qs)},
                {{u"r"_qs, QJsonArray{device({}, u"No udid"_qs), device(u"D"_qs, u"Kept"_qs)}}});
        const SimulatorCatalog catalog = catalogOf(output);
        QCOMPARE(catalog.deviceTypes.size(), 1);
        QCOMPARE(runtimeIdentifiers(catalog), QStringList{u"r"_qs});
        QCOMPARE(catalog.devices.size(), 1);
        QCOMPARE(catalog.devices.first().name, u"Kept"_qs);
    }

    // Devices with equal names under one runtime keep the tool's order, and are not merged.
    void devicesAreNotDeduplicated()
    {
        // Names same and Same are expected to compare equal, and the result keeps the input order
        // B, A, B, so the name sort ignores case and is stable; the repeated udid B is kept twice.
        const QString output = listing({},
                                       {runtime(u"r"_qs, u"iOS"_qs, u"iOS"_qs, u"1"_qs)},
                                       {{u"r"_qs,
                                         QJsonArray{device(u"B"_qs, u"same"_qs),
                                                    device(u"A"_qs, u"Same"_qs),
                                                    device(u"B"_qs, u"same"_qs)}}});
        const SimulatorCatalog catalog = catalogOf(output);
        QCOMPARE(catalog.devices.size(), 3);
        QCOMPARE(catalog.devices.at(0).udid, u"B"_qs);
        QCOMPARE(catalog.devices.at(1).udid, u"A"_qs);
    }
};

QS_REGISTER_TEST(SimulatorCatalogBuilderTest);
#include "tst_SimulatorCatalogBuilder.moc"
