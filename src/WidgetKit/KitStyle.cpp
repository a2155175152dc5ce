/*
 * Builds the kit's fonts from the application's font, changing only pixel size and weight, so the
 * family follows the desktop. The monospaced font starts from the system's fixed font instead.
 * setShadow reuses a drop shadow the widget already has, so repeated calls only retune it; any
 * other graphics effect on the widget is replaced.
 */
#include "KitStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace KitStyle {

QFont systemFont(int pixelSize, QFont::Weight weight)
{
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

QFont captionFont(QFont::Weight weight)
{
    return systemFont(10, weight);
}

QFont caption2Font()
{
    return systemFont(10);
}

QFont monospacedFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Pixel sizes are whole numbers: 12.5 rounds to 13.
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    return font;
}

QColor surface(const QWidget *widget)
{
    return widget->palette().color(widget->backgroundRole());
}

void setShadow(QWidget *widget, const QColor &color, qreal radius, QPointF offset)
{
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(widget->graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(widget);
        widget->setGraphicsEffect(shadow);
    }
    shadow->setColor(color);
    // Doubled for Qt's wider blur, so a radius of 6 sets a blur radius of 12.
    shadow->setBlurRadius(radius * 2);
    shadow->setOffset(offset);
}

} // namespace KitStyle
