#pragma once

#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The answer of "ping": which application answered, and which copy of it.
struct QuillstemCommandAppInfo
{
    QString name;
    QString version;
    QString build;
    qint32 processIdentifier = 0;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> appPath;

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandAppInfo> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandAppInfo &) const = default;
};
