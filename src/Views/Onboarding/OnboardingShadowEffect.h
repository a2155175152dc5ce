#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPointF>

// A drop shadow under a widget that seldom changes while it moves or while things around it
// repaint: the same picture as QGraphicsDropShadowEffect, but the blur is made once for each
// new look of the widget and kept. The plain effect blurs on every repaint, and an animation
// beside the widget repaints it every frame.
class OnboardingShadowEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    // The shadow as KitStyle::setShadow describes it: `radius` of blur, `offset` down and
    // to the side.
    OnboardingShadowEffect(const QColor &color, qreal radius, QPointF offset, QObject *parent);

    // Places the effect on the widget, replacing any other.
    static OnboardingShadowEffect *attach(QWidget *widget,
                                          const QColor &color,
                                          qreal radius,
                                          QPointF offset);

    QRectF boundingRectFor(const QRectF &rect) const override;
    // How many times the shadow was made: once per look of the widget.
    int blurCount() const { return m_blurCount; }

protected:
    void draw(QPainter *painter) override;

private:
    // The widget's pixels with their shadow, as the plain effect would draw them.
    QImage shadowed(const QPixmap &source) const;

    QColor m_color;
    qreal m_blurRadius;
    QPointF m_offset;
    QImage m_source;
    QImage m_shadowed;
    int m_blurCount = 0;
};
