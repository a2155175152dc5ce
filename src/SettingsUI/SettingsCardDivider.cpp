/*
 * A fixed-height horizontal rule that leaves an empty stretch at its leading edge, mirrored in
 * right-to-left layouts.
 */
#include "SettingsCardDivider.h"

#include "SettingsStyle.h"

#include <QPainter>

#include <algorithm>

SettingsCardDivider::SettingsCardDivider(qreal leadingInset, QWidget *parent)
    : QWidget(parent)
    , m_leadingInset(leadingInset)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(thickness));
}

void SettingsCardDivider::setLeadingInset(qreal inset)
{
    if (inset == m_leadingInset)
        return;
    m_leadingInset = inset;
    update();
}

QRectF SettingsCardDivider::lineRect() const
{
    // Example: width 300, inset 40 spans x 40–300 left to right, or 0–260 right to left. An inset
    // wider than the widget shrinks the line to zero width.
    const qreal left = isRightToLeft() ? 0 : std::min(m_leadingInset, qreal(width()));
    const qreal right = isRightToLeft() ? std::max(qreal(0), width() - m_leadingInset) : width();
    return QRectF(left, 0, right - left, thickness);
}

QColor SettingsCardDivider::lineColor() const
{
    return SettingsStyle::withOpacity(SettingsStyle::separatorColor(palette()), opacity);
}

QSize SettingsCardDivider::sizeHint() const
{
    // The hint asks only for the inset's width; the Expanding policy stretches the line across the
    // row.
    return {int(m_leadingInset), int(thickness)};
}

void SettingsCardDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(lineRect(), lineColor());
}
