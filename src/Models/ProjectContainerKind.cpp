/*
 * Maps each kind to its wire text and reads those exact texts back, with case counting.
 */
#include "ProjectContainerKind.h"

QString toWireText(ProjectContainerKind kind)
{
    switch (kind) {
    case ProjectContainerKind::project:
        return QStringLiteral("project");
    case ProjectContainerKind::workspace:
        return QStringLiteral("workspace");
    }
    // This is reached only for a value outside the two enumerators.
    return {};
}

std::optional<ProjectContainerKind> parseProjectContainerKind(QStringView text)
{
    if (text == QLatin1StringView("project"))
        return ProjectContainerKind::project;
    if (text == QLatin1StringView("workspace"))
        return ProjectContainerKind::workspace;
    return std::nullopt;
}
