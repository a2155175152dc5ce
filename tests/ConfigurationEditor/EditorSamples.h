/*
 * Builds the fixed sample values the editor tests compare against: Xcode installations, project
 * and workspace containers, run destinations, and whole configurations assembled from the defaults
 * of the others. Every field except a configuration's id comes out the same on each call. Tests
 * can therefore build a fresh sample and compare it with what the editor shows.
 */
#pragma once

#include "Models/RunnerConfiguration.h"

#include <QDateTime>
#include <QUuid>

// Sample values for the editor's tests: installations, containers, destinations and saved
// configurations made of them.
namespace EditorSamples {

// "Xcode <version>", in a folder of its own under /Applications unless `folder` is empty.
inline XcodeInstallation xcode(const QString &version = QStringLiteral("16.4"),
                               const QString &folder = QString(),
                               bool isCurrent = true)
{
    XcodeInstallation installation;
    // With folder "15" the path is "/Applications/15/Xcode.app". With the default empty folder it
    // is "/Applications/Xcode.app".
    installation.appPath = QStringLiteral("/Applications")
            + (folder.isEmpty() ? QString() : QStringLiteral("/") + folder)
            + QStringLiteral("/Xcode.app");
    installation.developerDirectory = installation.appPath + QStringLiteral("/Contents/Developer");
    installation.version = version;
    // The build version stays fixed whatever version string is passed.
    installation.buildVersion = QStringLiteral("16F6");
    installation.isCurrent = isCurrent;
    return installation;
}

inline ProjectContainer project(const QString &name = QStringLiteral("App"))
{
    // The name fills both the folder and the file name: project("C") gives
    // "/Projects/C/C.xcodeproj".
    return {QStringLiteral("/Projects/%1/%1.xcodeproj").arg(name), ProjectContainerKind::project};
}

inline ProjectContainer workspace(const QString &name)
{
    return {QStringLiteral("/Projects/%1/%1.xcworkspace").arg(name),
            ProjectContainerKind::workspace};
}

inline RunDestination destination(const QString &platform,
                                  const QString &name,
                                  const QString &identifier)
{
    RunDestination destination;
    destination.platform = platform;
    destination.name = name;
    destination.identifier = identifier;
    destination.isEligible = true;
    // Every destination built here is eligible and carries its identifier, name and platform a
    // second time in its properties.
    destination.properties = {{QStringLiteral("id"), identifier},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("platform"), platform}};
    return destination;
}

inline RunDestination simulator(const QString &name = QStringLiteral("iPhone 16"),
                                const QString &identifier = QStringLiteral("SIM-16"))
{
    RunDestination result = destination(QStringLiteral("iOS Simulator"), name, identifier);
    // Only simulators get an operating system version. The Mac gets only an architecture, and
    // devices get neither.
    result.operatingSystem = QStringLiteral("18.5");
    result.architecture = QStringLiteral("arm64");
    return result;
}

inline RunDestination mac()
{
    RunDestination result = destination(
            QStringLiteral("macOS"), QStringLiteral("My Mac"), QStringLiteral("MAC-1"));
    result.architecture = QStringLiteral("arm64");
    return result;
}

inline RunDestination device(const QString &name = QStringLiteral("Pad 2"),
                             const QString &identifier = QStringLiteral("DEV-2"))
{
    return destination(QStringLiteral("iOS"), name, identifier);
}

inline QDateTime created()
{
    // A fixed UTC time, so creation and update times compare equal across runs and across samples.
    return QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
}

inline RunnerConfiguration configuration(const QString &name = QStringLiteral("Alpha"),
                                         const RunDestination &on = simulator())
{
    RunnerConfiguration configuration;
    // A fresh random id on every call, so two configurations built with the same name are still
    // distinct entries in the store.
    configuration.id = QUuid::createUuid();
    configuration.name = name;
    configuration.xcode = xcode();
    configuration.container = project();
    configuration.scheme = QStringLiteral("App");
    configuration.destination = on;
    configuration.buildConfiguration = QStringLiteral("Debug");
    configuration.inheritsSchemeLaunchSettings = true;
    configuration.createdAt = created();
    configuration.updatedAt = created();
    return configuration;
}

} // namespace EditorSamples
