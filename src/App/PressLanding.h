#pragma once

#include "App/Xcb.h"
#include "WidgetKit/DesktopFacts.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

#include <xcb/xcb.h>

// Where a press of the user's landed, in the server's terms, however late it is read: where the
// pointer was as it was made, and what lay there.
//
// The server keeps the pointer's way (the motion history): each move adds where the pointer was
// before it, and each button event adds an entry of its own at the screen's corner (0, 0), with the
// event's time. So the first move after a press holds the place of the press, and the button
// entries hold no place at all: a press read after its own release would be placed at the corner
// if they were taken for moves. Only the reading thread uses it.
class PressLanding
{
public:
    // One entry of the pointer's way as the server kept it.
    struct WayPoint
    {
        DesktopFacts::Time time = 0;
        QPoint at;
        bool operator==(const WayPoint &) const = default;
    };
    // The way as the server returned it, oldest first; `full` when it held as many entries as the
    // server keeps, so that older ones may have been dropped.
    struct Way
    {
        QList<WayPoint> points;
        bool full = false;
    };
    // Where the press at `pressTime` was made: the place the first move after it left, or, where
    // the pointer has not moved since, where it is now. None where that is not known: the way no
    // longer reaches back to the press, or the pointer is on another screen. `buttonTimes` are
    // the times of the button events (presses and releases) of the same pointer read around it,
    // in the server's order; `ordinal`, how many of them in the press's millisecond came before
    // it (the release of a click just before it, a script's click made at once after another).
    static std::optional<QPoint> place(DesktopFacts::Time pressTime,
                                       const Way &way,
                                       const QList<DesktopFacts::Time> &buttonTimes,
                                       std::optional<QPoint> pointerNow,
                                       int ordinal = 0);

    // What a press at a point found: the top-level window there, what it is, and the window of
    // ours it holds, if any. A routed window of ours is `client` here; whether the router routes
    // it is the main thread's to say.
    struct Found
    {
        xcb_window_t topLevel = XCB_NONE;
        DesktopFacts::Landing::Kind kind = DesktopFacts::Landing::Kind::foreign;
        xcb_window_t window = XCB_NONE;
    };

    PressLanding(xcb_connection_t *connection, xcb_window_t root, Xcb::OurIds ours);

    // The pointer's way as the server keeps it now, and where the pointer is, for place().
    struct Record
    {
        Way way;
        std::optional<QPoint> pointer;
    };
    Record recordNow();
    // What lies at that point of a top-level window.
    Found find(xcb_window_t topLevel, QPoint point);
    // What a top-level window holds changes only as windows come, go, move into another or show.
    void windowsChanged() { m_held.clear(); }
    QRect rootGeometry(xcb_window_t window);

private:
    xcb_window_t ourWindowWithin(xcb_window_t topLevel);
    bool isDock(xcb_window_t topLevel);

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    Xcb::OurIds m_ours;
    xcb_atom_t m_windowType;
    xcb_atom_t m_dockType;
    // What each top-level window pressed on was found to hold: whether it is a panel, and the
    // window of ours in it, if any.
    struct Held
    {
        bool dock = false;
        xcb_window_t ours = XCB_NONE;
    };
    QHash<xcb_window_t, Held> m_held;
};
