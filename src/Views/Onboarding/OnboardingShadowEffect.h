#pragma once

#include "Views/Onboarding/OnboardingShadow.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QRect>

class QWidget;

// A drop shadow under a widget that stays still while things beside it animate: the same
// picture as QGraphicsDropShadowEffect, but the widget is drawn and its shadow blurred only when
// its look changes (its size, palette, font, style or the like), and otherwise the kept picture
// is put back. The plain effect draws the widget and blurs on every repaint, and an animation
// beside the widget repaints it every frame. For a widget without children whose picture follows
// from its look alone; anything else that changes it calls `invalidate`.
class OnboardingShadowEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    OnboardingShadowEffect(const QColor &color, qreal radius, QPointF offset, QWidget *widget);

    // Places the effect on the widget, replacing any other.
    static OnboardingShadowEffect *attach(QWidget *widget,
                                          const QColor &color,
                                          qreal radius,
                                          QPointF offset);

    QRectF boundingRectFor(const QRectF &rect) const override;
    // How many times the shadow was made: once per look of the widget.
    int blurCount() const { return m_shadow.blurCount(); }
    // The widget's picture changed: it is drawn anew the next time.
    void invalidate();

protected:
    void draw(QPainter *painter) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OnboardingShadow m_shadow;
    bool m_stale = true;
    QImage m_picture;
    // The size of the effect's area on the device the picture was made for.
    QSize m_area;
    // Where the kept picture goes, from where the effect's area lies on the device.
    QPoint m_correction;
};
