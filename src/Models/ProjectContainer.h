#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/ProjectContainerKind.h"

#include <QJsonObject>
#include <QString>

// One Xcode project or workspace on disk. Discovery hands out standardized paths, so the path
// alone identifies a container.
struct ProjectContainer
{
    QString path;
    ProjectContainerKind kind = ProjectContainerKind::project;

    QString id() const { return path; }

    QJsonObject toJson() const;
    static JsonResult<ProjectContainer> fromJson(const QJsonObject &object);

    bool operator==(const ProjectContainer &) const = default;
};

size_t qHash(const ProjectContainer &container, size_t seed = 0) noexcept;
