/*
 * Builds the kit's fonts and colours and attaches drop shadows. Every text style is systemFont at
 * a fixed pixel size, and the secondary and separator colours are the palette's window text with
 * its alpha scaled by withOpacity.
 */
#include "SettingsStyle.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QPalette>
#include <QWidget>

namespace SettingsStyle {

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    // Starting from the application font keeps its family; only the size and the weight are
    // overridden.
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont bodyFont()
{
    return systemFont(13);
}

QFont calloutFont()
{
    return systemFont(12);
}

QFont subheadlineFont()
{
    return systemFont(11);
}

QFont caption2Font()
{
    return systemFont(10);
}

QColor primaryColor(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondaryColor(const QPalette &palette)
{
    return withOpacity(primaryColor(palette), 0.5);
}

QColor separatorColor(const QPalette &palette)
{
    return withOpacity(primaryColor(palette), 0.1);
}

QColor controlBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

QColor windowBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Window);
}

QColor systemGray()
{
    return QColor(142, 142, 147);
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Multiplies the alpha rather than setting it: an opaque colour at 0.5 ends at 0.5, and one
    // already at 0.5 ends at 0.25.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

void setShadow(QWidget *widget, const QColor &color, qreal radius, QPointF offset)
{
    // A shadow already on the widget is reused, so repeated calls restyle it instead of replacing
    // it.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(widget->graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(widget);
        widget->setGraphicsEffect(shadow);
    }
    shadow->setColor(color);
    // Doubled to reach the same softness: a radius of 6 becomes a Qt blur radius of 12.
    shadow->setBlurRadius(radius * 2);
    shadow->setOffset(offset);
}

} // namespace SettingsStyle
