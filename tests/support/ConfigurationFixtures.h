/*
 * Builds fixed RunDestination and RunnerConfiguration values for tests. Three eligible
 * destinations stand for a simulator, the Mac and a device, and a fourth is a placeholder that is
 * also marked eligible. configuration() joins a fixed Xcode install, project, scheme and build
 * configuration with whichever destination the caller passes.
 */
#pragma once

#include "Models/RunnerConfiguration.h"

#include <QDateTime>
#include <QUuid>

namespace ConfigurationFixtures {

// Only the identifier and name come from the caller. The platform is always "iOS Simulator" with a
// fixed operating system, and the destination is eligible.
inline RunDestination simulator(const QString &udid,
                                const QString &name = QStringLiteral("iPhone 16"))
{
    RunDestination destination;
    destination.identifier = udid;
    destination.name = name;
    destination.platform = QStringLiteral("iOS Simulator");
    destination.operatingSystem = QStringLiteral("18.4");
    destination.isEligible = true;
    return destination;
}

// The only fixture here that sets an architecture.
inline RunDestination mac()
{
    RunDestination destination;
    destination.identifier = QStringLiteral("00006000-001A2B3C4D5E6F70");
    destination.name = QStringLiteral("My Mac");
    destination.platform = QStringLiteral("macOS");
    destination.architecture = QStringLiteral("arm64");
    destination.isEligible = true;
    return destination;
}

// Sets no operating system and no architecture, unlike simulator() and mac().
inline RunDestination device()
{
    RunDestination destination;
    destination.identifier = QStringLiteral("00008110-000A1B2C3D4E5F60");
    destination.name = QStringLiteral("Dev iPhone");
    destination.platform = QStringLiteral("iOS");
    destination.isEligible = true;
    return destination;
}

// Listed by the tool, but not a place an app can run.
inline RunDestination placeholder()
{
    // isEligible is true here as well, so a test that looks only at eligibility treats it like
    // device(). Only the identifier and name tell the two apart.
    RunDestination destination;
    destination.identifier
            = QStringLiteral("dvtdevice-DVTiOSDevicePlaceholder-iphoneos:placeholder");
    destination.name = QStringLiteral("Any iOS Device");
    destination.platform = QStringLiteral("iOS");
    destination.isEligible = true;
    return destination;
}

inline RunnerConfiguration configuration(const QString &name,
                                         const RunDestination &destination
                                         = simulator(QStringLiteral("SIM-1")))
{
    // Each call gets a fresh random id, so two configurations with the same name still differ.
    // createdAt is a fixed UTC time and updatedAt equals it, so timestamps are the same from run
    // to run.
    RunnerConfiguration c;
    c.id = QUuid::createUuid();
    c.name = name;
    c.xcode.appPath = QStringLiteral("/Applications/Xcode.app");
    c.xcode.developerDirectory = QStringLiteral("/Applications/Xcode.app/Contents/Developer");
    c.xcode.version = QStringLiteral("16.4");
    c.xcode.buildVersion = QStringLiteral("16F6");
    c.xcode.isCurrent = true;
    c.container.path = QStringLiteral("/Users/dev/Projects/SampleApp/SampleApp.xcodeproj");
    c.container.kind = ProjectContainerKind::project;
    c.scheme = QStringLiteral("SampleApp");
    c.destination = destination;
    c.buildConfiguration = QStringLiteral("Debug");
    c.inheritsSchemeLaunchSettings = true;
    c.createdAt = QDateTime(QDate(2026, 1, 31), QTime(12, 0), Qt::UTC);
    c.updatedAt = c.createdAt;
    return c;
}

} // namespace ConfigurationFixtures
