#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

struct RunnerConfiguration;

// The values a saved configuration and the editor are compared on: identities rather than whole
// values, so that an installation whose version text changed still counts as the same choice.
struct ConfigurationEditorSnapshot
{
    QString name;
    QString xcodeID;
    QString containerID;
    QString scheme;
    QString destinationID;
    QString buildConfiguration;
    bool inheritsSchemeLaunchSettings = false;
    QStringList additionalLaunchArguments;
    QMap<QString, QString> environmentOverrides;
    bool allowProvisioningUpdates = false;
    bool uninstallSimulatorAppBeforeRun = false;

    // A stored configuration as it is compared: its fields as stored.
    static ConfigurationEditorSnapshot of(const RunnerConfiguration &configuration);

    bool operator==(const ConfigurationEditorSnapshot &) const = default;
};
