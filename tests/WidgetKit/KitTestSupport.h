#pragma once

#include "WidgetKit/SymbolResolver.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

// Helpers the kit's tests share: a resolver that draws a recognisable glyph for any symbol name
// (the offscreen platform has no icon theme), and laying a widget out at a width.
namespace SettingsTest {

// A filled circle with a notch: opaque enough to see in pictures and to find in pixels.
inline QIcon glyphIcon(const QString &)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(6, 6, 52, 52));
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawRect(QRectF(28, 14, 8, 22));
    painter.drawEllipse(QRectF(28, 42, 8, 8));
    painter.end();
    return QIcon(pixmap);
}

inline void useGlyphResolver()
{
    SymbolResolver::setResolver(glyphIcon);
}

// Shows `widget` as a window of the given width and the height its layout wants there, and
// lets the layouts settle.
inline void showAtWidth(QWidget *widget, int width)
{
    widget->show();
    if (widget->layout())
        widget->layout()->activate();
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                                   : widget->sizeHint().height();
    widget->resize(width, height);
    if (widget->layout())
        widget->layout()->activate();
    QApplication::processEvents();
}

// The rectangle of `child` in `ancestor`'s coordinates.
inline QRect geometryIn(const QWidget *child, const QWidget *ancestor)
{
    return QRect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
}

inline QImage render(QWidget *widget, qreal ratio = 1)
{
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(widget->palette().color(QPalette::Window));
    widget->render(&image);
    return image;
}

} // namespace SettingsTest
