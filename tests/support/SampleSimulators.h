/*
 * Builds fixed test data for simulator resolution: a catalog of runtimes, device types and
 * devices, two Xcode installations and a factory for runner configurations. catalog() lists the
 * iOS runtimes through runtime(), which derives their platform and version, while the watchOS
 * runtime is spelled out in full. The UDID constants tie each device to its runtime and device
 * type, so a test can name a device and know which runtime and type it resolves through.
 * configuration() pairs a destination identifier with xcode() by default, and every configuration
 * it returns gets a new random id.
 */
#pragma once

#include "Models/RunnerConfiguration.h"
#include "Models/SimulatorCatalog.h"
#include "Models/XcodeInstallation.h"

#include <QDateTime>
#include <QUuid>

// A small simulator set to resolve against: two available iOS runtimes, an unavailable one and a
// watchOS runtime; iPhone, iPad and watch device types; simulators on each.
namespace SampleSimulators {

using namespace Qt::StringLiterals;

// Runtime identifiers, listed by the runtimes and referenced by each device; ios160 is the runtime
// marked unavailable in catalog().
inline const QString ios184 = u"com.apple.CoreSimulator.SimRuntime.iOS-18-4"_s;
inline const QString ios175 = u"com.apple.CoreSimulator.SimRuntime.iOS-17-5"_s;
inline const QString ios160 = u"com.apple.CoreSimulator.SimRuntime.iOS-16-0"_s;
inline const QString watch110 = u"com.apple.CoreSimulator.SimRuntime.watchOS-11-0"_s;

// Device-type identifiers; only iPhone15 and iPhone16Pro have devices in catalog(), so the iPad,
// iPhone 16 and watch types are supported by a runtime but have no simulator.
inline const QString iPadPro = u"com.apple.CoreSimulator.SimDeviceType.iPad-Pro-13-inch-M4"_s;
inline const QString iPhone15 = u"com.apple.CoreSimulator.SimDeviceType.iPhone-15"_s;
inline const QString iPhone16 = u"com.apple.CoreSimulator.SimDeviceType.iPhone-16"_s;
inline const QString iPhone16Pro = u"com.apple.CoreSimulator.SimDeviceType.iPhone-16-Pro"_s;
inline const QString watch46
        = u"com.apple.CoreSimulator.SimDeviceType.Apple-Watch-Series-10-46mm"_s;

// iPhone 16 Pro on iOS 18.4, available.
inline const QString proUDID = u"5A3C1E2B-7D4F-4E8A-9B61-0C2D3E4F5A61"_s;
// iPhone 15 on iOS 17.5, available.
inline const QString fifteenUDID = u"0B1C2D3E-4F50-4617-8293-A4B5C6D7E8F9"_s;
// iPhone 15 on the unavailable iOS 16.0.
inline const QString oldUDID = u"9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B1A"_s;
// On iOS 16.0 as well, but listed available (its runtime is not).
inline const QString strandedUDID = u"1234ABCD-0000-4000-8000-00000000CAFE"_s;

// Sets the platform to "iOS" whatever the name says, and the version to the name's last
// space-separated word, e.g. "iOS 18.4" gives "18.4"; that is why the watchOS runtime below is
// built directly.
inline SimulatorRuntime runtime(QString identifier, QString name, bool available, QStringList types)
{
    return SimulatorRuntime{identifier, name, u"iOS"_s, name.section(u' ', -1), available, types};
}

inline SimulatorCatalog catalog()
{
    SimulatorCatalog catalog;
    catalog.deviceTypes = {
            {watch46, u"Apple Watch Series 10 (46mm)"_s, u"Apple Watch"_s, u"11.0"_s, std::nullopt},
            {iPadPro, u"iPad Pro 13-inch (M4)"_s, u"iPad"_s, u"17.4"_s, std::nullopt},
            {iPhone15, u"iPhone 15"_s, u"iPhone"_s, u"17.0"_s, std::nullopt},
            {iPhone16, u"iPhone 16"_s, u"iPhone"_s, u"18.0"_s, std::nullopt},
            {iPhone16Pro, u"iPhone 16 Pro"_s, u"iPhone"_s, u"18.0"_s, u"99.0"_s},
    };
    // iOS 18.4 supports four device types, while 17.5 and the unavailable 16.0 support only the
    // iPhone 15.
    catalog.runtimes = {
            runtime(ios184, u"iOS 18.4"_s, true, {iPadPro, iPhone15, iPhone16, iPhone16Pro}),
            runtime(ios175, u"iOS 17.5"_s, true, {iPhone15}),
            runtime(ios160, u"iOS 16.0"_s, false, {iPhone15}),
            SimulatorRuntime{watch110, u"watchOS 11.0"_s, u"watchOS"_s, u"11.0"_s, true, {watch46}},
    };
    // Only proUDID is booted; oldUDID is the only device flagged unavailable, and strandedUDID
    // shares its unavailable runtime while being flagged available itself.
    catalog.devices = {
            {oldUDID,
             u"Old iPhone"_s,
             u"Shutdown"_s,
             ios160,
             u"iOS 16.0"_s,
             iPhone15,
             u"iPhone 15"_s,
             u"iPhone"_s,
             false,
             std::nullopt},
            {strandedUDID,
             u"Stranded"_s,
             u"Shutdown"_s,
             ios160,
             u"iOS 16.0"_s,
             iPhone15,
             u"iPhone 15"_s,
             u"iPhone"_s,
             true,
             0},
            {fifteenUDID,
             u"iPhone 15"_s,
             u"Shutdown"_s,
             ios175,
             u"iOS 17.5"_s,
             iPhone15,
             u"iPhone 15"_s,
             u"iPhone"_s,
             true,
             1024},
            {proUDID,
             u"iPhone 16 Pro"_s,
             u"Booted"_s,
             ios184,
             u"iOS 18.4"_s,
             iPhone16Pro,
             u"iPhone 16 Pro"_s,
             u"iPhone"_s,
             true,
             4096},
    };
    return catalog;
}

inline XcodeInstallation xcode()
{
    return XcodeInstallation{u"/Applications/Xcode.app"_s,
                             u"/Applications/Xcode.app/Contents/Developer"_s,
                             u"16.4"_s,
                             u"16F6"_s,
                             true};
}

// Differs from xcode() in path, version, build and its last flag, which is false here and true
// there.
inline XcodeInstallation betaXcode()
{
    return XcodeInstallation{u"/Applications/Xcode-beta.app"_s,
                             u"/Applications/Xcode-beta.app/Contents/Developer"_s,
                             u"26.0"_s,
                             u"17A5"_s,
                             false};
}

// A runnable configuration on the destination; "iOS Simulator" makes it a simulator.
inline RunnerConfiguration configuration(QString name,
                                         QString destinationIdentifier,
                                         QString platform = u"iOS Simulator"_s,
                                         XcodeInstallation installation = xcode())
{
    // Fields not set here keep their defaults; the destination is always eligible and named
    // "Destination".
    RunnerConfiguration configuration;
    // Random, so two calls with the same arguments yield configurations that differ in id.
    configuration.id = QUuid::createUuid();
    configuration.name = std::move(name);
    configuration.xcode = std::move(installation);
    configuration.container
            = ProjectContainer{u"/Projects/App/App.xcodeproj"_s, ProjectContainerKind::project};
    configuration.scheme = u"App"_s;
    configuration.destination.identifier = std::move(destinationIdentifier);
    configuration.destination.name = u"Destination"_s;
    configuration.destination.platform = std::move(platform);
    configuration.destination.isEligible = true;
    configuration.buildConfiguration = u"Debug"_s;
    // A fixed timestamp rather than the current time, so the created and updated times are equal
    // and the same on every run.
    configuration.createdAt = QDateTime::fromSecsSinceEpoch(1'767'225'600, Qt::UTC);
    configuration.updatedAt = configuration.createdAt;
    return configuration;
}

} // namespace SampleSimulators
