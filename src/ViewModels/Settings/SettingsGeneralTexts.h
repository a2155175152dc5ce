#pragma once

#include "Services/LaunchAtLoginService.h"

#include <QString>

// What the General pane says for the state of its models, kept apart from the widgets so the
// mapping is tested without a window.
namespace SettingsGeneralTexts {

// This desktop has no Dock: whatever the setting holds, its row says it changes nothing here.
[[nodiscard]] QString dockSubtitle();
[[nodiscard]] QString loginSubtitle(LaunchAtLoginService::Status status);
// A login item the desktop cannot register cannot be switched.
[[nodiscard]] bool isLoginSwitchEnabled(LaunchAtLoginService::Status status);
[[nodiscard]] bool showsApprovalRow(LaunchAtLoginService::Status status);

} // namespace SettingsGeneralTexts
