#include "RunLogFilterSegment.h"

#include "SettingsUI/SettingsShape.h"
#include "SettingsUI/SettingsStyle.h"
#include "Views/Form/FormStyle.h"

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
    setFocusPolicy(Qt::TabFocus);
}

void RunLogFilterSegment::setSelected(bool selected)
{
    m_selected = selected;
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    updateGeometry();
    update();
}

QColor RunLogFilterSegment::tint() const
{
    switch (m_filter) {
    case RunLogFilter::all:
        return FormStyle::accentColor(palette());
    case RunLogFilter::warnings:
        return FormStyle::systemYellow();
    case RunLogFilter::errors:
        return FormStyle::systemRed();
    }
    return FormStyle::accentColor(palette());
}

QFont RunLogFilterSegment::titleFont() const
{
    return FormStyle::captionFont(m_selected ? QFont::Medium : QFont::Normal);
}

QSize RunLogFilterSegment::sizeHint() const
{
    const QFontMetrics metrics(FormStyle::captionFont(QFont::Medium));
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

void RunLogFilterSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = tint();
    if (m_selected) {
        painter.fillPath(SettingsShape::continuousRoundedRect(rect(), cornerRadius),
                         SettingsStyle::withOpacity(colour, 0.2));
        painter.setPen(QPen(SettingsStyle::withOpacity(colour, 0.4), 1));
        painter.drawPath(SettingsShape::insideStrokePath(rect(), cornerRadius, 1));
    }
    painter.setFont(titleFont());
    painter.setPen(m_selected ? colour : SettingsStyle::secondaryColor(palette()));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
