#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What a successful build hands to the run: where the built application is and how it
// identifies itself. Never written to a file.
struct BuiltProduct
{
    // The ".app" folder.
    QUrl appURL;
    // The executable inside it, when the build settings name one.
    std::optional<QUrl> executableURL;
    QString bundleIdentifier;
    QString targetName;
    // The build settings' platform name, for example "iphoneos" or "macosx".
    QString platformName;
    // The derived-data folder of the build: one per configuration.
    QUrl derivedDataURL;

    bool operator==(const BuiltProduct &) const = default;
};
