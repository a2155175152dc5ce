/*
 * A QGraphicsEffect that draws a widget with a shadow from an OnboardingShadow and reuses the
 * shadowed picture across paints. attach creates the effect and installs it on the widget. The
 * event filter marks the picture stale on events that can change how the widget looks, and
 * invalidate does the same on request and asks for a repaint. draw rebuilds the picture only when
 * it is stale, missing, at another pixel ratio or of another size, and otherwise redraws the
 * cached one.
 */
#include "OnboardingShadowEffect.h"

#include <QEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QWidget>

OnboardingShadowEffect::OnboardingShadowEffect(const QColor &color,
                                               qreal radius,
                                               QPointF offset,
                                               QWidget *widget)
    : QGraphicsEffect(widget)
    , m_shadow(color, radius, offset)
{
    // The filter on the widget itself lets its resizes and palette, font or style changes mark the
    // cached picture stale.
    widget->installEventFilter(this);
}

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
    return m_shadow.reach(rect);
}

void OnboardingShadowEffect::invalidate()
{
    m_stale = true;
    update();
}

bool OnboardingShadowEffect::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LocaleChange:
    case QEvent::WindowIconChange:
    case QEvent::ContentsRectChange:
        m_stale = true;
        break;
    default:
        break;
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

void OnboardingShadowEffect::draw(QPainter *painter)
{
    // Drawn in device pixels, as the plain effect does, so that nothing is scaled.
    const QRect area = boundingRectFor(sourceBoundingRect(Qt::DeviceCoordinates)).toAlignedRect();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // A move alone keeps the picture; only a change of staleness, ratio or area size redraws the
    // source and shadow.
    if (m_stale || m_picture.isNull() || m_picture.devicePixelRatio() != ratio
        || area.size() != m_area) {
        QPoint offset;
        const QPixmap source
                = sourcePixmap(Qt::DeviceCoordinates, &offset, PadToEffectiveBoundingRect);
        if (source.isNull())
            return;
        m_picture = m_shadow.shadowed(source.toImage());
        // Stores where the padded source sits relative to the area's corner, so the cached picture
        // still lands correctly when the area moves.
        m_correction = offset - area.topLeft();
        m_area = area.size();
        m_stale = false;
    }
    const QTransform restore = painter->worldTransform();
    // The area and correction are in device coordinates, so the world transform is cleared for the
    // draw and then restored.
    painter->setWorldTransform(QTransform());
    painter->drawImage(area.topLeft() + m_correction, m_picture);
    painter->setWorldTransform(restore);
}
