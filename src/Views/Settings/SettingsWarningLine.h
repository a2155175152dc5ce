#pragma once

#include <QString>

#include <functional>

class QWidget;

// The content of a warning sub-row: an orange warning symbol, a short caption and a small button
// that leads to the desktop setting that fixes it.
namespace SettingsWarningLine {

[[nodiscard]] QWidget *make(const QString &caption,
                            const QString &buttonTitle,
                            const QString &buttonToolTip,
                            const QString &buttonObjectName,
                            std::function<void()> action);

} // namespace SettingsWarningLine
