/*
 * Builds the fixed destinations, configuration and request that execution tests pass to the run
 * code. The three destination factories mark their destination eligible. sampleConfiguration wraps
 * a destination in a runner configuration with a fixed Xcode installation, scheme and Debug build.
 * sampleRequest adds a built product on top of that configuration. Each helper returns a fresh
 * value, so a test can change one field without affecting other tests.
 */
#pragma once

#include "Execution/ExecutionRequest.h"
#include "support/TestData.h"

#include <QFile>
#include <QString>
#include <QUuid>

// Recorded tool output lives in tests/data/execution.
inline QString executionTestData(const QString &name)
{
    // Both helpers put the execution folder in front of the name, so callers pass only a file name
    // such as listapps-with-app.txt.
    return QuillstemTest::testDataPath(QStringLiteral("execution/") + name);
}

inline QByteArray readExecutionTestData(const QString &name)
{
    return QuillstemTest::readTestData(QStringLiteral("execution/") + name);
}

// The default identifier serves tests that don't care which simulator is used; a caller that needs
// a particular simulator passes its own identifier.
inline RunDestination simulatorDestination(const QString &udid
                                           = QStringLiteral("6F1C2F7A-3B7E-4E43-9A0B-1F1D2C3B4A59"))
{
    RunDestination destination;
    destination.identifier = udid;
    destination.name = QStringLiteral("iPhone 16");
    destination.platform = QStringLiteral("iOS Simulator");
    destination.operatingSystem = QStringLiteral("18.5");
    destination.isEligible = true;
    return destination;
}

// Same shape as the simulator destination, but with the iOS platform, so the driver takes its
// device path instead of simctl.
inline RunDestination deviceDestination(const QString &identifier
                                        = QStringLiteral("00008110-001A2B3C4D5E6F70"))
{
    RunDestination destination;
    destination.identifier = identifier;
    destination.name = QStringLiteral("Ada’s iPhone");
    destination.platform = QStringLiteral("iOS");
    destination.operatingSystem = QStringLiteral("18.5");
    destination.isEligible = true;
    return destination;
}

// Unlike the other two factories, this one takes no parameter and sets an architecture instead of
// an operating system version.
inline RunDestination macDestination()
{
    RunDestination destination;
    destination.identifier = QStringLiteral("00006000-000C14A01E88801E");
    destination.name = QStringLiteral("My Mac");
    destination.platform = QStringLiteral("macOS");
    destination.architecture = QStringLiteral("arm64");
    destination.isEligible = true;
    return destination;
}

inline RunnerConfiguration sampleConfiguration(const RunDestination &destination,
                                               const QString &containerPath
                                               = QStringLiteral("/Users/me/App/App.xcodeproj"))
{
    RunnerConfiguration configuration;
    configuration.id = QUuid(QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"));
    configuration.name = QStringLiteral("App on iPhone");
    configuration.xcode.appPath = QStringLiteral("/Applications/Xcode.app");
    configuration.xcode.developerDirectory
            = QStringLiteral("/Applications/Xcode.app/Contents/Developer");
    configuration.xcode.version = QStringLiteral("16.4");
    configuration.xcode.buildVersion = QStringLiteral("16F6");
    configuration.container.path = containerPath;
    // The container kind follows the path's suffix: a path ending in .xcworkspace gives workspace,
    // and anything else, including the default .xcodeproj path, gives project.
    configuration.container.kind = containerPath.endsWith(QLatin1String(".xcworkspace"))
            ? ProjectContainerKind::workspace
            : ProjectContainerKind::project;
    configuration.scheme = QStringLiteral("App");
    configuration.destination = destination;
    configuration.buildConfiguration = QStringLiteral("Debug");
    return configuration;
}

inline ExecutionRequest sampleRequest(const RunDestination &destination)
{
    ExecutionRequest request;
    request.configuration = sampleConfiguration(destination);
    // Tests compare this URL's toLocalFile form against the install and launch command lines
    // written to the log.
    request.product.appURL = QUrl::fromLocalFile(
            QStringLiteral("/tmp/DerivedData/Build/Products/Debug-iphonesimulator/App.app"));
    request.product.bundleIdentifier = QStringLiteral("com.example.App");
    request.product.targetName = QStringLiteral("App");
    return request;
}
