#pragma once

#include <QIcon>
#include <QImage>

// Quillstem's own icon: the status item's play symbol in white on a blue-to-violet rounded
// plate. The same drawing ships as "Quillstem.svg" in the bundle's resources for the desktop
// entry; here it is drawn in code, since this Qt has no SVG renderer.
namespace ApplicationIcon {

// The icon at the usual sizes, from 16 to 256 pixels.
[[nodiscard]] QIcon icon();
// One square picture of the given side in pixels.
[[nodiscard]] QImage image(int side);

} // namespace ApplicationIcon
