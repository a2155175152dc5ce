#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Written in JSON as its wire text; any other text, "Project" included, is not a kind.
enum class ProjectContainerKind {
    project, // an ".xcodeproj" bundle
    workspace, // an ".xcworkspace" bundle
};

QString toWireText(ProjectContainerKind kind);
std::optional<ProjectContainerKind> parseProjectContainerKind(QStringView text);
