#pragma once

#include <QColor>
#include <QFont>

class DynamicColor;
class QPalette;

// What the configuration window and the progress panels draw with beyond the settings kit's
// type scale: their two named backgrounds, the monospaced and caption faces, the accent and the
// system tints, and the weaker label colours.
namespace FormStyle {

// "configurationEditorBackground": 246 grey in the light appearance, 30 in the dark.
const DynamicColor &configurationEditorBackground();
// "configurationCardBackground": white in the light appearance, (44, 44, 46) in the dark.
const DynamicColor &configurationCardBackground();

// The caption text style (10).
QFont captionFont(QFont::Weight weight = QFont::Normal);
QFont monospacedFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

QColor accentColor(const QPalette &palette);
// Text that matters least: captions, placeholders.
QColor tertiaryColor(const QPalette &palette);
// The faint fill of quiet shapes.
QColor quaternaryColor(const QPalette &palette);
// The text background of editable fields.
QColor textBackgroundColor(const QPalette &palette);

QColor systemRed();
QColor systemGreen();
QColor systemYellow();

} // namespace FormStyle
