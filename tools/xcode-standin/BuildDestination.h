#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <expected>

struct XcodebuildArguments;

// The destination of a build or settings query, from its "-destination id=..." and the root's
// world: a simulator, a connected device or this Mac.
struct BuildDestination
{
    QString identifier;
    QString platformName; // "iphonesimulator", "iphoneos", "macosx"
    QString platformDisplayName; // "iOS Simulator", "iOS", "macOS"

    bool isMac() const { return platformName == QLatin1String("macosx"); }
    // "Debug-iphonesimulator"; this Mac's products lie in "Debug" alone.
    QString productsFolderName(const QString &configuration) const
    {
        return isMac() ? configuration : configuration + QLatin1Char('-') + platformName;
    }

    // Fails with xcodebuild's own sentence for a destination it cannot find.
    static std::expected<BuildDestination, QString> find(const XcodebuildArguments &arguments,
                                                         const QJsonObject &state);
};
