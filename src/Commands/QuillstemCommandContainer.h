#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/ProjectContainer.h"

#include <QJsonObject>
#include <QString>

// One project or workspace found by discovery.
struct QuillstemCommandContainer
{
    QString name; // the path's last component, extension included
    QString path;
    QString kind; // "project" or "workspace" when the application writes it; any text when read

    static QuillstemCommandContainer from(const ProjectContainer &container);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandContainer> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandContainer &) const = default;
};
