#include "X11PressReader.h"

#include "App/XcbReply.h"
#include "WidgetKit/KeyboardRouter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include <xcb/xinput.h>

namespace {

// The source of an activation request that a pager or a task bar sends for the user's choice.
constexpr quint32 fromAPager = 2;

} // namespace

X11PressReader *X11PressReader::start(xcb_connection_t *qtConnection, QObject *parent)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return nullptr;
    }
    auto *reader = new X11PressReader(connection, parent);
    if (!reader->setUp(qtConnection)) {
        delete reader;
        return nullptr;
    }
    return reader;
}

X11PressReader::X11PressReader(xcb_connection_t *connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_facts([this](DesktopFacts::Id topLevel, QPoint point) { return landing(topLevel, point); })
{ }

X11PressReader::~X11PressReader()
{
    xcb_disconnect(m_connection);
}

bool X11PressReader::setUp(xcb_connection_t *qtConnection)
{
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const QByteArray name("XInputExtension");
    const auto extension = xcbReply(xcb_query_extension_reply(
            m_connection,
            xcb_query_extension(m_connection, quint16(name.size()), name.constData()),
            nullptr));
    if (!extension || !extension->present)
        return false;
    m_inputExtension = extension->major_opcode;
    const auto version = xcbReply(xcb_input_xi_query_version_reply(
            m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr));
    if (!version || (version->major_version < 2))
        return false;
    // The pointer Qt's clicks come from: the one the server assigned the application's own
    // connection, or, where none was, the one it picks for a client without: the first master
    // pointer, the server's core pointer.
    const auto pointer = xcbReply(xcb_input_xi_get_client_pointer_reply(
            qtConnection, xcb_input_xi_get_client_pointer(qtConnection, XCB_NONE), nullptr));
    constexpr quint16 corePointer = 2;
    m_usersPointer = pointer && pointer->set ? pointer->deviceid : corePointer;

    // Every press and every move of every pointer, as raw events: the server makes them of the
    // devices' own input only, never of another client's event.
    struct
    {
        xcb_input_event_mask_t head;
        quint32 mask;
    } raw{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
          XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    xcb_input_xi_select_events(m_connection, m_root, 1, &raw.head);
    // The top-level windows as they come, go and restack, and the requests sent to the window
    // manager, which reach whoever listens on the root for its children.
    const quint32 rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);

    // A window of our own that nobody sees, whose property change comes back through the server
    // behind everything it sent before.
    m_mark = xcb_generate_id(m_connection);
    const quint32 markMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection,
                      0,
                      m_mark,
                      m_root,
                      -1,
                      -1,
                      1,
                      1,
                      0,
                      XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK,
                      &markMask);
    m_markAtom = xcbAtom(m_connection, "_QUILLSTEM_PRESS_READ");
    m_activeWindow = xcbAtom(m_connection, "_NET_ACTIVE_WINDOW");
    m_windowType = xcbAtom(m_connection, "_NET_WM_WINDOW_TYPE");
    m_dockType = xcbAtom(m_connection, "_NET_WM_WINDOW_TYPE_DOCK");
    readButtonMap();
    readStack();
    xcb_flush(m_connection);
    if (xcb_connection_has_error(m_connection))
        return false;
    m_notifier = new QSocketNotifier(
            xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11PressReader::readAll);
    readAll();
    return true;
}

void X11PressReader::readAll()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        handle(event);
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection))
        m_notifier->setEnabled(false);
}

bool X11PressReader::isInput(const xcb_generic_event_t *event, quint16 type) const
{
    if ((event->response_type & ~0x80) != XCB_GE_GENERIC)
        return false;
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    return generic->extension == m_inputExtension && generic->event_type == type;
}

bool X11PressReader::isMark(const xcb_generic_event_t *event) const
{
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    return property->window == m_mark && property->atom == m_markAtom;
}

void X11PressReader::handle(const xcb_generic_event_t *event)
{
    if (isInput(event, XCB_INPUT_RAW_BUTTON_PRESS)) {
        readPress(event);
        return;
    }
    if (isInput(event, XCB_INPUT_RAW_MOTION)) {
        m_facts.pointerMoved();
        return;
    }
    TopLevelStack &stack = m_facts.stack();
    switch (event->response_type & ~0x80) {
    case XCB_CREATE_NOTIFY: {
        const auto *created = reinterpret_cast<const xcb_create_notify_event_t *>(event);
        if (created->parent == m_root) {
            const int border = created->border_width * 2;
            stack.created(created->window,
                          QRect(created->x,
                                created->y,
                                created->width + border,
                                created->height + border));
        }
        return;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (destroyed->event == m_root)
            stack.destroyed(destroyed->window);
        return;
    }
    case XCB_MAP_NOTIFY: {
        const auto *mapped = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        if (mapped->event == m_root)
            stack.mapped(mapped->window, true);
        return;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto *unmapped = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
        if (unmapped->event == m_root)
            stack.mapped(unmapped->window, false);
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *configured = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (configured->event == m_root) {
            const int border = configured->border_width * 2;
            stack.configured(configured->window,
                             QRect(configured->x,
                                   configured->y,
                                   configured->width + border,
                                   configured->height + border),
                             configured->above_sibling);
        }
        return;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto *reparented = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        if (reparented->event != m_root)
            return;
        if (reparented->parent != m_root) {
            stack.destroyed(reparented->window);
            return;
        }
        const auto attributes = xcbReply(xcb_get_window_attributes_reply(
                m_connection,
                xcb_get_window_attributes(m_connection, reparented->window),
                nullptr));
        stack.created(reparented->window, rootGeometry(reparented->window));
        stack.mapped(reparented->window,
                     attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED);
        return;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto *circulated = reinterpret_cast<const xcb_circulate_notify_event_t *>(event);
        if (circulated->event == m_root)
            stack.circulated(circulated->window, circulated->place == XCB_PLACE_ON_TOP);
        return;
    }
    case XCB_CLIENT_MESSAGE:
        clientMessage(reinterpret_cast<const xcb_client_message_event_t *>(event));
        return;
    case XCB_MAPPING_NOTIFY:
        if (reinterpret_cast<const xcb_mapping_notify_event_t *>(event)->request
            == XCB_MAPPING_POINTER)
            readButtonMap();
        return;
    default:
        return;
    }
}

void X11PressReader::readPress(const xcb_generic_event_t *event)
{
    const auto *press = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
    const quint32 physical = press->detail;
    const int button = physical >= 1 && physical <= quint32(m_buttonMap.size())
            ? m_buttonMap.at(int(physical) - 1)
            : int(physical);
    m_facts.pressed(press->time, button, press->deviceid == m_usersPointer);

    // Where the pointer is now, then a mark behind it: what comes before the mark happened
    // between the press and the pointer's answer.
    const auto pointer = xcbReply(xcb_input_xi_query_pointer_reply(
            m_connection,
            xcb_input_xi_query_pointer(m_connection, m_root, m_usersPointer),
            nullptr));
    xcb_change_property(
            m_connection, XCB_PROP_MODE_APPEND, m_mark, m_markAtom, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_connection);
    QList<xcb_generic_event_t *> between;
    DesktopFacts::Time now = press->time;
    while (xcb_generic_event_t *next = xcb_wait_for_event(m_connection)) {
        if (isMark(next)) {
            now = reinterpret_cast<const xcb_property_notify_event_t *>(next)->time;
            std::free(next);
            break;
        }
        if (isInput(next, XCB_INPUT_RAW_MOTION))
            m_facts.pointerMoved();
        between.append(next);
    }
    std::optional<QPoint> at;
    if (pointer && pointer->same_screen)
        at = QPoint(pointer->root_x >> 16, pointer->root_y >> 16);
    m_facts.pressRead(at, now);
    for (xcb_generic_event_t *each : std::as_const(between)) {
        handle(each);
        std::free(each);
    }
}

void X11PressReader::clientMessage(const xcb_client_message_event_t *message)
{
    if (message->type != m_activeWindow || message->format != 32
        || message->data.data32[0] != fromAPager)
        return;
    const xcb_window_t window = message->window;
    if (const auto ours = m_ourRequests.find(window); ours != m_ourRequests.end()) {
        if (--ours.value() == 0)
            m_ourRequests.erase(ours);
        return;
    }
    QWidget *routed = nullptr;
    for (QWidget *each : QApplication::topLevelWidgets()) {
        if (KeyboardRouter::routes(each) && each->windowHandle() && each->windowHandle()->handle()
            && xcb_window_t(each->windowHandle()->winId()) == window)
            routed = each;
    }
    m_facts.activationAsked(routed, message->data.data32[1]);
}

void X11PressReader::readButtonMap()
{
    const auto mapping = xcbReply(xcb_get_pointer_mapping_reply(
            m_connection, xcb_get_pointer_mapping(m_connection), nullptr));
    m_buttonMap.clear();
    if (!mapping)
        return;
    const quint8 *map = xcb_get_pointer_mapping_map(mapping.get());
    for (int index = 0; index < xcb_get_pointer_mapping_map_length(mapping.get()); ++index)
        m_buttonMap.append(map[index]);
}

void X11PressReader::readStack()
{
    const auto tree = xcbReply(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    QList<xcb_get_geometry_cookie_t> geometries;
    QList<xcb_get_window_attributes_cookie_t> attributes;
    for (int index = 0; index < count; ++index) {
        geometries.append(xcb_get_geometry(m_connection, children[index]));
        attributes.append(xcb_get_window_attributes(m_connection, children[index]));
    }
    QList<TopLevelStack::TopLevel> stacked;
    for (int index = 0; index < count; ++index) {
        const auto geometry
                = xcbReply(xcb_get_geometry_reply(m_connection, geometries.at(index), nullptr));
        const auto attribute = xcbReply(
                xcb_get_window_attributes_reply(m_connection, attributes.at(index), nullptr));
        if (!geometry || !attribute)
            continue;
        const int border = geometry->border_width * 2;
        stacked.append({children[index],
                        QRect(geometry->x,
                              geometry->y,
                              geometry->width + border,
                              geometry->height + border),
                        attribute->map_state != XCB_MAP_STATE_UNMAPPED});
    }
    m_facts.stack().reset(stacked);
}

DesktopFacts::Landing X11PressReader::landing(DesktopFacts::Id topLevel, QPoint point)
{
    using Kind = DesktopFacts::Landing::Kind;
    for (QWidget *each : QApplication::topLevelWidgets()) {
        if (!KeyboardRouter::routes(each) || !each->isVisible() || !each->windowHandle()
            || !each->windowHandle()->handle())
            continue;
        const auto window = xcb_window_t(each->windowHandle()->winId());
        if (topLevelOf(window) != topLevel)
            continue;
        const bool inside = window == topLevel || rootGeometry(window).contains(point);
        return {inside ? Kind::client : Kind::frame, each};
    }
    // Anything else of ours there: a menu on its own, or the status item's icon where it lies in a
    // panel (the rest of the panel, its task list, is another program's).
    for (const QWindow *each : QGuiApplication::allWindows()) {
        if (!each->isVisible() || !each->handle())
            continue;
        const auto window = xcb_window_t(each->winId());
        if (topLevelOf(window) != topLevel)
            continue;
        if (window == topLevel || rootGeometry(window).contains(point))
            return {Kind::ours, nullptr};
    }
    return {isDock(topLevel) ? Kind::panel : Kind::foreign, nullptr};
}

bool X11PressReader::isDock(xcb_window_t topLevel)
{
    // The panel's own window, or the client a window manager's frame holds.
    if (hasType(topLevel, m_dockType))
        return true;
    const auto tree = xcbReply(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, topLevel), nullptr));
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    return std::any_of(children, children + count, [this](xcb_window_t child) {
        return hasType(child, m_dockType);
    });
}

bool X11PressReader::hasType(xcb_window_t window, xcb_atom_t type)
{
    const auto reply = xcbReply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, m_windowType, XCB_ATOM_ATOM, 0, 16),
            nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, type) != atoms + count;
}

xcb_window_t X11PressReader::topLevelOf(xcb_window_t window)
{
    for (int depth = 0; depth < 8 && window != XCB_NONE; ++depth) {
        const auto tree = xcbReply(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return XCB_NONE;
        if (tree->parent == m_root || tree->parent == XCB_NONE)
            return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

QRect X11PressReader::rootGeometry(xcb_window_t window)
{
    const auto geometry = xcbReply(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    const auto translated = xcbReply(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!geometry || !translated)
        return {};
    const int border = geometry->border_width * 2;
    return QRect(translated->dst_x - geometry->border_width,
                 translated->dst_y - geometry->border_width,
                 geometry->width + border,
                 geometry->height + border);
}
