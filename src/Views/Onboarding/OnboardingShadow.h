#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

// A drop shadow as QGraphicsDropShadowEffect draws it, made once for each new look of what casts
// it and kept: the plain effect blurs on every repaint, and the walkthrough's animations repaint
// what lies under and beside their shadows every frame.
class OnboardingShadow
{
public:
    // The shadow as KitStyle::setShadow describes it: `radius` of blur, `offset` down and to the
    // side.
    OnboardingShadow(const QColor &color, qreal radius, QPointF offset);

    // What a picture of `rect` covers with its shadow: the picture, and its shadow moved by the
    // offset and widened by the blur.
    QRectF reach(const QRectF &rect) const;

    // `source` with its shadow under it, as the plain effect draws it, the same size as
    // `source`: what casts the shadow is drawn in it with room around it as `reach` says. Made
    // anew only when `source` differs from the last one given.
    const QImage &shadowed(const QImage &source);

    // How many times the shadow was made: once per look of what casts it.
    int blurCount() const { return m_blurCount; }

private:
    QColor m_color;
    qreal m_blurRadius;
    QPointF m_offset;
    QImage m_source;
    QImage m_shadowed;
    int m_blurCount = 0;
};
