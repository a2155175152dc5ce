#include "PressLanding.h"

#include <algorithm>
#include <utility>

namespace {

// Later than `than`, as the server's clock wraps.
bool isAfter(DesktopFacts::Time time, DesktopFacts::Time than)
{
    return qint32(time - than) > 0;
}

} // namespace

std::optional<QPoint> PressLanding::place(DesktopFacts::Time pressTime,
                                          const Way &way,
                                          const QList<DesktopFacts::Time> &buttonTimes,
                                          std::optional<QPoint> pointerNow,
                                          int ordinal)
{
    const auto isButton = [&](const WayPoint &point) {
        return point.at == QPoint(0, 0) && buttonTimes.contains(point.time);
    };
    // The press's own entry, where the way still holds it: what follows it in the way came after
    // the press, a move in the press's own millisecond included. Of the button entries of its
    // millisecond, it is the one in its place among the button events: a script's release comes
    // after it, the release of a click made just before it comes first.
    int before = ordinal;
    const auto own
            = std::find_if(way.points.cbegin(), way.points.cend(), [&](const WayPoint &point) {
                  return point.time == pressTime && isButton(point) && before-- == 0;
              });
    bool reachesBack = !way.full || own != way.points.cend();
    auto after = own != way.points.cend() ? own + 1 : way.points.cend();
    if (own == way.points.cend()) {
        after = std::find_if(way.points.cbegin(), way.points.cend(), [&](const WayPoint &point) {
            return isAfter(point.time, pressTime);
        });
        reachesBack = reachesBack || after != way.points.cbegin();
    }
    const auto move = std::find_if(
            after, way.points.cend(), [&](const WayPoint &point) { return !isButton(point); });
    if (move != way.points.cend())
        return reachesBack ? std::optional(move->at) : std::nullopt;
    // Not moved since: it is where it was pressed.
    return pointerNow;
}

PressLanding::PressLanding(xcb_connection_t *connection, xcb_window_t root, Xcb::OurIds ours)
    : m_connection(connection)
    , m_root(root)
    , m_ours(ours)
    , m_windowType(Xcb::atom(connection, "_NET_WM_WINDOW_TYPE"))
    , m_dockType(Xcb::atom(connection, "_NET_WM_WINDOW_TYPE_DOCK"))
{ }

PressLanding::Record PressLanding::recordNow()
{
    const auto wayCookie = xcb_get_motion_events(m_connection, m_root, 1, XCB_CURRENT_TIME);
    const auto pointerCookie = xcb_query_pointer(m_connection, m_root);
    const auto reply = xcbReply(xcb_get_motion_events_reply(m_connection, wayCookie, nullptr));
    const auto pointer = xcbReply(xcb_query_pointer_reply(m_connection, pointerCookie, nullptr));
    Record record;
    Way &way = record.way;
    if (reply) {
        const xcb_timecoord_t *moves = xcb_get_motion_events_events(reply.get());
        const int count = xcb_get_motion_events_events_length(reply.get());
        way.full = quint32(count) >= xcb_get_setup(m_connection)->motion_buffer_size;
        for (int each = 0; each < count; ++each)
            way.points.append({moves[each].time, QPoint(moves[each].x, moves[each].y)});
    }
    if (pointer && pointer->same_screen)
        record.pointer = QPoint(pointer->root_x, pointer->root_y);
    return record;
}

PressLanding::Found PressLanding::find(xcb_window_t topLevel, QPoint point)
{
    using Kind = DesktopFacts::Landing::Kind;
    if (m_ours.made(topLevel))
        return {topLevel, Kind::client, topLevel};
    auto held = m_held.constFind(topLevel);
    if (held == m_held.cend())
        held = m_held.insert(topLevel, {isDock(topLevel), ourWindowWithin(topLevel)});
    const auto [dock, ours] = *held;
    if (ours == XCB_NONE)
        return {topLevel, dock ? Kind::panel : Kind::foreign, XCB_NONE};
    const bool inside = rootGeometry(ours).contains(point);
    // Ours in another program's panel: the status item's icon, which Qt hears of itself.
    if (dock)
        return {topLevel, inside ? Kind::ours : Kind::panel, ours};
    return {topLevel, inside ? Kind::client : Kind::frame, ours};
}

xcb_window_t PressLanding::ourWindowWithin(xcb_window_t topLevel)
{
    // A few levels down at most: a frame holds its client, a panel its tray's icons.
    QList<xcb_window_t> level{topLevel};
    for (int depth = 0; depth < 4 && !level.isEmpty(); ++depth) {
        QList<xcb_window_t> next;
        for (const xcb_window_t parent : std::as_const(level)) {
            const auto tree = xcbReply(xcb_query_tree_reply(
                    m_connection, xcb_query_tree(m_connection, parent), nullptr));
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            const int count = xcb_query_tree_children_length(tree.get());
            for (int each = 0; each < count; ++each) {
                if (m_ours.made(children[each]))
                    return children[each];
                next.append(children[each]);
            }
        }
        level = std::move(next);
    }
    return XCB_NONE;
}

bool PressLanding::isDock(xcb_window_t topLevel)
{
    // The panel's own window, or the client a window manager's frame holds.
    if (Xcb::lists(m_connection, topLevel, m_windowType, m_dockType, 16))
        return true;
    const auto tree = xcbReply(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, topLevel), nullptr));
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    return std::any_of(children, children + count, [this](xcb_window_t child) {
        return Xcb::lists(m_connection, child, m_windowType, m_dockType, 16);
    });
}

QRect PressLanding::rootGeometry(xcb_window_t window)
{
    const auto geometryCookie = xcb_get_geometry(m_connection, window);
    const auto translatedCookie = xcb_translate_coordinates(m_connection, window, m_root, 0, 0);
    const auto geometry = xcbReply(xcb_get_geometry_reply(m_connection, geometryCookie, nullptr));
    const auto translated
            = xcbReply(xcb_translate_coordinates_reply(m_connection, translatedCookie, nullptr));
    if (!geometry || !translated)
        return {};
    const int border = geometry->border_width * 2;
    return QRect(translated->dst_x - geometry->border_width,
                 translated->dst_y - geometry->border_width,
                 geometry->width + border,
                 geometry->height + border);
}
