#pragma once

#include "Platform/SoftwareUpdater.h"

#include <QString>

#include <functional>

// What the updater says after a check, in its own small window: up to date, a newer build with a
// button to its download page, or why the check failed. Never modal: the menu bar stays usable.
namespace UpdateCheckAlert {

struct Content
{
    QString title;
    QString message;
    std::optional<QUrl> downloadURL; // offered as "Download…" when a newer build exists
};

// The texts for a check's outcome; pure, so tests read them without a window.
Content content(const SoftwareUpdateCheck &check, const QString &runningShortVersion);
void present(const SoftwareUpdateCheck &check, const QString &runningShortVersion);

} // namespace UpdateCheckAlert
