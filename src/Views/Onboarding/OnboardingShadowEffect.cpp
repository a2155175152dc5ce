#include "OnboardingShadowEffect.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QWidget>

#include <cmath>

OnboardingShadowEffect::OnboardingShadowEffect(const QColor &color,
                                               qreal radius,
                                               QPointF offset,
                                               QObject *parent)
    : QGraphicsEffect(parent)
    , m_color(color)
    , m_blurRadius(radius * 2)
    , m_offset(offset)
{ }

OnboardingShadowEffect *OnboardingShadowEffect::attach(QWidget *widget,
                                                       const QColor &color,
                                                       qreal radius,
                                                       QPointF offset)
{
    auto *effect = new OnboardingShadowEffect(color, radius, offset, widget);
    widget->setGraphicsEffect(effect);
    return effect;
}

QRectF OnboardingShadowEffect::boundingRectFor(const QRectF &rect) const
{
    // As the plain effect: the widget, and its shadow moved by the offset and widened by the
    // blur.
    const qreal reach = m_blurRadius;
    return rect.united(rect.translated(m_offset).adjusted(-reach, -reach, reach, reach));
}

void OnboardingShadowEffect::draw(QPainter *painter)
{
    // Drawn in device pixels, as the plain effect does, so that nothing is scaled.
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    QImage pixels = source.toImage();
    if (pixels != m_source || pixels.devicePixelRatio() != m_source.devicePixelRatio()) {
        m_shadowed = shadowed(source);
        m_source = std::move(pixels);
        ++m_blurCount;
    }
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, m_shadowed);
    painter->setWorldTransform(restore);
}

QImage OnboardingShadowEffect::shadowed(const QPixmap &source) const
{
    // The plain effect itself does the work, on a scene of its own that holds only the source,
    // so the picture is its own.
    QGraphicsScene scene;
    auto *item = scene.addPixmap(source);
    auto *shadow = new QGraphicsDropShadowEffect;
    shadow->setColor(m_color);
    shadow->setBlurRadius(m_blurRadius);
    shadow->setOffset(m_offset);
    item->setGraphicsEffect(shadow);
    const qreal ratio = source.devicePixelRatio();
    QImage image(source.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const QRectF area(QPointF(0, 0), source.deviceIndependentSize());
    QPainter painter(&image);
    scene.render(&painter, area, area);
    return image;
}
