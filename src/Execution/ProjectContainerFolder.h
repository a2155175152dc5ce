#pragma once

#include "Models/ProjectContainer.h"

#include <QUrl>

// The folder that holds a project container, where every tool command about it starts:
// "/Users/me/App/App.xcworkspace" -> "/Users/me/App".
QUrl projectContainerFolderURL(const ProjectContainer &container);
