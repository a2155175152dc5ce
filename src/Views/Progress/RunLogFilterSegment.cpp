/*
 * Draws one chip of the build log's filter bar and paints all of it itself. The chip's tint comes
 * from its filter, and setSelected switches it between a plain secondary title and a tinted wash
 * with an outline and a medium-weight title. section() composites the open section's faint wash
 * over the panel background. That gives surface() and selectedTitleColor() the colour actually
 * under the title, which both the focus ring and the legibility step need.
 */
#include "RunLogFilterSegment.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Views/Progress/RunProgressColors.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/KitStyle.h"

#include <QFontMetrics>
#include <QPainter>

RunLogFilterSegment::RunLogFilterSegment(RunLogFilter filter, QWidget *parent)
    : QAbstractButton(parent)
    , m_filter(filter)
{
    setText(displayTitle(filter));
    setObjectName(QStringLiteral("logFilter.") + toRawValue(filter));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: the keyboard can reach the chip, but a click does not move focus onto it.
    setFocusPolicy(Qt::TabFocus);
}

void RunLogFilterSegment::setSelected(bool selected)
{
    m_selected = selected;
    // Screen readers hear "selected" on the chosen chip; the empty string clears it on the others.
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    // The layout is asked again and the chip repainted, though sizeHint itself does not change
    // with selection.
    updateGeometry();
    update();
}

QColor RunLogFilterSegment::tint() const
{
    switch (m_filter) {
    case RunLogFilter::all:
        return Palette::accentColor(palette());
    case RunLogFilter::warnings:
        return Palette::systemYellow();
    case RunLogFilter::errors:
        return Palette::systemRed();
    }
    // Reached only if m_filter holds a value none of the cases name.
    return Palette::accentColor(palette());
}

QColor RunLogFilterSegment::section() const
{
    // The build log's open section, over the panel.
    return Palette::over(RunProgressColors::expandedSectionTint(palette()),
                         RunProgressColors::background().resolved(palette()));
}

QColor RunLogFilterSegment::surface() const
{
    // The same 0.2 wash paintEvent fills a selected chip with, laid over the section.
    return m_selected ? Palette::over(Palette::withOpacity(tint(), 0.2), section()) : section();
}

QColor RunLogFilterSegment::selectedTitleColor() const
{
    // The tint is deepened against the wash it actually sits on, not against the bare section.
    return Palette::legible(tint(), Palette::over(Palette::withOpacity(tint(), 0.2), section()));
}

QFont RunLogFilterSegment::titleFont() const
{
    return KitStyle::captionFont(m_selected ? QFont::Medium : QFont::Normal);
}

QSize RunLogFilterSegment::sizeHint() const
{
    // Measured in the medium weight whether selected or not, so the chip keeps its width when
    // selection makes the title heavier.
    const QFontMetrics metrics(KitStyle::captionFont(QFont::Medium));
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

void RunLogFilterSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = tint();
    if (m_selected) {
        // A 20% wash inside, then a 40% outline stroked inside the rect so its 1-point line is not
        // clipped at the edges.
        painter.fillPath(ContinuousShape::continuousRoundedRect(rect(), cornerRadius),
                         Palette::withOpacity(colour, 0.2));
        painter.setPen(QPen(Palette::withOpacity(colour, 0.4), 1));
        painter.drawPath(ContinuousShape::insideStrokePath(rect(), cornerRadius, 1));
    }
    painter.setFont(titleFont());
    painter.setPen(m_selected ? selectedTitleColor() : Palette::secondaryColor(palette()));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    // The ring is inset one point inside the outline, with the radius one less so the curves stay
    // concentric, and is told both surfaces it may fall on.
    if (ControlStates::showsFocus(this))
        // Inside the selected chip's outline, on its wash.
        ControlStates::paintFocusRing(painter,
                                      QRectF(rect()).adjusted(1, 1, -1, -1),
                                      cornerRadius - 1,
                                      palette(),
                                      ControlStates::RingSurface::plain,
                                      {surface(), section()});
}
