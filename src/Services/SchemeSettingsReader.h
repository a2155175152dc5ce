#pragma once

#include "Models/LaunchSettings.h"
#include "Models/ProjectContainerKind.h"

#include <QString>
#include <QUrl>

#include <optional>

// Reads the enabled launch arguments and environment variables of a scheme's launch action from
// its ".xcscheme" file near the container. Never fails: no file, an unreadable one or malformed
// XML all give LaunchSettings::empty(), which callers tell from a file that held nothing only by
// its missing sourceURL. Reads files only, on the caller's thread, and caches nothing.
class SchemeSettingsReader
{
public:
    LaunchSettings launchSettings(const QString &containerPath,
                                  ProjectContainerKind containerKind,
                                  const QString &scheme) const;

    // "<scheme>.xcscheme" in the container's folder tree, at most 7 levels down, never inside
    // hidden folders, ".git", ".build", "DerivedData" or "Pods", nor through symbolic links.
    // Shared schemes come before a user's own, those inside the container before a sibling
    // project's, then the shorter path. The kind does not change the search.
    std::optional<QUrl> schemeFileURL(const QString &containerPath,
                                      ProjectContainerKind containerKind,
                                      const QString &scheme) const;
};
