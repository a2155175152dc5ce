#pragma once

#include "ViewModels/Settings/CommandLineToolInstallationState.h"
#include "ViewModels/Settings/SettingsStatusLook.h"

#include <QList>
#include <QString>

#include <optional>

// What the Agents pane says about command-line control and the managed launcher for the state
// of its models, kept apart from the widgets so the tables are tested without a window.
namespace SettingsAgentsTexts {

[[nodiscard]] QString controlSubtitle(bool allowsCommandLineControl);

[[nodiscard]] SettingsStatusLook::Pill launcherPill(const CommandLineToolInstallationState &state);
// Working wins over everything; an installed launcher whose requests are being rejected says so.
[[nodiscard]] QString launcherStatusLabel(const CommandLineToolInstallationState &state,
                                          bool isWorking,
                                          bool allowsCommandLineControl);
// The message rows under the launcher row, top to bottom: the conflict or update note of the
// state, then the model's error.
[[nodiscard]] QList<SettingsStatusLook::Message> launcherMessages(
        const CommandLineToolInstallationState &state, const std::optional<QString> &errorMessage);
// The main button; without the bundled command it can never be pressed.
[[nodiscard]] SettingsStatusLook::Button launcherMainButton(
        const CommandLineToolInstallationState &state, bool isWorking);
// Only a launcher of ours can be uninstalled.
[[nodiscard]] bool showsUninstall(const CommandLineToolInstallationState &state);
// Pressing the main button in this state asks before anything happens.
[[nodiscard]] bool mainButtonAsksFirst(const CommandLineToolInstallationState &state);
// The launcher replacement alert's message, naming the launcher's own location.
[[nodiscard]] QString launcherReplacementMessage(const QString &installationPath);

} // namespace SettingsAgentsTexts
