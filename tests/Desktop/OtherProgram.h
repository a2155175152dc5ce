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
        m_window = xcb_generate_id(m_connection);
        const quint32 events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE
                | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS;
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
        hints[1] = quint32(geometry.x());
        hints[2] = quint32(geometry.y());
        hints[3] = quint32(geometry.width());
        hints[4] = quint32(geometry.height());
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            m_window,
                            XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS,
                            32,
                            18,
                            hints);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~OtherProgram() { xcb_disconnect(m_connection); }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    xcb_window_t window() const { return m_window; }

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
            xcb_client_message_event_t request{};
            request.response_type = XCB_CLIENT_MESSAGE;
            request.format = 32;
            request.window = m_window;
            request.type = atom("_NET_ACTIVE_WINDOW");
            request.data.data32[0] = 2; // from a pager, which the window manager obeys
            request.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_connection,
                           0,
                           m_root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT
                                   | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&request));
        }
        xcb_flush(m_connection);
        return waitUntil([this] { return hasKeyboard(); });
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
    void drainEvents()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & ~0x80) == XCB_KEY_PRESS)
                m_keysReceived.append(reinterpret_cast<xcb_key_press_event_t *>(event)->detail);
            std::free(event);
        }
    }

    xcb_atom_t atom(const char *name) { return internAtom(m_connection, name); }

    xcb_connection_t *m_connection;
    QRect m_geometry;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    QList<xcb_keycode_t> m_keysReceived;
};

} // namespace QuillstemTest

Q_DECLARE_METATYPE(QuillstemTest::OtherProgram::Activation)
