/*
 * Sizes and paints the pill by hand. set() stores the title, tint and description, gives the
 * widget its accessible name, then asks for a new layout and a repaint. sizeHint() adds the
 * paddings, the dot and the measured title. paintEvent() fills and outlines a capsule as large as
 * the widget, then places the dot and the title inside it in colours checked against the wash as
 * it looks blended over the surface.
 */
#include "StatusPill.h"

#include "Look/Palette.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/KitStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

StatusPill::StatusPill(const QString &title,
                       const QColor &tint,
                       const std::optional<QString> &accessibilityDescription,
                       QWidget *parent)
    : QWidget(parent)
{
    setFont(KitStyle::systemFont(11, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    set(title, tint, accessibilityDescription);
}

void StatusPill::set(const QString &title,
                     const QColor &tint,
                     const std::optional<QString> &accessibilityDescription)
{
    m_title = title;
    m_tint = tint;
    m_accessibilityDescription = accessibilityDescription;
    // An empty optional falls back to the title; an empty string given as the description is still
    // used as the name.
    setAccessibleName(accessibilityDescription.value_or(title));
    // The new title can change the width, so the layout is asked for the size again before the
    // repaint.
    updateGeometry();
    update();
}

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal width = leadingPadding + dotSize + spacing + metrics.horizontalAdvance(m_title)
            + trailingPadding;
    // The dot may be taller than the line of a small font, so the taller of the two sets the
    // height: a 6 dot with a 14 line gives 14 + 2·4 = 22.
    const qreal height = std::max(dotSize, metrics.height()) + 2 * verticalPadding;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_tint.isValid() ? m_tint : Palette::secondaryColor(palette());
    const QRectF capsule = rect();
    // Half the height as radius turns both ends into full half circles, whatever the width.
    const qreal radius = capsule.height() / 2;
    painter.fillPath(ContinuousShape::continuousRoundedRect(capsule, radius),
                     Palette::withOpacity(tint, fillOpacity));
    painter.setPen(QPen(Palette::withOpacity(tint, borderOpacity), 1));
    painter.drawPath(ContinuousShape::insideStrokePath(capsule, radius, 1));

    // The dot and the word take the pill's hue, as deep or as light as they must be to stand
    // out from the wash.
    const QColor wash
            = Palette::over(Palette::withOpacity(tint, fillOpacity), KitStyle::surface(this));
    const qreal middle = capsule.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::legible(tint, wash, Palette::symbolContrast));
    painter.drawEllipse(QRectF(leadingPadding, middle - dotSize / 2, dotSize, dotSize));
    painter.setPen(Palette::legible(tint, wash));
    // The title's box begins after the dot and the gap and ends before the trailing padding, and
    // it spans the full height so it centres on the same middle as the dot.
    const QRectF text(leadingPadding + dotSize + spacing,
                      0,
                      capsule.width() - leadingPadding - dotSize - spacing - trailingPadding,
                      capsule.height());
    painter.drawText(text, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}
