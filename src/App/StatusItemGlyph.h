#pragma once

#include "Platform/DesktopColorScheme.h"

#include <QColor>
#include <QIcon>

// The status item's symbol as the tray shows it. A tray draws no template images and tells
// nobody what colour its panel is, and the desktop's style says what windows look like, not the
// panel: a light style often sits under a dark top bar. So the shape is always drawn inside an
// outline of the opposite colour, which reads on any panel; the style only picks which of the
// two is the fill: light on a dark style, dark on a light one or where the style is not known.
namespace StatusItemGlyph {

// The fill of the shape for the desktop's style.
[[nodiscard]] QColor fill(DesktopColorScheme::Scheme style);
// The outline around it, the fill's opposite.
[[nodiscard]] QColor outline(DesktopColorScheme::Scheme style);

// `symbol` drawn for the desktop's style, at any size; a null symbol gives a null icon.
[[nodiscard]] QIcon icon(const QIcon &symbol, DesktopColorScheme::Scheme style);

} // namespace StatusItemGlyph
