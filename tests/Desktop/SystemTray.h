#pragma once

#include "support/CoroutineTest.h"
#include "support/XAtoms.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace QuillstemTest {

// The size a tray gives each icon.
constexpr int trayIconSize = 24;

// Makes `window` the screen's system tray, as a tray announces itself for clients that wait for
// one to come; the atom of the requests icons send it.
inline xcb_atom_t ownTheTray(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t selection = internAtom(connection, "_NET_SYSTEM_TRAY_S0");
    xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = root;
    manager.type = internAtom(connection, "MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = window;
    xcb_send_event(connection,
                   0,
                   root,
                   XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&manager));
    return internAtom(connection, "_NET_SYSTEM_TRAY_OPCODE");
}

// Reads what reached the tray's connection; the last icon that asked to be docked, if any.
inline xcb_window_t iconThatAskedToDock(xcb_connection_t *connection, xcb_atom_t opcode)
{
    xcb_window_t icon = XCB_NONE;
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            constexpr quint32 requestDock = 0;
            if (message->type == opcode && message->data.data32[1] == requestDock)
                icon = message->data.data32[2];
        }
        std::free(event);
    }
    return icon;
}

// Docks the icon into the tray's window at `place`, and shows it there.
inline void dockIcon(xcb_connection_t *connection,
                     xcb_window_t icon,
                     xcb_window_t into,
                     QPoint place)
{
    // As a tray keeps them: the icon outlives the tray, put back on the root if it goes.
    xcb_change_save_set(connection, XCB_SET_MODE_INSERT, icon);
    xcb_reparent_window(connection, icon, into, qint16(place.x()), qint16(place.y()));
    const quint32 size[] = {trayIconSize, trayIconSize};
    xcb_configure_window(
            connection, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_map_window(connection, icon);
    xcb_flush(connection);
}

// A system tray of another program on the test's X server, as a desktop panel keeps one: it owns
// the tray selection, takes the icons that ask to be docked into its own window, and shows them
// there, where the user clicks them. Icons are docked while the tray pumps its events (pump(),
// which the waits below call).
class SystemTray
{
public:
    explicit SystemTray(QRect geometry)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_geometry(geometry)
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_connection);
        // A panel's own window, placed by itself: no window manager frames it.
        const quint32 values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_create_window(m_connection,
                          XCB_COPY_FROM_PARENT,
                          m_window,
                          m_root,
                          qint16(geometry.x()),
                          qint16(geometry.y()),
                          quint16(geometry.width()),
                          quint16(geometry.height()),
                          0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                          values);
        xcb_map_window(m_connection, m_window);
        m_opcode = ownTheTray(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~SystemTray() { xcb_disconnect(m_connection); }
    SystemTray(const SystemTray &) = delete;
    SystemTray &operator=(const SystemTray &) = delete;

    // Docks the icons that asked; true once one is docked and shown.
    [[nodiscard]] bool waitForIcon()
    {
        return waitUntil([this] {
            pump();
            return m_icon != XCB_NONE && isViewable(m_connection, m_icon);
        });
    }

    // The middle of the docked icon, on the screen.
    QPoint iconCentre() const
    {
        return m_geometry.topLeft() + QPoint(trayIconSize / 2, trayIconSize / 2);
    }

    void pump()
    {
        if (const xcb_window_t icon = iconThatAskedToDock(m_connection, m_opcode))
            dockIcon(m_connection, m_icon = icon, m_window, QPoint(0, 0));
    }

private:
    xcb_connection_t *m_connection;
    QRect m_geometry;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    xcb_window_t m_icon = XCB_NONE;
    xcb_atom_t m_opcode = XCB_NONE;
};

} // namespace QuillstemTest
