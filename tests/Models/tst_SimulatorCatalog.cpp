/*
 * Checks SimulatorCatalog: a device's subtitle and symbol name, which runtimes count as available,
 * which device types a runtime supports and in what order, the default runtime for a platform, and
 * that equality follows list order. catalog() builds one fixed catalog, and every test reads a
 * fresh copy. The catalog holds a device type that differs from another only in letter case,
 * unavailable runtimes, a runtime with no supported types, and a supported identifier with no
 * matching device type.
 */
#include "Models/SimulatorCatalog.h"
#include "support/TestMain.h"

namespace {

using Text = std::optional<QString>;

// The runtime's display name is the platform, a space, then the version, such as "iOS 18.4". This
// matches the default runtime name used by device().
SimulatorRuntime runtime(const QString &identifier,
                         const QString &platform,
                         const QString &version,
                         bool isAvailable,
                         const QStringList &supported = {})
{
    return SimulatorRuntime{
            identifier, platform + u' ' + version, platform, version, isAvailable, supported};
}

SimulatorDeviceType deviceType(const QString &identifier,
                               const QString &name,
                               const QString &family)
{
    return SimulatorDeviceType{identifier, name, family, std::nullopt, std::nullopt};
}

SimulatorDevice device(const QString &name,
                       const Text &typeName = {},
                       const Text &family = {},
                       const QString &runtimeName = u"iOS 18.4"_qs)
{
    // Every device gets its id from "UDID-" plus its name and shares the same state and runtime
    // identifier. Only name, type name, family and runtime name vary.
    return SimulatorDevice{u"UDID-"_qs + name,
                           name,
                           u"Shutdown"_qs,
                           u"runtime"_qs,
                           runtimeName,
                           std::nullopt,
                           typeName,
                           family,
                           true,
                           std::nullopt};
}

SimulatorCatalog catalog()
{
    SimulatorCatalog c;
    // The iphone-16-copy entry differs from iphone-16 only in letter case, which tests how ties
    // keep their order when sorting.
    c.deviceTypes = {deviceType(u"iphone-16-pro"_qs, u"iPhone 16 Pro"_qs, u"iPhone"_qs),
                     deviceType(u"iphone-16"_qs, u"iPhone 16"_qs, u"iPhone"_qs),
                     deviceType(u"ipad-air"_qs, u"iPad Air"_qs, u"iPad"_qs),
                     deviceType(u"iphone-9"_qs, u"iPhone 9"_qs, u"iPhone"_qs),
                     deviceType(u"appletv-4k"_qs, u"Apple TV 4K"_qs, u"Apple TV"_qs),
                     deviceType(u"iphone-16-copy"_qs, u"iphone 16"_qs, u"IPHONE"_qs),
                     deviceType(u"vision-pro"_qs, u"Apple Vision Pro"_qs, u"Apple Vision"_qs)};
    // ios-18-4 lists not-in-catalog, which has no device type. The expected result for this
    // runtime leaves it out.
    c.runtimes = {runtime(u"ios-18-4"_qs,
                          u"iOS"_qs,
                          u"18.4"_qs,
                          true,
                          {u"ipad-air"_qs,
                           u"iphone-16"_qs,
                           u"iphone-16-copy"_qs,
                           u"iphone-16-pro"_qs,
                           u"iphone-9"_qs,
                           u"not-in-catalog"_qs}),
                  runtime(u"ios-17-5"_qs, u"iOS"_qs, u"17.5"_qs, false, {u"iphone-9"_qs}),
                  runtime(u"tvos-18-4"_qs, u"tvOS"_qs, u"18.4"_qs, true, {u"appletv-4k"_qs}),
                  runtime(u"watchos-11-4"_qs, u"watchOS"_qs, u"11.4"_qs, false),
                  runtime(u"xros-2-4"_qs, u"xrOS"_qs, u"2.4"_qs, true, {u"vision-pro"_qs}),
                  runtime(u"empty-list"_qs, u"iOS"_qs, u"16.0"_qs, true, {})};
    c.devices = {device(u"iPhone 16"_qs, u"iPhone 16"_qs, u"iPhone"_qs), device(u"iPad Air"_qs)};
    return c;
}

QStringList identifiers(const QList<SimulatorDeviceType> &types)
{
    QStringList result;
    for (const SimulatorDeviceType &type : types)
        result.append(type.identifier);
    return result;
}

} // namespace

class TestSimulatorCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deviceSubtitle_data();
    void deviceSubtitle();
    void deviceSymbol_data();
    void deviceSymbol();
    void emptyCatalog();
    void availableRuntimesKeepCatalogOrder();
    void deviceTypesOfARuntime_data();
    void deviceTypesOfARuntime();
    void defaultRuntime_data();
    void defaultRuntime();
    void equalityFollowsOrder();
};

void TestSimulatorCatalog::deviceSubtitle_data()
{
    QTest::addColumn<Text>("typeName");
    QTest::addColumn<QString>("runtimeName");
    QTest::addColumn<QString>("subtitle");
    // The subtitle joins the type name and runtime name with a middle dot. An absent or empty part
    // is left out along with its separator.
    QTest::newRow("both") << Text(u"iPhone 16"_qs) << "iOS 18.4" << u"iPhone 16 · iOS 18.4"_qs;
    QTest::newRow("runtime only") << Text() << "iOS 18.4"
                                  << "iOS 18.4";
    QTest::newRow("empty type name") << Text(u""_qs) << "iOS 18.4"
                                     << "iOS 18.4";
    QTest::newRow("type only") << Text(u"iPad Air"_qs) << ""
                               << "iPad Air";
    QTest::newRow("neither") << Text() << ""
                             << "";
    QTest::newRow("both empty") << Text(u""_qs) << ""
                                << "";
}

void TestSimulatorCatalog::deviceSubtitle()
{
    QFETCH(Text, typeName);
    QFETCH(QString, runtimeName);
    QFETCH(QString, subtitle);
    QCOMPARE(device(u"Phone"_qs, typeName, std::nullopt, runtimeName).subtitle(), subtitle);
}

void TestSimulatorCatalog::deviceSymbol_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Text>("typeName");
    QTest::addColumn<Text>("family");
    QTest::addColumn<QString>("symbol");
    // Keywords match regardless of letter case, as IPAD and APPLE TV show.
    QTest::newRow("name with IPAD, no type") << "Test IPAD" << Text() << Text() << "ipad";
    QTest::newRow("type name with apple tv")
            << "Living room" << Text(u"APPLE TV 4K"_qs) << Text() << "appletv";
    // iPad wins over iPhone when both appear, so the keywords are checked in a fixed precedence.
    QTest::newRow("iPad and iPhone both")
            << "iPhone" << Text(u"iPad Pro"_qs) << Text(u"iPhone"_qs) << "ipad";
    QTest::newRow("iPod family") << "Old" << Text(u"iPod touch"_qs) << Text(u"iPod"_qs) << "ipod";
    QTest::newRow("vision family")
            << "Headset" << Text() << Text(u"Apple Vision"_qs) << "vision.pro";
    QTest::newRow("watch") << "Wrist" << Text(u"Apple Watch Series 10"_qs)
                           << Text(u"Apple Watch"_qs) << "applewatch";
    QTest::newRow("tvOS in the name") << "tvOS box" << Text() << Text() << "appletv";
    // With no keyword found, the symbol falls back to iphone.
    QTest::newRow("nothing recognisable") << "Test Device" << Text() << Text() << "iphone";
    // The three parts are joined with one space each, so a keyword may span two of them, but
    // an absent middle part leaves two spaces.
    QTest::newRow("apple and tv in two parts")
            << "X" << Text(u"TV Box"_qs) << Text(u"Apple"_qs) << "appletv";
    QTest::newRow("apple and tv around an absent type")
            << "TV" << Text() << Text(u"Apple"_qs) << "iphone";
}

void TestSimulatorCatalog::deviceSymbol()
{
    QFETCH(QString, name);
    QFETCH(Text, typeName);
    QFETCH(Text, family);
    QFETCH(QString, symbol);
    QCOMPARE(device(name, typeName, family).symbolName(), symbol);
}

void TestSimulatorCatalog::emptyCatalog()
{
    // empty() has empty lists, so every query returns nothing. defaultRuntime has no fallback
    // here, even for a null platform.
    const SimulatorCatalog empty = SimulatorCatalog::empty();
    QVERIFY(empty.devices.isEmpty() && empty.deviceTypes.isEmpty() && empty.runtimes.isEmpty());
    QVERIFY(empty.availableRuntimes().isEmpty());
    QVERIFY(empty.deviceTypesSupportedByRuntime(u"ios-18-4"_qs).isEmpty());
    for (const Text &platform : {Text(), Text(u""_qs), Text(u"iOS"_qs), Text(u"iOS Simulator"_qs)})
        QVERIFY(!empty.defaultRuntime(platform).has_value());
}

void TestSimulatorCatalog::availableRuntimesKeepCatalogOrder()
{
    QStringList available;
    // Available runtimes keep their catalog order, and the unavailable ios-17-5 and watchos-11-4
    // are dropped.
    for (const SimulatorRuntime &r : catalog().availableRuntimes())
        available.append(r.identifier);
    QCOMPARE(available,
             (QStringList{u"ios-18-4"_qs, u"tvos-18-4"_qs, u"xros-2-4"_qs, u"empty-list"_qs}));
}

void TestSimulatorCatalog::deviceTypesOfARuntime_data()
{
    // For the iOS 18.4 row, ipad-air comes first because family iPad sorts before iPhone. iphone-9
    // precedes iphone-16 because 9 is less than 16 by value.
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QStringList>("types");
    // By family, then name, digits by value; "iphone 16" in "IPHONE" ties with "iPhone 16" and
    // keeps its catalog place after it.
    QTest::newRow("iOS 18.4") << "ios-18-4"
                              << QStringList{u"ipad-air"_qs,
                                             u"iphone-9"_qs,
                                             u"iphone-16"_qs,
                                             u"iphone-16-copy"_qs,
                                             u"iphone-16-pro"_qs};
    // The supported-type query does not check availability, so an unavailable runtime still lists
    // its types.
    QTest::newRow("unavailable runtime still answers") << "ios-17-5" << QStringList{u"iphone-9"_qs};
    QTest::newRow("empty supported list") << "empty-list" << QStringList();
    // Runtime identifiers match case-sensitively, unlike platform names in defaultRuntime.
    QTest::newRow("identifier in other letter case") << "IOS-18-4" << QStringList();
    QTest::newRow("unknown runtime") << "android-14" << QStringList();
}

void TestSimulatorCatalog::deviceTypesOfARuntime()
{
    QFETCH(QString, runtime);
    QFETCH(QStringList, types);
    QCOMPARE(identifiers(catalog().deviceTypesSupportedByRuntime(runtime)), types);
}

void TestSimulatorCatalog::defaultRuntime_data()
{
    QTest::addColumn<Text>("platform");
    QTest::addColumn<QString>("runtime");
    // With no platform, or an empty one, ios-18-4 is chosen.
    QTest::newRow("no platform") << Text() << "ios-18-4";
    QTest::newRow("empty platform") << Text(u""_qs) << "ios-18-4";
    // Platform matching ignores letter case, surrounding white space and a trailing "Simulator",
    // and visionOS matches the xrOS runtime.
    QTest::newRow("other letter case and Simulator") << Text(u"IOS Simulator"_qs) << "ios-18-4";
    QTest::newRow("tvOS simulator") << Text(u"tvOS Simulator"_qs) << "tvos-18-4";
    QTest::newRow("white space and line breaks") << Text(u" tvos\n"_qs) << "tvos-18-4";
    QTest::newRow("visionOS simulator matches xrOS")
            << Text(u"visionOS Simulator"_qs) << "xros-2-4";
    QTest::newRow("xrOS") << Text(u"xrOS"_qs) << "xros-2-4";
    // The only watchOS runtime is unavailable, and an unavailable runtime is never the answer.
    QTest::newRow("platform without available runtime")
            << Text(u"watchOS Simulator"_qs) << "ios-18-4";
    // An unknown platform gets the same fallback as a missing one.
    QTest::newRow("unknown platform") << Text(u"DriverKit"_qs) << "ios-18-4";
}

void TestSimulatorCatalog::defaultRuntime()
{
    QFETCH(Text, platform);
    QFETCH(QString, runtime);
    const auto chosen = catalog().defaultRuntime(platform);
    // Every row here expects a runtime, because this catalog always has an available fallback.
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->identifier, runtime);
}

void TestSimulatorCatalog::equalityFollowsOrder()
{
    QCOMPARE(catalog(), catalog());
    SimulatorCatalog reversed = catalog();
    // Equality compares the device list in order, so reversing it breaks equality.
    std::reverse(reversed.devices.begin(), reversed.devices.end());
    QVERIFY(reversed != catalog());

    SimulatorCatalog resized = catalog();
    // dataPathSize takes part in equality but not in id(), so a device can change while keeping
    // its identity.
    resized.devices.first().dataPathSize = 1024;
    QVERIFY(resized != catalog());
    QCOMPARE(resized.devices.first().id(), catalog().devices.first().id());
}

QS_REGISTER_TEST(TestSimulatorCatalog);
#include "tst_SimulatorCatalog.moc"
