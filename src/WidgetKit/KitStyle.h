#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>

class QWidget;

// The typography every window is set in, and the shadow the kit's raised shapes cast. Sizes are
// pixels, which is what a point is on the desktop this look comes from; text styles are named
// after their role. Colours are the palette's (Look/Palette.h).
namespace KitStyle {

[[nodiscard]] QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// Text styles at their default sizes.
[[nodiscard]] QFont bodyFont(); // 13
[[nodiscard]] QFont calloutFont(); // 12
[[nodiscard]] QFont subheadlineFont(); // 11
[[nodiscard]] QFont captionFont(QFont::Weight weight = QFont::Normal); // 10
[[nodiscard]] QFont caption2Font(); // 10
[[nodiscard]] QFont monospacedFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// The colour `widget` is drawn on: its palette's colour for its background role. A widget that
// paints a surface of its own (a card, a wash) gives that colour to what it holds this way, so
// that a tint on it can be made legible (Palette::legible).
[[nodiscard]] QColor surface(const QWidget *widget);

// Gives `widget` a drop shadow that, like the look it copies, takes no room in the layout.
// `radius` is the blur radius of that look; Qt's blur spans about twice as far for the same
// softness.
void setShadow(QWidget *widget, const QColor &color, qreal radius, QPointF offset);

} // namespace KitStyle
