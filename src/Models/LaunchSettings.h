#pragma once

#include <QMap>
#include <QStringList>
#include <QUrl>

#include <optional>

// The launch arguments and environment of a scheme's launch action. Never written to a file.
struct LaunchSettings
{
    QStringList arguments;
    // As read from the scheme; names a child could not be given are refused where the
    // environment is passed on, not here.
    QMap<QString, QString> environment;
    // The scheme file they came from; absent for the empty value.
    std::optional<QUrl> sourceURL;

    // No arguments, no environment, no source: what a run starts from when it does not
    // inherit the scheme's settings, or when no scheme file could be read.
    static LaunchSettings empty() { return {}; }

    bool operator==(const LaunchSettings &) const = default;
};
