#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/XcodeInstallation.h"

#include <QJsonObject>
#include <QString>

// One Xcode installation as a client sees it.
struct QuillstemCommandXcode
{
    QString name; // the display name
    QString appPath;
    QString developerDirectory;
    QString version; // possibly empty
    QString buildVersion;
    bool isCurrent = false; // the one selected for the command-line tools

    static QuillstemCommandXcode from(const XcodeInstallation &installation);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandXcode> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandXcode &) const = default;
};
