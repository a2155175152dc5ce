#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>

// The parts of xcodebuild's command line Quillstem uses.
struct XcodebuildArguments
{
    QString project;
    QString workspace;
    QString scheme;
    QString configuration;
    QString derivedDataPath;
    QString sdk;
    QString destinationTimeout;
    QStringList destinations;
    QStringList actions; // "build", "clean", ...
    QMap<QString, QString> settings; // NAME=value
    bool list = false;
    bool json = false;
    bool showDestinations = false;
    bool showBuildSettings = false;
    bool version = false;
    bool allowProvisioningUpdates = false;
    bool allowProvisioningDeviceRegistration = false;
    bool hideShellScriptEnvironment = false;
    bool quiet = false;

    // Fails with xcodebuild's own sentence for an option it does not know or one without its value.
    static std::expected<XcodebuildArguments, QString> parse(const QStringList &arguments);
};
