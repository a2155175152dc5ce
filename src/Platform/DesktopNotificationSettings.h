#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where the user's desktop keeps its notification settings. Only desktops we know name a program
// for them; anywhere else there is nothing to open, and the settings window does not offer to.
namespace DesktopNotificationSettings {

// Finds a program on the search path; empty when it is not installed.
using ExecutableLookup = std::function<QString(const QString &name)>;

// The program and its arguments for the desktop named by `currentDesktop` (the value of
// XDG_CURRENT_DESKTOP: names separated by colons, the first known one counts), when that
// desktop's program is installed.
[[nodiscard]] std::optional<QStringList> command(const QString &currentDesktop,
                                                 const ExecutableLookup &findExecutable);
// The same for this session.
[[nodiscard]] std::optional<QStringList> command();
// Starts the program on its own; false when there is none or it did not start.
bool open();

} // namespace DesktopNotificationSettings
