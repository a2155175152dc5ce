/*
 * Draws a widget in grey at reduced opacity. Each pixel's colour is replaced by its grey value,
 * alpha is kept, and the result is painted untransformed at the source's device offset. apply
 * installs or removes the effect only when that changes something.
 */
#include "SettingsDimEffect.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

SettingsDimEffect::SettingsDimEffect(QObject *parent)
    : QGraphicsEffect(parent)
{ }

void SettingsDimEffect::apply(QWidget *widget, bool dimmed)
{
    // A different effect on the widget does not count as dimmed. Dimming replaces it, and Qt
    // deletes the old one; undimming leaves it in place.
    const bool isDimmed = qobject_cast<SettingsDimEffect *>(widget->graphicsEffect()) != nullptr;
    if (dimmed == isDimmed)
        return;
    // Qt deletes the effect being replaced, so removing the effect by passing nullptr also frees
    // it.
    widget->setGraphicsEffect(dimmed ? new SettingsDimEffect(widget) : nullptr);
}

void SettingsDimEffect::draw(QPainter *painter)
{
    QPoint offset;
    // The source is taken in device pixels, with the offset at which to draw it. An empty pixmap
    // draws nothing.
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset);
    if (source.isNull())
        return;
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // qGray weights the channels 11:16:5 over 32. Pure red (255, 0, 0) becomes 87.
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    // Keeping the source's pixel ratio lets the image cover exactly the device pixels it came
    // from.
    image.setDevicePixelRatio(source.devicePixelRatio());
    painter->save();
    // The world transform is cleared because the offset and image are in device coordinates. save
    // and restore keep this from leaking to later painting.
    painter->setWorldTransform(QTransform());
    painter->setOpacity(opacity);
    painter->drawImage(offset, image);
    painter->restore();
}
