#pragma once

#include <QString>

class QWidget;

// A pane's section: its label over its card and, when given, a caption under the card, aligned
// to the leading edge, 8 apart.
namespace SettingsSection {

[[nodiscard]] QWidget *make(const QString &title,
                            QWidget *card,
                            const QString &objectName,
                            const QString &caption = QString());

} // namespace SettingsSection
