#include "RunProgressColumn.h"

#include "Look/DynamicColor.h"
#include "Views/Progress/RunProgressColors.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

RunProgressColumn::RunProgressColumn(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    setFixedWidth(columnWidth);
}

bool RunProgressColumn::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitToContent();
    return handled;
}

void RunProgressColumn::fitToContent()
{
    const int height = m_column->hasHeightForWidth() ? m_column->heightForWidth(columnWidth)
                                                     : m_column->sizeHint().height();
    // As tall as its content; on a screen too small for the panel, as short as its content can
    // be (the full error then scrolls), so that the buttons at its bottom stay in reach.
    setMinimumHeight(std::min(m_column->totalMinimumSize().height(), height));
    setMaximumHeight(height);
    resize(columnWidth, height);
}

void RunProgressColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), RunProgressColors::background().resolved(palette()));
}
