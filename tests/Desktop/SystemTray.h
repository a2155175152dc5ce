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
        const xcb_atom_t selection = internAtom(m_connection, "_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(m_connection, m_window, selection, XCB_CURRENT_TIME);
        // Announced as the freedesktop tray does, for clients that wait for a tray to come.
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = m_root;
        manager.type = internAtom(m_connection, "MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = m_window;
        xcb_send_event(m_connection,
                       0,
                       m_root,
                       XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&manager));
        m_opcode = internAtom(m_connection, "_NET_SYSTEM_TRAY_OPCODE");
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
    QPoint iconCentre() const { return m_geometry.topLeft() + QPoint(iconSize / 2, iconSize / 2); }

    void pump()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                constexpr quint32 requestDock = 0;
                if (message->type == m_opcode && message->data.data32[1] == requestDock)
                    dock(message->data.data32[2]);
            }
            std::free(event);
        }
    }

private:
    static constexpr int iconSize = 24;

    void dock(xcb_window_t icon)
    {
        m_icon = icon;
        // As a tray keeps them: the icon outlives the tray, put back on the root if it goes.
        xcb_change_save_set(m_connection, XCB_SET_MODE_INSERT, icon);
        xcb_reparent_window(m_connection, icon, m_window, 0, 0);
        const quint32 size[] = {iconSize, iconSize};
        xcb_configure_window(
                m_connection, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_map_window(m_connection, icon);
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection;
    QRect m_geometry;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    xcb_window_t m_icon = XCB_NONE;
    xcb_atom_t m_opcode = XCB_NONE;
};

} // namespace QuillstemTest
