/*
 * Keeps a bottom-first list of top-level windows, updated from server notices of creation,
 * destruction, mapping, restacking and circulation. It answers which mapped window lies topmost at
 * a point by scanning from the top. Notices naming an id not in the list are ignored.
 */
#include "TopLevelStack.h"

#include <algorithm>

qsizetype TopLevelStack::indexOf(Id window) const
{
    const auto found = std::find_if(m_windows.cbegin(), m_windows.cend(), [window](const auto &w) {
        return w.id == window;
    });
    return found == m_windows.cend() ? -1 : found - m_windows.cbegin();
}

void TopLevelStack::created(Id window, QRect frame)
{
    // Dropping any earlier entry first means a repeated creation notice leaves one entry for the
    // id, on top.
    destroyed(window);
    m_windows.append(TopLevel{window, frame, false});
}

void TopLevelStack::destroyed(Id window)
{
    m_windows.removeIf([window](const TopLevel &each) { return each.id == window; });
}

void TopLevelStack::mapped(Id window, bool mapped)
{
    if (const qsizetype index = indexOf(window); index >= 0)
        m_windows[index].mapped = mapped;
}

void TopLevelStack::configured(Id window, QRect frame, Id above)
{
    const qsizetype index = indexOf(window);
    if (index < 0)
        return;
    TopLevel moved = m_windows.takeAt(index);
    moved.frame = frame;
    // With above 0, sibling is -1, so the insert at sibling + 1 puts the window at index 0, the
    // bottom.
    const qsizetype sibling = above == 0 ? -1 : indexOf(above);
    // A sibling we do not know of (a notice that came before its creation was read): on top.
    if (above != 0 && sibling < 0)
        m_windows.append(moved);
    else
        m_windows.insert(sibling + 1, moved);
}

void TopLevelStack::circulated(Id window, bool toTop)
{
    const qsizetype index = indexOf(window);
    if (index < 0)
        return;
    const TopLevel moved = m_windows.takeAt(index);
    if (toTop)
        m_windows.append(moved);
    else
        m_windows.prepend(moved);
}

std::optional<TopLevelStack::Id> TopLevelStack::at(QPoint point) const
{
    for (auto each = m_windows.crbegin(); each != m_windows.crend(); ++each) {
        if (each->mapped && each->frame.contains(point))
            return each->id;
    }
    return std::nullopt;
}
