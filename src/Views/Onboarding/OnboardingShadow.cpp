/*
 * Makes and caches one drop-shadowed copy of an image. The constructor doubles the given radius
 * into the blur radius it hands QGraphicsDropShadowEffect, reach grows a rect by the offset and
 * that blur, and shadowed renders again only when the source image or its pixel ratio changes.
 */
#include "OnboardingShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPixmap>

OnboardingShadow::OnboardingShadow(const QColor &color, qreal radius, QPointF offset)
    : m_color(color)
    , m_blurRadius(radius * 2)
    , m_offset(offset)
{ }

QRectF OnboardingShadow::reach(const QRectF &rect) const
{
    const qreal blur = m_blurRadius;
    // Example: rect (0,0,100×50), offset (0,4), blur 20: the moved rect widened by 20 on every
    // side spans x −20…120 and y −16…74, and its union with rect is (−20,−16,140×90).
    return rect.united(rect.translated(m_offset).adjusted(-blur, -blur, blur, blur));
}

const QImage &OnboardingShadow::shadowed(const QImage &source)
{
    // Hits the cache only when the image and its device pixel ratio both match the last source;
    // blurCount counts misses.
    if (!m_shadowed.isNull() && source == m_source
        && source.devicePixelRatio() == m_source.devicePixelRatio())
        return m_shadowed;
    // The plain effect itself does the work, on a scene of its own that holds only the source,
    // so the picture is its own.
    const QPixmap pixmap = QPixmap::fromImage(source);
    QGraphicsScene scene;
    auto *item = scene.addPixmap(pixmap);
    auto *shadow = new QGraphicsDropShadowEffect;
    shadow->setColor(m_color);
    shadow->setBlurRadius(m_blurRadius);
    shadow->setOffset(m_offset);
    item->setGraphicsEffect(shadow);
    // The result has the source's size and pixel ratio and starts transparent. Rendering the area
    // in device-independent size keeps the scene aligned pixel for pixel with the source.
    QImage image(source.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(source.devicePixelRatio());
    image.fill(Qt::transparent);
    const QRectF area(QPointF(0, 0), pixmap.deviceIndependentSize());
    QPainter painter(&image);
    scene.render(&painter, area, area);
    painter.end();
    m_shadowed = std::move(image);
    m_source = source;
    ++m_blurCount;
    return m_shadowed;
}
