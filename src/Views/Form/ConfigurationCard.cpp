/*
 * Stacks caller-given rows edge to edge in a margin-free, zero-spacing vertical layout and keeps
 * them in a list in the order added. paintEvent draws a continuous rounded panel behind them: a
 * fill, then a hairline border along the same outline.
 */
#include "ConfigurationCard.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "WidgetKit/ContinuousShape.h"

#include <QPainter>
#include <QVBoxLayout>

ConfigurationCard::ConfigurationCard(const QList<QWidget *> &content, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The constructor's rows go through the same path as rows appended later, so content() always
    // matches the layout's order.
    addContent(content);
}

void ConfigurationCard::addContent(const QList<QWidget *> &content)
{
    for (QWidget *widget : content) {
        m_layout->addWidget(widget);
        m_content.append(widget);
    }
}

void ConfigurationCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill comes first and the border is drawn over it, using the same rect and corner radius
    // so both follow one outline.
    painter.fillPath(ContinuousShape::continuousRoundedRect(rect(), cornerRadius),
                     Palette::configurationCardBackground().resolved(palette()));
    painter.setPen(QPen(Palette::separatorColor(palette()), borderWidth));
    painter.drawPath(ContinuousShape::insideStrokePath(rect(), cornerRadius, borderWidth));
}
