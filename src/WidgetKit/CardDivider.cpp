/*
 * Draws a line one pixel thick across the divider's width, leaving the inset empty on the leading
 * side. lineRect mirrors that inset for right-to-left layouts.
 */
#include "CardDivider.h"

#include "Look/Palette.h"

#include <QPainter>

#include <algorithm>

CardDivider::CardDivider(qreal leadingInset, QWidget *parent)
    : QWidget(parent)
    , m_leadingInset(leadingInset)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(thickness));
}

void CardDivider::setLeadingInset(qreal inset)
{
    if (inset == m_leadingInset)
        return;
    m_leadingInset = inset;
    update();
}

QRectF CardDivider::lineRect() const
{
    // Example: with width 300 and inset 52, a left-to-right line spans 52 to 300 and a
    // right-to-left line spans 0 to 248. An inset wider than the widget leaves a zero-width line.
    const qreal left = isRightToLeft() ? 0 : std::min(m_leadingInset, qreal(width()));
    const qreal right = isRightToLeft() ? std::max(qreal(0), width() - m_leadingInset) : width();
    return QRectF(left, 0, right - left, thickness);
}

QColor CardDivider::lineColor() const
{
    return Palette::withOpacity(Palette::separatorColor(palette()), opacity);
}

QSize CardDivider::sizeHint() const
{
    // The width hint is just the inset; the expanding policy is what widens the divider to the
    // card.
    return {int(m_leadingInset), int(thickness)};
}

void CardDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(lineRect(), lineColor());
}
