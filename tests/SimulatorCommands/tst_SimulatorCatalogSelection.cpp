/*
 * Tests the three lookups in SimulatorCatalogSelection on the sample catalog and on copies edited
 * per row. configuredSimulator finds the available simulator a configuration names.
 * resolveSimulatorRuntime and resolveSimulatorDeviceType turn an optional reference, an identifier
 * or a name matched regardless of case and of surrounding white space, into a catalog entry, and
 * use the configured simulator's entry when the reference is missing or blank. Each data row
 * carries the expected identifier, or an empty string together with the ServiceError whose code,
 * message and suggestions must all match. Suggestions list candidates as "name: identifier".
 */
#include "Commands/SimulatorCatalogSelection.h"
#include "support/SampleSimulators.h"
#include "support/TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace SampleSimulators;
using namespace SimulatorCatalogSelection;

namespace {

// Runtime failures suggest each available runtime of the sample catalog in this form and in this
// order; the unavailable iOS 16.0 runtime is not among them.
const QStringList everyAvailableRuntime{
        u"iOS 18.4: "_s + ios184, u"iOS 17.5: "_s + ios175, u"watchOS 11.0: "_s + watch110};
// Device-type failures against the iOS 18.4 runtime suggest the types that runtime supports.
const QStringList iOS184DeviceTypes{u"iPad Pro 13-inch (M4): "_s + iPadPro,
                                    u"iPhone 15: "_s + iPhone15,
                                    u"iPhone 16: "_s + iPhone16,
                                    u"iPhone 16 Pro: "_s + iPhone16Pro};

// Matches UDIDs exactly, and the first match wins. Rows pass an empty UDID when nothing is
// configured.
std::optional<SimulatorDevice> deviceWithUDID(const SimulatorCatalog &catalog, const QString &udid)
{
    for (const SimulatorDevice &device : catalog.devices) {
        if (device.udid == udid)
            return device;
    }
    return std::nullopt;
}

std::optional<SimulatorRuntime> runtimeWithIdentifier(const SimulatorCatalog &catalog,
                                                      const QString &identifier)
{
    for (const SimulatorRuntime &runtime : catalog.runtimes) {
        if (runtime.identifier == identifier)
            return runtime;
    }
    return std::nullopt;
}

// An empty expected string means the row expects a failure. QVERIFY2 prints the resolver's error
// message if a success row fails. On a failed check, these macros return only from this helper;
// the calling tests do nothing after it, so the failure still ends them.
template<typename Value>
void verifyResolution(const std::expected<Value, ServiceError> &resolved,
                      const QString &expected,
                      const ServiceError &failure)
{
    if (!expected.isEmpty()) {
        QVERIFY2(resolved, qPrintable(resolved ? QString() : resolved.error().message));
        QCOMPARE(resolved->identifier, expected);
    } else {
        QVERIFY(!resolved);
        QCOMPARE(resolved.error(), failure);
    }
}

// Two available runtimes named alike, and two unavailable ones named alike.
SimulatorCatalog catalogWithTwins()
{
    SimulatorCatalog twins = catalog();
    // Adds a second available runtime named "iOS 18.4" and two unavailable runtimes both named
    // "Legacy".
    twins.runtimes.append(runtime(u"com.example.runtime.iOS-18-4-b"_s, u"iOS 18.4"_s, true, {}));
    twins.runtimes.append(runtime(u"com.example.runtime.old-a"_s, u"Legacy"_s, false, {}));
    twins.runtimes.append(runtime(u"com.example.runtime.old-b"_s, u"Legacy"_s, false, {}));
    return twins;
}

// Wraps the three fields of an expected ServiceError; suggestions default to none.
ServiceError error(const char *code, QString message, QStringList suggestions = {})
{
    return ServiceError{QString::fromLatin1(code), std::move(message), std::move(suggestions)};
}

} // namespace

// The configuration's simulator, and runtime and device-type resolution, on a fixed listing.
class SimulatorCatalogSelectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configuredSimulatorOfAConfiguration_data()
    {
        QTest::addColumn<std::optional<RunnerConfiguration>>("configuration");
        QTest::addColumn<QList<SimulatorDevice>>("devices");
        QTest::addColumn<QString>("expected");

        const QList<SimulatorDevice> devices = catalog().devices;
        QTest::newRow("no configuration")
                << std::optional<RunnerConfiguration>() << devices << QString();
        // The configuration's third argument is its platform. A device or Mac destination yields
        // no simulator even though the UDID is listed.
        QTest::newRow("a device destination")
                << std::optional(configuration(u"A"_s, proUDID, u"iOS"_s)) << devices << QString();
        QTest::newRow("the Mac") << std::optional(configuration(u"A"_s, proUDID, u"macOS"_s))
                                 << devices << QString();
        // The UDID is matched regardless of case, and the result keeps the catalog's spelling.
        QTest::newRow("listed, UDID in lower case")
                << std::optional(configuration(u"A"_s, proUDID.toLower())) << devices << proUDID;
        QTest::newRow("listed but unavailable")
                << std::optional(configuration(u"A"_s, oldUDID)) << devices << QString();
        QTest::newRow("not listed")
                << std::optional(configuration(u"A"_s, QUuid::createUuid().toString())) << devices
                << QString();

        QList<SimulatorDevice> twice = devices;
        // An unavailable copy of the configured simulator, with the same UDID, is put at the front
        // of the list. The lookup must skip it rather than take the first UDID match.
        SimulatorDevice unavailableTwin = *deviceWithUDID(catalog(), proUDID);
        unavailableTwin.isAvailable = false;
        unavailableTwin.name = u"Twin"_s;
        twice.prepend(unavailableTwin);
        QTest::newRow("an unavailable twin is passed over")
                << std::optional(configuration(u"A"_s, proUDID)) << twice << proUDID;
    }

    void configuredSimulatorOfAConfiguration()
    {
        QFETCH(std::optional<RunnerConfiguration>, configuration);
        QFETCH(QList<SimulatorDevice>, devices);
        QFETCH(QString, expected);
        const std::optional<SimulatorDevice> found = configuredSimulator(configuration, devices);
        // A simulator is found exactly when the row names one, and it must be available.
        QCOMPARE(found.has_value(), !expected.isEmpty());
        if (found) {
            QCOMPARE(found->udid, expected);
            QVERIFY(found->isAvailable);
        }
    }

    void runtimeResolution_data()
    {
        QTest::addColumn<SimulatorCatalog>("catalog");
        QTest::addColumn<std::optional<QString>>("reference");
        QTest::addColumn<QString>("configuredUDID");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<ServiceError>("failure");

        const SimulatorCatalog sample = catalog();
        // Fills the row with the sample catalog; a default-constructed failure marks a success
        // row.
        const auto row = [&](const char *tag,
                             std::optional<QString> reference,
                             const QString &configured,
                             const QString &expected,
                             const ServiceError &failure = {}) {
            QTest::newRow(tag) << sample << reference << configured << expected << failure;
        };
        row("identifier in another case", ios175.toUpper(), {}, ios175);
        // After trimming, "ios 18.4" matches the name "iOS 18.4" regardless of case.
        row("name with white space around", u"  ios 18.4 \n"_s, {}, ios184);
        // A name that matches only one unavailable runtime gives the unavailable error, with no
        // suggestions.
        row("name of one unavailable runtime",
            u"iOS 16.0"_s,
            {},
            {},
            error("simulator_runtime_unavailable", u"iOS 16.0 is installed but unavailable."_s));
        // The message quotes the trimmed reference, 'iOS 99', not the raw input.
        row("unknown reference",
            u" iOS 99 "_s,
            {},
            {},
            error("simulator_runtime_not_found",
                  u"No available simulator runtime matches 'iOS 99'."_s,
                  everyAvailableRuntime));
        // With no reference, or one that is only white space, the configured simulator's runtime
        // is used: iOS 18.4 for proUDID, iOS 17.5 for fifteenUDID.
        row("no reference, configured simulator", std::nullopt, proUDID, ios184);
        row("blank reference, configured simulator", u" \t"_s, fifteenUDID, ios175);
        row("no reference, nothing configured",
            std::nullopt,
            {},
            {},
            error("simulator_runtime_required",
                  u"Choose an installed runtime with --runtime, or use a configuration whose "
                  u"destination is an available simulator."_s,
                  everyAvailableRuntime));
        // When the fallback lands on an unavailable runtime, the message reads "is unavailable",
        // not "is installed but unavailable" as in the named case.
        row("no reference, configured on an unavailable runtime",
            std::nullopt,
            strandedUDID,
            {},
            error("simulator_runtime_unavailable", u"iOS 16.0 is unavailable."_s));

        // With no runtimes listed, the fallback finds nothing and the required error has no
        // suggestions, since nothing is available.
        SimulatorCatalog noRuntimes = sample;
        noRuntimes.runtimes.clear();
        QTest::newRow("no reference, no runtimes listed")
                << noRuntimes << std::optional<QString>() << proUDID << QString()
                << error("simulator_runtime_required",
                         u"Choose an installed runtime with --runtime, or use a configuration "
                         u"whose destination is an available simulator."_s);

        SimulatorCatalog unknownRuntime = sample;
        // The last device's runtime identifier is lower-cased. The fallback looks runtimes up by
        // exact identifier, so it finds none and reports the required error.
        unknownRuntime.devices.last().runtimeIdentifier = ios184.toLower();
        QTest::newRow("no reference, configured runtime matches only ignoring case")
                << unknownRuntime << std::optional<QString>() << proUDID << QString()
                << error("simulator_runtime_required",
                         u"Choose an installed runtime with --runtime, or use a configuration "
                         u"whose destination is an available simulator."_s,
                         everyAvailableRuntime);

        const SimulatorCatalog twins = catalogWithTwins();
        // Two available runtimes share the name, so the error lists both, and its message keeps
        // the caller's spelling 'IOS 18.4'.
        QTest::newRow("two available runtimes share the name")
                << twins << std::optional(u"IOS 18.4"_s) << QString() << QString()
                << error("ambiguous_selection",
                         u"More than one available simulator runtime is named 'IOS 18.4'. Use its "
                         u"identifier."_s,
                         {u"iOS 18.4: "_s + ios184, u"iOS 18.4: com.example.runtime.iOS-18-4-b"_s});
        // An identifier still resolves when the names collide.
        QTest::newRow("either twin by its identifier")
                << twins << std::optional(u"com.example.runtime.iOS-18-4-b"_s) << QString()
                << u"com.example.runtime.iOS-18-4-b"_s << ServiceError{};
        // 'legacy' names only unavailable runtimes, two of them. Unlike the single unavailable
        // name above, this gives not_found, with the added iOS 18.4 twin appended to the
        // suggestions.
        QTest::newRow("two unavailable runtimes share the name")
                << twins << std::optional(u"legacy"_s) << QString() << QString()
                << error("simulator_runtime_not_found",
                         u"No available simulator runtime matches 'legacy'."_s,
                         everyAvailableRuntime
                                 + QStringList{u"iOS 18.4: com.example.runtime.iOS-18-4-b"_s});
    }

    void runtimeResolution()
    {
        QFETCH(SimulatorCatalog, catalog);
        QFETCH(std::optional<QString>, reference);
        QFETCH(QString, configuredUDID);
        QFETCH(QString, expected);
        QFETCH(ServiceError, failure);

        // The configured device is looked up in the row's own catalog, so the per-row edits reach
        // the fallback.
        verifyResolution(resolveSimulatorRuntime(
                                 reference, catalog, deviceWithUDID(catalog, configuredUDID)),
                         expected,
                         failure);
    }

    void deviceTypeResolution_data()
    {
        QTest::addColumn<SimulatorCatalog>("catalog");
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<std::optional<QString>>("reference");
        QTest::addColumn<QString>("configuredUDID");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<ServiceError>("failure");

        const SimulatorCatalog sample = catalog();
        const ServiceError required = error(
                "simulator_device_type_required",
                u"Choose a compatible device type with --device-type, or use a configuration "
                u"whose destination is an available simulator."_s);
        const auto row = [&](const char *tag,
                             const QString &runtime,
                             std::optional<QString> reference,
                             const QString &configured,
                             const QString &expected,
                             const ServiceError &failure = {}) {
            QTest::newRow(tag) << sample << runtime << reference << configured << expected
                               << failure;
        };
        // A name matched regardless of case.
        row("name in another case", ios184, u"IPHONE 16"_s, {}, iPhone16);
        // The line break is trimmed from an identifier as well as from a name.
        row("identifier with a line break", ios184, iPhone16Pro + u"\n"_s, {}, iPhone16Pro);
        // The device type is in the catalog but not in iOS 18.4's supported list, so it is
        // reported as incompatible and the runtime's types are suggested. The message does not
        // quote the reference.
        row("exists but the runtime does not support it",
            ios184,
            u"Apple Watch Series 10 (46mm)"_s,
            {},
            {},
            error("simulator_device_type_incompatible",
                  u"The requested device type is not compatible with iOS 18.4."_s,
                  iOS184DeviceTypes));
        // The suggestions show that iOS 17.5 supports only iPhone 15 in the sample catalog.
        row("unknown",
            ios175,
            u" Razr "_s,
            {},
            {},
            error("simulator_device_type_not_found",
                  u"No compatible device type matches 'Razr' for iOS 17.5."_s,
                  {u"iPhone 15: "_s + iPhone15}));
        // With no reference, the configured simulator's device type is used.
        row("no reference, configured simulator's type",
            ios184,
            std::nullopt,
            proUDID,
            iPhone16Pro);
        ServiceError narrow = required;
        narrow.suggestions = {u"iPhone 15: "_s + iPhone15};
        // The configured type is not supported by iOS 17.5, so the fallback fails with the
        // required error, and its suggestions narrow to that runtime's types.
        row("no reference, configured type not supported by the runtime",
            ios175,
            std::nullopt,
            proUDID,
            {},
            narrow);
        ServiceError wide = required;
        wide.suggestions = iOS184DeviceTypes;
        row("no reference, nothing configured", ios184, std::nullopt, {}, {}, wide);

        SimulatorCatalog untyped = sample;
        // Removing the last device's type makes the fallback fail just as when nothing is
        // configured.
        untyped.devices.last().deviceTypeIdentifier.reset();
        QTest::newRow("no reference, configured simulator without a type")
                << untyped << ios184 << std::optional<QString>() << proUDID << QString() << wide;

        SimulatorCatalog bare = sample;
        // A runtime that supports no device types: every failure against it has no suggestions.
        bare.runtimes.append(runtime(u"com.example.runtime.bare"_s, u"Bare"_s, true, {}));
        QTest::newRow("runtime without device types, known type")
                << bare << u"com.example.runtime.bare"_s << std::optional(u"iPhone 16"_s)
                << QString() << QString()
                << error("simulator_device_type_incompatible",
                         u"The requested device type is not compatible with Bare."_s);
        QTest::newRow("runtime without device types, unknown type")
                << bare << u"com.example.runtime.bare"_s << std::optional(u"Razr"_s) << QString()
                << QString()
                << error("simulator_device_type_not_found",
                         u"No compatible device type matches 'Razr' for Bare."_s);
        ServiceError none = required;
        QTest::newRow("runtime without device types, no reference")
                << bare << u"com.example.runtime.bare"_s << std::optional<QString>() << proUDID
                << QString() << none;

        SimulatorCatalog twins = sample;
        // A second type named "iPhone 16" is added and made compatible with the first runtime, so
        // resolving that name against iOS 18.4 becomes ambiguous.
        twins.deviceTypes.append({u"com.example.iPhone-16-b"_s,
                                  u"iPhone 16"_s,
                                  u"iPhone"_s,
                                  std::nullopt,
                                  std::nullopt});
        twins.runtimes.first().supportedDeviceTypeIdentifiers.append(u"com.example.iPhone-16-b"_s);
        QTest::newRow("two compatible types share the name")
                << twins << ios184 << std::optional(u"iphone 16"_s) << QString() << QString()
                << error("ambiguous_selection",
                         u"More than one device type is named 'iphone 16' for iOS 18.4. Use its "
                         u"identifier."_s,
                         {u"iPhone 16: "_s + iPhone16, u"iPhone 16: com.example.iPhone-16-b"_s});
    }

    void deviceTypeResolution()
    {
        QFETCH(SimulatorCatalog, catalog);
        QFETCH(QString, runtime);
        QFETCH(std::optional<QString>, reference);
        QFETCH(QString, configuredUDID);
        QFETCH(QString, expected);
        QFETCH(ServiceError, failure);

        // The runtime is found by exact identifier in the row's catalog; QVERIFY stops a row whose
        // runtime is not listed there.
        const std::optional<SimulatorRuntime> resolvedRuntime
                = runtimeWithIdentifier(catalog, runtime);
        QVERIFY(resolvedRuntime);
        verifyResolution(resolveSimulatorDeviceType(reference,
                                                    *resolvedRuntime,
                                                    catalog,
                                                    deviceWithUDID(catalog, configuredUDID)),
                         expected,
                         failure);
    }
};

QS_REGISTER_TEST(SimulatorCatalogSelectionTest);
#include "tst_SimulatorCatalogSelection.moc"
