#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/RunDestination.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One runnable destination of a scheme. "id" is the joined identity "<platform>|<identifier>";
// "identifier" is the plain one.
struct QuillstemCommandDestination
{
    QString id;
    QString identifier;
    QString name;
    QString platform;
    std::optional<QString> operatingSystem;
    std::optional<QString> architecture;

    static QuillstemCommandDestination from(const RunDestination &destination);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandDestination> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandDestination &) const = default;
};
