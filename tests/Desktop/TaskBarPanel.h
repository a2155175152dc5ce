#pragma once

#include "GlobalShortcuts/KeyboardClient.h"
#include "OnScreen.h"
#include "SystemTray.h"
#include "support/CoroutineTest.h"
#include "support/XAtoms.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace QuillstemTest {

// The desktop's task bar, another program's panel along the bottom of the screen: a dock the
// window manager keeps without a frame of its own, which takes no keyboard. A click on its entry
// for a window asks the window manager, once the button is let go, to activate that window as the
// user's choice, or to minimize it when it is the window with the keyboard, as task bars do; its
// window switcher (a pager, or Alt+Tab) asks the same without a click. Like most desktop panels it
// may hold the system tray too: it then owns the tray selection and docks the icons that ask into
// its own window, at its right end, where the user clicks them. Icons are docked while the panel
// pumps its events (waitForIcon()).
class TaskBarPanel
{
public:
    enum class Tray { elsewhere, inThePanel };

    explicit TaskBarPanel(Tray tray = Tray::elsewhere)
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        const QRect area = QGuiApplication::primaryScreen()->geometry();
        // Across the bottom of the screen, as task bars lie.
        const QRect geometry(
                area.left(), area.bottom() + 1 - panelHeight, area.width(), panelHeight);
        m_width = geometry.width();
        m_window = xcb_generate_id(m_connection);
        const quint32 values[] = {screen->white_pixel, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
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
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        const xcb_atom_t dock = internAtom(m_connection, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            m_window,
                            internAtom(m_connection, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM,
                            32,
                            1,
                            &dock);
        // A panel takes no keyboard: a click on it leaves the keys where they are.
        const quint32 hints[9] = {1, 0};
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            m_window,
                            XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS,
                            32,
                            9,
                            hints);
        xcb_map_window(m_connection, m_window);
        if (tray == Tray::inThePanel)
            m_opcode = ownTheTray(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~TaskBarPanel() { xcb_disconnect(m_connection); }
    TaskBarPanel(const TaskBarPanel &) = delete;
    TaskBarPanel &operator=(const TaskBarPanel &) = delete;

    xcb_window_t window() const { return m_window; }

    // Where the user clicks a window's entry: a point of the task list, left of the tray, where
    // the panel shows and no other window covers it (one that stays above the others may).
    QPoint entry()
    {
        const QPoint origin = placeOf(m_window);
        for (int x = 8; x < m_width - 2 * trayIconSize; x += 16) {
            const QPoint point = origin + QPoint(x, panelHeight / 2);
            const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> under(
                    xcb_translate_coordinates_reply(m_connection,
                                                    xcb_translate_coordinates(m_connection,
                                                                              m_root,
                                                                              m_root,
                                                                              qint16(point.x()),
                                                                              qint16(point.y())),
                                                    nullptr),
                    &std::free);
            if (under && under->child != XCB_NONE && holds(under->child, m_window))
                return point;
        }
        return origin + QPoint(m_width / 2, panelHeight / 2);
    }

    // The user clicks the entry of `window`. The task bar minimizes the window that has the
    // keyboard, as the window manager names it, and asks for any other to be activated.
    void clickEntryOf(KeyboardClient &keyboard, xcb_window_t window)
    {
        clickAtAPersonsPace(keyboard, entry());
        if (activeWindow() == window)
            minimize(window);
        else
            switchTo(window);
    }

    // The same click on the entry of the window with the keyboard, under a window manager that
    // gives the keyboard to the window below (`below`) before it unmaps the one it minimizes, as
    // xfwm4 does: the panel holds the X server while it sends its request and does that first half
    // itself (a focus for a window that takes the keyboard, the offer of WM_TAKE_FOCUS for one that
    // listed it, and its name as the active window), so that every client, our application
    // included, is told it before the window manager (openbox) unmaps the minimized one.
    void clickEntryOfTheActiveOne(KeyboardClient &keyboard, xcb_window_t window, xcb_window_t below)
    {
        clickAtAPersonsPace(keyboard, entry());
        xcb_grab_server(m_connection);
        minimize(window);
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> hints(
                xcb_get_property_reply(
                        m_connection,
                        xcb_get_property(
                                m_connection, 0, below, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9),
                        nullptr),
                &std::free);
        constexpr quint32 inputHint = 1;
        const auto *values = hints && xcb_get_property_value_length(hints.get()) >= 8
                ? static_cast<const quint32 *>(xcb_get_property_value(hints.get()))
                : nullptr;
        const bool takesTheKeyboard = !values || !(values[0] & inputHint) || values[1] != 0;
        if (takesTheKeyboard)
            xcb_set_input_focus(
                    m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, below, XCB_CURRENT_TIME);
        if (listsTakeFocus(below)) {
            xcb_client_message_event_t offer{};
            offer.response_type = XCB_CLIENT_MESSAGE;
            offer.format = 32;
            offer.window = below;
            offer.type = internAtom(m_connection, "WM_PROTOCOLS");
            offer.data.data32[0] = internAtom(m_connection, "WM_TAKE_FOCUS");
            offer.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_connection,
                           0,
                           below,
                           XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&offer));
        }
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            m_root,
                            internAtom(m_connection, "_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW,
                            32,
                            1,
                            &below);
        xcb_ungrab_server(m_connection);
        xcb_flush(m_connection);
    }

    // Its switcher activates the window as the user's choice, without a click.
    void switchTo(xcb_window_t window)
    {
        constexpr quint32 fromAPager = 2;
        askWindowManager(m_connection,
                         window,
                         "_NET_ACTIVE_WINDOW",
                         {fromAPager, XCB_CURRENT_TIME, 0, 0, 0});
    }

    // Docks the icons that asked; true once one is docked in the panel and shown.
    [[nodiscard]] bool waitForIcon()
    {
        return waitUntil([this] {
            pump();
            return m_icon != XCB_NONE && isViewable(m_connection, m_icon);
        });
    }

    // The middle of the docked icon, on the screen.
    QPoint iconCentre() { return placeOf(m_icon) + QPoint(trayIconSize / 2, trayIconSize / 2); }

private:
    static constexpr int panelHeight = 28;

    void pump()
    {
        if (const xcb_window_t icon = iconThatAskedToDock(m_connection, m_opcode)) {
            // At its right end, beside the task list, as the panel lays out its tray.
            m_icon = icon;
            dockIcon(m_connection,
                     icon,
                     m_window,
                     QPoint(m_width - trayIconSize - 2, (panelHeight - trayIconSize) / 2));
        }
    }

    void minimize(xcb_window_t window)
    {
        constexpr quint32 iconic = 3;
        askWindowManager(m_connection, window, "WM_CHANGE_STATE", {iconic, 0, 0, 0, 0});
    }

    xcb_window_t activeWindow()
    {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(
                        m_connection,
                        xcb_get_property(m_connection,
                                         0,
                                         m_root,
                                         internAtom(m_connection, "_NET_ACTIVE_WINDOW"),
                                         XCB_ATOM_WINDOW,
                                         0,
                                         1),
                        nullptr),
                &std::free);
        return reply && xcb_get_property_value_length(reply.get()) == 4
                ? *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()))
                : xcb_window_t(XCB_NONE);
    }

    bool listsTakeFocus(xcb_window_t window)
    {
        const xcb_atom_t takeFocus = internAtom(m_connection, "WM_TAKE_FOCUS");
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(m_connection,
                                       xcb_get_property(m_connection,
                                                        0,
                                                        window,
                                                        internAtom(m_connection, "WM_PROTOCOLS"),
                                                        XCB_ATOM_ATOM,
                                                        0,
                                                        32),
                                       nullptr),
                &std::free);
        if (!reply)
            return false;
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::find(atoms, atoms + count, takeFocus) != atoms + count;
    }

    // Whether the top-level window (a window manager's frame) is `window` or holds it.
    bool holds(xcb_window_t topLevel, xcb_window_t window)
    {
        for (int depth = 0; depth < 8 && window != XCB_NONE && window != m_root; ++depth) {
            if (window == topLevel)
                return true;
            const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                    xcb_query_tree_reply(
                            m_connection, xcb_query_tree(m_connection, window), nullptr),
                    &std::free);
            if (!tree)
                return false;
            window = tree->parent;
        }
        return false;
    }

    // The window's top left corner on the screen, wherever the window manager put it.
    QPoint placeOf(xcb_window_t window)
    {
        const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
                xcb_translate_coordinates_reply(
                        m_connection,
                        xcb_translate_coordinates(m_connection, window, m_root, 0, 0),
                        nullptr),
                &std::free);
        return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    xcb_window_t m_icon = XCB_NONE;
    xcb_atom_t m_opcode = XCB_NONE;
    int m_width = 0;
};

} // namespace QuillstemTest
