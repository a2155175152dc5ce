#pragma once

#include "ExecutionTestSupport.h"
#include "support/StandinRoot.h"

#include <QJsonArray>
#include <QJsonDocument>

// The stand-in root's sample project as a saved configuration, and the side-file sections that
// tell the stand-in what its build and its app do.
namespace StandinFixture {

inline const QString simulatorUdid = QStringLiteral("8F2E4D6C-1A3B-4C5D-8E7F-9A0B1C2D3E4F");
inline const QString deviceIdentifier = QStringLiteral("00008120-001A2D3E0C3BC01E");
inline const QString macIdentifier = QStringLiteral("00006001-001C30D02E38801E");
inline const QString bundleIdentifier = QStringLiteral("com.example.SampleApp");

inline RunnerConfiguration configuration(const StandinRoot &root, const RunDestination &destination)
{
    RunnerConfiguration configuration = sampleConfiguration(destination, root.sampleProjectPath());
    configuration.name = QStringLiteral("SampleApp");
    configuration.scheme = QStringLiteral("SampleApp");
    configuration.xcode.appPath = root.xcodeAppPath();
    configuration.xcode.developerDirectory = root.developerDirectory();
    return configuration;
}

inline RunDestination simulator()
{
    return simulatorDestination(simulatorUdid);
}

inline RunDestination device()
{
    return deviceDestination(deviceIdentifier);
}

inline RunDestination mac()
{
    RunDestination destination = macDestination();
    destination.identifier = macIdentifier;
    return destination;
}

// Replaces one section ("build", "app") of the sample project's side file.
inline bool setSection(const StandinRoot &root, const QString &section, const QJsonObject &value)
{
    return root.setSampleSection(section, value);
}

inline QJsonObject appSection(const StandinRoot &root)
{
    QFile file(root.sampleProjectPath() + QStringLiteral("/xcode-standin.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("app")).toObject();
}

} // namespace StandinFixture
