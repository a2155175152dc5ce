/*
 * Lays out one item as a centred column. The padding comes off the area, the column takes at most
 * the maximum width, and its height is the item's height for that width. The layout owns the item
 * until takeAt hands it back. Heights are reported for a given width, so a parent can make the
 * pane taller when the column narrows.
 */
#include "PaneColumnLayout.h"

#include <algorithm>
#include <utility>

PaneColumnLayout::PaneColumnLayout(int maximumWidth, const QMargins &padding, QWidget *parent)
    : QLayout(parent)
    , m_maximumWidth(maximumWidth)
    , m_padding(padding)
{
    // The padding is kept apart from the layout's margins, which stay zero so the padding is
    // counted only once.
    setContentsMargins(0, 0, 0, 0);
}

PaneColumnLayout::~PaneColumnLayout()
{
    delete m_item;
}

QRect PaneColumnLayout::columnRect(const QRect &area,
                                   int maximumWidth,
                                   const QMargins &padding,
                                   int columnHeight)
{
    const QRect inner = area.marginsRemoved(padding);
    // A padding wider than the area leaves a negative inner width, which is clamped to 0.
    const int width = std::clamp(inner.width(), 0, maximumWidth);
    // For example, an inner width of 900 with a maximum of 700 gives a 700-wide column starting
    // 100 in.
    const int left = inner.left() + (inner.width() - width) / 2;
    return {left, inner.top(), width, columnHeight};
}

void PaneColumnLayout::addItem(QLayoutItem *item)
{
    // One column only: a second item replaces nothing and is refused.
    if (m_item) {
        delete item;
        return;
    }
    m_item = item;
}

int PaneColumnLayout::count() const
{
    return m_item ? 1 : 0;
}

QLayoutItem *PaneColumnLayout::itemAt(int index) const
{
    return index == 0 ? m_item : nullptr;
}

QLayoutItem *PaneColumnLayout::takeAt(int index)
{
    if (index != 0 || !m_item)
        return nullptr;
    return std::exchange(m_item, nullptr);
}

QSize PaneColumnLayout::sizeHint() const
{
    const int width = m_item ? std::min(m_item->sizeHint().width(), m_maximumWidth) : 0;
    return QSize(width, columnHeight(width)).grownBy(m_padding);
}

QSize PaneColumnLayout::minimumSize() const
{
    const QSize column = m_item ? m_item->minimumSize() : QSize();
    // Only the width is capped; the minimum height is the item's own, not one worked out for the
    // capped width.
    return QSize(std::min(column.width(), m_maximumWidth), column.height()).grownBy(m_padding);
}

Qt::Orientations PaneColumnLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool PaneColumnLayout::hasHeightForWidth() const
{
    return true;
}

int PaneColumnLayout::heightForWidth(int width) const
{
    // This matches the width setGeometry gives the column, so the reported height is the one the
    // item gets.
    const int columnWidth
            = std::clamp(width - m_padding.left() - m_padding.right(), 0, m_maximumWidth);
    return columnHeight(columnWidth) + m_padding.top() + m_padding.bottom();
}

void PaneColumnLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (!m_item)
        return;
    // The height starts at 0 and is added afterwards, because it depends on the column width that
    // columnRect works out.
    const QRect column = columnRect(rect, m_maximumWidth, m_padding, 0);
    m_item->setGeometry(column.adjusted(0, 0, 0, columnHeight(column.width())));
}

int PaneColumnLayout::columnHeight(int columnWidth) const
{
    if (!m_item)
        return 0;
    // Items without height-for-width keep their hinted height at any width.
    return m_item->hasHeightForWidth() ? m_item->heightForWidth(columnWidth)
                                       : m_item->sizeHint().height();
}
