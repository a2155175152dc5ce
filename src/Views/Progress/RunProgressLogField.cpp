/*
 * A widget that fills a rounded box and draws a one-point edge around a single child. Its owner
 * may override only the height the box asks for.
 */
#include "RunProgressLogField.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Views/Progress/RunProgressColors.h"
#include "WidgetKit/ContinuousShape.h"

#include <QPainter>
#include <QVBoxLayout>

RunProgressLogField::RunProgressLogField(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    // One point inside, so the content never covers the edge.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(content);
}

// Only the hint changes. updateGeometry makes the parent layout ask for it again.
void RunProgressLogField::setPreferredHeight(int height)
{
    m_preferredHeight = height;
    updateGeometry();
}

QSize RunProgressLogField::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // The width always stays the layout's own. For example, setPreferredHeight(200) gives the
    // content's width by 200.
    if (m_preferredHeight)
        hint.setHeight(*m_preferredHeight);
    return hint;
}

void RunProgressLogField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill and the stroke share cornerRadius. The stroke path lies inside rect(), so the
    // one-point margin keeps the content off it.
    painter.fillPath(ContinuousShape::continuousRoundedRect(rect(), cornerRadius),
                     RunProgressColors::logField().resolved(palette()));
    painter.setPen(QPen(Palette::separatorColor(palette()), 1));
    painter.drawPath(ContinuousShape::insideStrokePath(rect(), cornerRadius, 1));
}
