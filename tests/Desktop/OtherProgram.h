#pragma once

#include "support/CoroutineTest.h"
#include "support/XAtoms.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QRect>

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace QuillstemTest {

// Another program's window on the same X server, a client of its own: the window the user works
// in while a run of ours goes on. The user gives it the keyboard as on a desktop, by a click into
// it or as a pager or a task switcher activates it.
class OtherProgram
{
public:
    enum class Activation { click, taskSwitcher };

    explicit OtherProgram(QRect geometry)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_geometry(geometry)
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        open(xcb_generate_id(m_connection));
    }
    ~OtherProgram() { xcb_disconnect(m_connection); }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    xcb_window_t window() const { return m_window; }

    // The user closes the window; the program goes on, as a terminal's other tabs keep it.
    void close()
    {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

    // The program opens a new window that the X server knows by the closed one's id, as a
    // program that frees an id and takes it again does: to the desktop it is a window nobody
    // was in, opened in the background (no user's act made it, so the window manager leaves
    // the keyboard where it is). True once the window manager has it on screen.
    [[nodiscard]] bool reopenWithTheSameId()
    {
        drainEvents();
        m_keysReceived.clear();
        m_pressesReceived = 0;
        m_keyboardGiven = 0;
        open(m_window, true);
        return waitUntil([this] { return isViewable(m_connection, m_window); });
    }

    // The window moved there and in front of the others, as a task bar's drag does, which
    // leaves the keyboard where it is.
    void moveInFront(QPoint topLeft)
    {
        const quint32 position[] = {quint32(topLeft.x()), quint32(topLeft.y())};
        xcb_configure_window(
                m_connection, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
        constexpr uint32_t fromAPager = 2;
        askWindowManager(m_connection,
                         m_window,
                         "_NET_RESTACK_WINDOW",
                         {fromAPager, XCB_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
    }

    // Gives the window the keyboard as the user does; true once the X server says it has it.
    [[nodiscard]] bool takeKeyboard(Activation activation)
    {
        if (activation == Activation::click) {
            const QPoint inside = m_geometry.center();
            xcb_test_fake_input(m_connection,
                                XCB_MOTION_NOTIFY,
                                0,
                                XCB_CURRENT_TIME,
                                m_root,
                                qint16(inside.x()),
                                qint16(inside.y()),
                                0);
            xcb_test_fake_input(
                    m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(
                    m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        } else {
            // From a pager, which the window manager obeys.
            constexpr uint32_t fromAPager = 2;
            askWindowManager(m_connection,
                             m_window,
                             "_NET_ACTIVE_WINDOW",
                             {fromAPager, XCB_CURRENT_TIME, 0, 0, 0});
        }
        xcb_flush(m_connection);
        return waitUntil([this] { return hasKeyboard(); });
    }

    // How often the window got the keyboard so far: by the window manager, the user or a program
    // asking for it, not as a grab (a global shortcut's) let it go.
    int timesGivenTheKeyboard()
    {
        drainEvents();
        return m_keyboardGiven;
    }

    // How often a button was pressed in its window so far: the X server gave it the click.
    int pressesReceived()
    {
        drainEvents();
        return m_pressesReceived;
    }

    // The keys pressed in its window so far, in order.
    QList<xcb_keycode_t> keysReceived()
    {
        drainEvents();
        return m_keysReceived;
    }

    bool hasKeyboard()
    {
        drainEvents();
        const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
                xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr),
                &std::free);
        return focus && focus->focus == m_window;
    }

private:
    void open(xcb_window_t id, bool inTheBackground = false)
    {
        m_window = id;
        const quint32 events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE
                | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(m_connection,
                          XCB_COPY_FROM_PARENT,
                          m_window,
                          m_root,
                          qint16(m_geometry.x()),
                          qint16(m_geometry.y()),
                          quint16(m_geometry.width()),
                          quint16(m_geometry.height()),
                          0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK,
                          &events);
        const QByteArray title("Another Program");
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            m_window,
                            XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING,
                            8,
                            quint32(title.size()),
                            title.constData());
        // Placed where it asks, as a program that remembers its place is.
        quint32 hints[18] = {};
        hints[0] = 1 | 4; // a position and a size the user gave
        hints[1] = quint32(m_geometry.x());
        hints[2] = quint32(m_geometry.y());
        hints[3] = quint32(m_geometry.width());
        hints[4] = quint32(m_geometry.height());
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            m_window,
                            XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS,
                            32,
                            18,
                            hints);
        if (inTheBackground) {
            const quint32 noUserTime = 0;
            xcb_change_property(m_connection,
                                XCB_PROP_MODE_REPLACE,
                                m_window,
                                internAtom(m_connection, "_NET_WM_USER_TIME"),
                                XCB_ATOM_CARDINAL,
                                32,
                                1,
                                &noUserTime);
        }
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

    void drainEvents()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const quint8 type = event->response_type & ~0x80;
            if (type == XCB_KEY_PRESS)
                m_keysReceived.append(reinterpret_cast<xcb_key_press_event_t *>(event)->detail);
            if (type == XCB_BUTTON_PRESS)
                ++m_pressesReceived;
            if (type == XCB_FOCUS_IN) {
                const auto *focus = reinterpret_cast<xcb_focus_in_event_t *>(event);
                if (focus->mode == XCB_NOTIFY_MODE_NORMAL
                    && focus->detail != XCB_NOTIFY_DETAIL_POINTER && focus->event == m_window)
                    ++m_keyboardGiven;
            }
            std::free(event);
        }
    }

    xcb_connection_t *m_connection;
    QRect m_geometry;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    QList<xcb_keycode_t> m_keysReceived;
    int m_pressesReceived = 0;
    int m_keyboardGiven = 0;
};

} // namespace QuillstemTest

Q_DECLARE_METATYPE(QuillstemTest::OtherProgram::Activation)
