#pragma once

#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

// One installed Xcode application with the version it reports. Every Xcode-bound command runs
// this installation's tools with its developer directory as "DEVELOPER_DIR".
struct XcodeInstallation
{
    QString appPath;
    QString developerDirectory;
    QString version;
    QString buildVersion;
    // Its developer directory is the one selected on the system for the command-line tools.
    bool isCurrent = false;

    // Identity in lists and pickers; equality compares every field.
    QString id() const { return developerDirectory; }
    // "Xcode-beta 16.4": the bundle's file name without extension, plus the version when known.
    QString displayName() const;
    // Where the device viewer may live, in the order to try: the bundle's own DeviceHub, then
    // the developer directory's Simulator. Whether either exists is for the caller to find out.
    QList<QUrl> destinationViewerCandidates() const;

    QJsonObject toJson() const;
    static JsonResult<XcodeInstallation> fromJson(const QJsonObject &object);

    bool operator==(const XcodeInstallation &) const = default;
};

size_t qHash(const XcodeInstallation &installation, size_t seed = 0) noexcept;
