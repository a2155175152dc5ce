#pragma once

#include <QString>

#include <optional>

// What an open panel asks and allows: its texts, what can be chosen and where it opens. Our
// services say what they want chosen; the application shows the panel.
struct OpenPanelOptions
{
    QString title;
    QString message;
    // The confirm button.
    QString prompt;
    bool canChooseFiles = true;
    bool canChooseFolders = true;
    bool allowsMultipleSelection = false;
    // False: an ".xcodeproj" or ".app" bundle is chosen as one item.
    bool treatsFilePackagesAsFolders = false;
    bool resolvesAliases = true;
    // True: applications only; false: any content.
    bool applicationsOnly = false;
    // Absent: the panel's own default.
    std::optional<QString> startingFolder;

    bool operator==(const OpenPanelOptions &) const = default;
};
