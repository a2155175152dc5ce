/*
 * Writes project containers to disk and rewrites the destination state of a StandinRoot, so that
 * tests get predictable discovery results. makeContainer lays out a container folder holding
 * minimal shared scheme files and a JSON side file that lists build configurations. The other
 * helpers read or rewrite root.state(), the JSON object whose "simulators", "devices" and "mac"
 * entries they use.
 */
#pragma once

#include "support/StandinRoot.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Projects and destination sets for the stand-in toolchain, made on disk.
namespace StandinProjects {

// "<folder>/<name>.xcodeproj" (or ".xcworkspace") with shared schemes and, for a project, its
// build configurations in the stand-in's side file. Returns the container's path.
inline QString makeContainer(const QString &folder,
                             const QString &fileName,
                             const QStringList &schemes,
                             const QStringList &configurations
                             = {QStringLiteral("Debug"), QStringLiteral("Release")})
{
    const QString container = QDir(folder).filePath(fileName);
    const QString schemeFolder = container + QStringLiteral("/xcshareddata/xcschemes");
    // Creates the container and its scheme folder in one call; a failure here shows up as the
    // first open failing.
    QDir().mkpath(schemeFolder);
    for (const QString &scheme : schemes) {
        QFile file(schemeFolder + QLatin1Char('/') + scheme + QStringLiteral(".xcscheme"));
        // A file that cannot be opened ends the call with an empty path, leaving the files already
        // written on disk; callers test the result with isEmpty().
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scheme "
                   "version=\"1.7\">\n</Scheme>\n");
    }
    QFile side(container + QStringLiteral("/xcode-standin.json"));
    if (!side.open(QIODevice::WriteOnly))
        return {};
    side.write(QJsonDocument(QJsonObject{{QStringLiteral("configurations"),
                                          QJsonArray::fromStringList(configurations)}})
                       .toJson());
    return container;
}

// The Mac and the given simulators (by name) are the only destinations left; no devices.
inline bool keepDestinations(const StandinRoot &root, const QStringList &simulatorNames = {})
{
    QJsonObject state = root.state();
    // Example: with simulatorNames {"A"}, only simulators named "A" are kept; the default empty
    // list drops every simulator.
    QJsonArray kept;
    const QJsonArray simulators = state.value(QLatin1String("simulators")).toArray();
    for (const QJsonValue &simulator : simulators) {
        if (simulatorNames.contains(simulator.toObject().value(QLatin1String("name")).toString()))
            kept.append(simulator);
    }
    state.insert(QStringLiteral("simulators"), kept);
    state.insert(QStringLiteral("devices"), QJsonArray());
    return root.writeState(state);
}

// Returns an empty string when no simulator has the name; among duplicates, the first in the list
// wins.
inline QString simulatorUdid(const StandinRoot &root, const QString &name)
{
    const QJsonArray simulators = root.state().value(QLatin1String("simulators")).toArray();
    for (const QJsonValue &simulator : simulators) {
        if (simulator.toObject().value(QLatin1String("name")).toString() == name)
            return simulator.toObject().value(QLatin1String("udid")).toString();
    }
    return {};
}

// Empty when the state has no "mac" object or that object has no identifier.
inline QString macIdentifier(const StandinRoot &root)
{
    return root.state()
            .value(QLatin1String("mac"))
            .toObject()
            .value(QLatin1String("identifier"))
            .toString();
}

} // namespace StandinProjects
