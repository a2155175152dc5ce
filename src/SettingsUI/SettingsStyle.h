#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>

class QPalette;
class QWidget;

// The typography and the system colours the kit draws with. Sizes are pixels, which is what a
// point is on the desktop this look comes from; text styles are named after their role.
namespace SettingsStyle {

[[nodiscard]] QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// Text styles at their default sizes.
[[nodiscard]] QFont bodyFont(); // 13
[[nodiscard]] QFont calloutFont(); // 12
[[nodiscard]] QFont subheadlineFont(); // 11
[[nodiscard]] QFont caption2Font(); // 10

[[nodiscard]] QColor primaryColor(const QPalette &palette);
// Secondary text: the primary colour at half strength.
[[nodiscard]] QColor secondaryColor(const QPalette &palette);
// A standard divider line before any opacity of its own.
[[nodiscard]] QColor separatorColor(const QPalette &palette);
[[nodiscard]] QColor controlBackgroundColor(const QPalette &palette);
[[nodiscard]] QColor windowBackgroundColor(const QPalette &palette);
// The system gray, for a badge given no colours.
[[nodiscard]] QColor systemGray();

[[nodiscard]] QColor withOpacity(QColor color, qreal opacity);

// Gives `widget` a drop shadow that, like the look it copies, takes no room in the layout.
// `radius` is the blur radius of that look; Qt's blur spans about twice as far for the same
// softness.
void setShadow(QWidget *widget, const QColor &color, qreal radius, QPointF offset);

} // namespace SettingsStyle
