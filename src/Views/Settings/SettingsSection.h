#pragma once

#include <QString>

class QWidget;

// A pane's section: its caption over its card, aligned to the leading edge, 8 apart.
namespace SettingsSection {

[[nodiscard]] QWidget *make(const QString &title, QWidget *card, const QString &objectName);

} // namespace SettingsSection
