#pragma once

#include "Platform/DesktopColorScheme.h"

#include <QColor>
#include <QIcon>

// The status item's symbol as the tray shows it. A tray draws no template images and tells
// nobody what colour its panel is, so the symbol's shape is drawn in the colour that stands out
// from the panel the desktop's style gives it: light on a dark style's panel, dark on a light
// one, and where the style is not known, dark inside a light outline, which reads on either.
namespace StatusItemGlyph {

// The fill of the shape on such a panel.
[[nodiscard]] QColor fill(DesktopColorScheme::Scheme panel);
// The outline around it; invalid where there is none.
[[nodiscard]] QColor outline(DesktopColorScheme::Scheme panel);

// `symbol` drawn for such a panel, at any size; a null symbol gives a null icon.
[[nodiscard]] QIcon icon(const QIcon &symbol, DesktopColorScheme::Scheme panel);

} // namespace StatusItemGlyph
