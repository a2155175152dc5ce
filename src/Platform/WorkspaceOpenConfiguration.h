#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// How the workspace opens an application.
struct WorkspaceOpenConfiguration
{
    QStringList arguments;
    // Exactly the application's environment; absent: the workspace's own.
    std::optional<QMap<QString, QString>> environment;
    bool activates = true;
    // False: a running instance of the same application is brought forward instead.
    bool createsNewApplicationInstance = false;

    bool operator==(const WorkspaceOpenConfiguration &) const = default;
};
