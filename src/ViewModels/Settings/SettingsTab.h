#pragma once

#include <QList>
#include <QString>

#include <optional>

// The panes of the settings window, in sidebar order. The raw value is what a selection holds.
enum class SettingsTab {
    general,
    behavior,
    agents,
    about,
};

namespace SettingsTabs {

[[nodiscard]] QString rawValue(SettingsTab tab);
// None for any text that names no pane.
[[nodiscard]] std::optional<SettingsTab> fromRawValue(const QString &rawValue);
[[nodiscard]] const QList<SettingsTab> &all();

} // namespace SettingsTabs
