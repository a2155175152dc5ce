/*
 * A layout that owns at most one item and places it as a column centred horizontally inside fixed
 * padding, never wider than a maximum. The column's height comes from the item's height for that
 * width, or from its size hint when it has no height-for-width. Because of that, the layout
 * reports height-for-width itself, and it expands only horizontally.
 */
#include "SettingsPaneColumnLayout.h"

#include <algorithm>
#include <utility>

SettingsPaneColumnLayout::SettingsPaneColumnLayout(int maximumWidth,
                                                   const QMargins &padding,
                                                   QWidget *parent)
    : QLayout(parent)
    , m_maximumWidth(maximumWidth)
    , m_padding(padding)
{
    // Margins stay at zero because the padding is applied by the layout's own geometry.
    setContentsMargins(0, 0, 0, 0);
}

SettingsPaneColumnLayout::~SettingsPaneColumnLayout()
{
    // The layout owns the item it accepted, and the item is deleted with it.
    delete m_item;
}

QRect SettingsPaneColumnLayout::columnRect(const QRect &area,
                                           int maximumWidth,
                                           const QMargins &padding,
                                           int columnHeight)
{
    const QRect inner = area.marginsRemoved(padding);
    // Example: area 1000 wide, padding 20 on each side, maximum 600: inner width 960, column 600,
    // left edge 20 + 180 = 200.
    const int width = std::clamp(inner.width(), 0, maximumWidth);
    const int left = inner.left() + (inner.width() - width) / 2;
    return {left, inner.top(), width, columnHeight};
}

void SettingsPaneColumnLayout::addItem(QLayoutItem *item)
{
    // One column only: a second item replaces nothing and is refused.
    if (m_item) {
        delete item;
        return;
    }
    m_item = item;
}

int SettingsPaneColumnLayout::count() const
{
    return m_item ? 1 : 0;
}

QLayoutItem *SettingsPaneColumnLayout::itemAt(int index) const
{
    return index == 0 ? m_item : nullptr;
}

QLayoutItem *SettingsPaneColumnLayout::takeAt(int index)
{
    if (index != 0 || !m_item)
        return nullptr;
    return std::exchange(m_item, nullptr);
}

QSize SettingsPaneColumnLayout::sizeHint() const
{
    // The width is the item's preferred width capped at the maximum, and the padding is added
    // around it.
    const int width = m_item ? std::min(m_item->sizeHint().width(), m_maximumWidth) : 0;
    return QSize(width, columnHeight(width)).grownBy(m_padding);
}

QSize SettingsPaneColumnLayout::minimumSize() const
{
    const QSize column = m_item ? m_item->minimumSize() : QSize();
    return QSize(std::min(column.width(), m_maximumWidth), column.height()).grownBy(m_padding);
}

Qt::Orientations SettingsPaneColumnLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool SettingsPaneColumnLayout::hasHeightForWidth() const
{
    return true;
}

int SettingsPaneColumnLayout::heightForWidth(int width) const
{
    // Mirrors setGeometry's width rule, so the reported height matches the height the item will
    // actually be given.
    const int columnWidth
            = std::clamp(width - m_padding.left() - m_padding.right(), 0, m_maximumWidth);
    return columnHeight(columnWidth) + m_padding.top() + m_padding.bottom();
}

void SettingsPaneColumnLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (!m_item)
        return;
    // The rect starts with zero height and is then grown by the item's height for the final column
    // width.
    const QRect column = columnRect(rect, m_maximumWidth, m_padding, 0);
    m_item->setGeometry(column.adjusted(0, 0, 0, columnHeight(column.width())));
}

int SettingsPaneColumnLayout::columnHeight(int columnWidth) const
{
    if (!m_item)
        return 0;
    // Items without height-for-width keep their hinted height at any width.
    return m_item->hasHeightForWidth() ? m_item->heightForWidth(columnWidth)
                                       : m_item->sizeHint().height();
}
