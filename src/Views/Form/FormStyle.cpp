/*
 * Defines the form's two named light/dark backgrounds as function-local statics, built on first
 * call and shared after that. Also provides a caption font, a monospaced font, colours read from
 * the given palette, and fixed RGB system tints.
 */
#include "FormStyle.h"

#include "SettingsUI/SettingsStyle.h"
#include "Views/Form/DynamicColor.h"

#include <QFontDatabase>
#include <QPalette>

namespace FormStyle {

const DynamicColor &configurationEditorBackground()
{
    // The first colour is for the light appearance, the second for the dark.
    static const DynamicColor color(QStringLiteral("configurationEditorBackground"),
                                    QColor(246, 246, 246),
                                    QColor(30, 30, 30));
    return color;
}

const DynamicColor &configurationCardBackground()
{
    static const DynamicColor color(
            QStringLiteral("configurationCardBackground"), QColor(Qt::white), QColor(44, 44, 46));
    return color;
}

QFont captionFont(QFont::Weight weight)
{
    return SettingsStyle::systemFont(10, weight);
}

QFont monospacedFont(qreal pixelSize, QFont::Weight weight)
{
    // Starts from the system fixed-width font; the pixel size is rounded, so 10.5 gives 11.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    return font;
}

QColor accentColor(const QPalette &palette)
{
    return palette.color(QPalette::Highlight);
}

QColor tertiaryColor(const QPalette &palette)
{
    // The weaker label colours are the primary colour at 30% opacity, and at 10% for the
    // quaternary fill.
    return SettingsStyle::withOpacity(SettingsStyle::primaryColor(palette), 0.3);
}

QColor quaternaryColor(const QPalette &palette)
{
    return SettingsStyle::withOpacity(SettingsStyle::primaryColor(palette), 0.1);
}

QColor textBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

QColor systemRed()
{
    return QColor(255, 59, 48);
}

QColor systemGreen()
{
    return QColor(52, 199, 89);
}

QColor systemYellow()
{
    return QColor(255, 204, 0);
}

} // namespace FormStyle
