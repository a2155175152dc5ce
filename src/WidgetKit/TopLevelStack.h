#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

// The desktop's top-level windows (the root's children: frames, panels, menus, ours unframed) as
// the server stacks them, followed from its notices: which one lay under a point. Kept apart from
// what lies there now, so that a press read late is placed where it was made, not where a window
// mapped or raised since.
class TopLevelStack
{
public:
    using Id = quintptr;
    struct TopLevel
    {
        Id id = 0;
        QRect frame;
        bool mapped = false;
        bool operator==(const TopLevel &) const = default;
    };

    // Bottom first.
    void reset(QList<TopLevel> bottomFirst) { m_windows = std::move(bottomFirst); }
    // A new one comes on top, unmapped.
    void created(Id window, QRect frame);
    void destroyed(Id window);
    void mapped(Id window, bool mapped);
    // Moved or resized, and placed just above `above` (none: at the bottom).
    void configured(Id window, QRect frame, Id above);
    void circulated(Id window, bool toTop);
    // The topmost mapped window there; none over the bare root.
    std::optional<Id> at(QPoint point) const;
    const QList<TopLevel> &windows() const { return m_windows; }

private:
    qsizetype indexOf(Id window) const;

    QList<TopLevel> m_windows;
};
