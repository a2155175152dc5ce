#pragma once

#include "support/CoroutineTest.h"
#include "support/XAtoms.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace QuillstemTest {

// A window of another program, created, named and placed where it asks (as a program that
// remembers its place is), not mapped yet; `inTheBackground`: opened by no act of the user's (no
// user time), so that the window manager gives it no keyboard.
inline void createProgramWindow(xcb_connection_t *connection,
                                xcb_window_t window,
                                QRect geometry,
                                const QByteArray &title,
                                quint32 events,
                                bool inTheBackground)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_create_window(connection,
                      XCB_COPY_FROM_PARENT,
                      window,
                      root,
                      qint16(geometry.x()),
                      qint16(geometry.y()),
                      quint16(geometry.width()),
                      quint16(geometry.height()),
                      0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK,
                      &events);
    xcb_change_property(connection,
                        XCB_PROP_MODE_REPLACE,
                        window,
                        XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING,
                        8,
                        quint32(title.size()),
                        title.constData());
    quint32 hints[18] = {};
    hints[0] = 1 | 4; // a position and a size the user gave
    hints[1] = quint32(geometry.x());
    hints[2] = quint32(geometry.y());
    hints[3] = quint32(geometry.width());
    hints[4] = quint32(geometry.height());
    xcb_change_property(connection,
                        XCB_PROP_MODE_REPLACE,
                        window,
                        XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS,
                        32,
                        18,
                        hints);
    if (inTheBackground) {
        const quint32 noUserTime = 0;
        xcb_change_property(connection,
                            XCB_PROP_MODE_REPLACE,
                            window,
                            internAtom(connection, "_NET_WM_USER_TIME"),
                            XCB_ATOM_CARDINAL,
                            32,
                            1,
                            &noUserTime);
    }
}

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

    // Gives the window the keyboard as the user does; true once the X server says it has it,
    // else whyNot() says which step failed and what was seen.
    [[nodiscard]] bool takeKeyboard(Activation activation)
    {
        m_whyNot.clear();
        QPoint clickedAt;
        if (activation == Activation::click) {
            // Clicked where the window is now, once the window manager has placed it: where it
            // asked to be is beside it once framed, and wherever it was before a move.
            std::optional<QPoint> inside;
            QString notReady;
            if (!waitUntil([&] {
                    inside = pointToClick(notReady);
                    return inside.has_value();
                })) {
                m_whyNot = QStringLiteral("it was never ready for a click: ") + notReady;
                return false;
            }
            clickedAt = *inside;
            xcb_test_fake_input(m_connection,
                                XCB_MOTION_NOTIFY,
                                0,
                                XCB_CURRENT_TIME,
                                m_root,
                                qint16(clickedAt.x()),
                                qint16(clickedAt.y()),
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
        if (waitUntil([this] { return hasKeyboard(); }))
            return true;
        m_whyNot = (activation == Activation::click ? QStringLiteral("clicked at %1,%2, ")
                                                              .arg(clickedAt.x())
                                                              .arg(clickedAt.y())
                                                    : QStringLiteral("activated from a pager, "))
                + QStringLiteral("it never got the keyboard: ") + describeScreen();
        return false;
    }

    // Where a click lands in the window now, once the window manager has placed it; none before.
    std::optional<QPoint> whereToClick()
    {
        QString notReady;
        return pointToClick(notReady);
    }

    // Why the last takeKeyboard() failed; empty after one that did not.
    QString whyNot() const { return m_whyNot; }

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
    template<typename Reply>
    using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

    // A point of the window no other window covers, once it is viewable and, while a window
    // manager runs, framed; none, and `notReady` says why, before that.
    std::optional<QPoint> pointToClick(QString &notReady)
    {
        drainEvents();
        if (!isViewable(m_connection, m_window)) {
            notReady = QStringLiteral("0x%1 is not viewable").arg(m_window, 0, 16);
            return std::nullopt;
        }
        const xcb_window_t frame = topLevelOf(m_window);
        if (frame == m_window && windowManagerRuns()) {
            notReady = QStringLiteral("0x%1 is not framed by the window manager yet")
                               .arg(m_window, 0, 16);
            return std::nullopt;
        }
        const QRect window = onScreen(m_window);
        if (window.isEmpty()) {
            notReady = QStringLiteral("0x%1 has no place on the screen").arg(m_window, 0, 16);
            return std::nullopt;
        }
        // What lies above its frame catches a click there first.
        QList<QRect> above;
        QStringList aboveNames;
        const Owned<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr),
                &std::free);
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            const int count = xcb_query_tree_children_length(tree.get());
            const int own = int(std::find(children, children + count, frame) - children);
            for (int index = own + 1; index < count; ++index) {
                if (!isViewable(m_connection, children[index]))
                    continue;
                const QRect covering = onScreen(children[index]);
                if (covering.intersects(window)) {
                    above.append(covering);
                    aboveNames.append(describe(children[index], covering));
                }
            }
        }
        // Its middle first, as a person clicks; then the rest of it.
        QList<QPoint> candidates{window.center()};
        for (const int x : {1, 2, 3}) {
            for (const int y : {1, 2, 3})
                candidates.append(window.topLeft()
                                  + QPoint(window.width() * x / 4, window.height() * y / 4));
        }
        for (const QPoint candidate : std::as_const(candidates)) {
            if (std::none_of(above.cbegin(), above.cend(), [&](const QRect &covering) {
                    return covering.contains(candidate);
                }))
                return candidate;
        }
        notReady = QStringLiteral("%1 is covered by %2")
                           .arg(describe(m_window, window), aboveNames.join(QStringLiteral(", ")));
        return std::nullopt;
    }

    // The window's ancestor that is a child of the root window: its frame, when it has one.
    xcb_window_t topLevelOf(xcb_window_t window)
    {
        for (;;) {
            const Owned<xcb_query_tree_reply_t> tree(
                    xcb_query_tree_reply(
                            m_connection, xcb_query_tree(m_connection, window), nullptr),
                    &std::free);
            if (!tree || tree->parent == m_root || tree->parent == XCB_NONE)
                return window;
            window = tree->parent;
        }
    }

    bool windowManagerRuns()
    {
        const Owned<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(
                        m_connection,
                        xcb_get_property(m_connection,
                                         0,
                                         m_root,
                                         internAtom(m_connection, "_NET_SUPPORTING_WM_CHECK"),
                                         XCB_ATOM_WINDOW,
                                         0,
                                         1),
                        nullptr),
                &std::free);
        return reply && xcb_get_property_value_length(reply.get()) > 0;
    }

    // Where the window lies on the screen, its border included.
    QRect onScreen(xcb_window_t window)
    {
        const Owned<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(
                        m_connection, xcb_get_geometry(m_connection, window), nullptr),
                &std::free);
        const Owned<xcb_translate_coordinates_reply_t> origin(
                xcb_translate_coordinates_reply(
                        m_connection,
                        xcb_translate_coordinates(m_connection, window, m_root, 0, 0),
                        nullptr),
                &std::free);
        if (!geometry || !origin)
            return {};
        return QRect(origin->dst_x - geometry->border_width,
                     origin->dst_y - geometry->border_width,
                     geometry->width + 2 * geometry->border_width,
                     geometry->height + 2 * geometry->border_width);
    }

    static QString describe(xcb_window_t window, QRect place)
    {
        return QStringLiteral("0x%1 at %2,%3 %4x%5")
                .arg(window, 0, 16)
                .arg(place.x())
                .arg(place.y())
                .arg(place.width())
                .arg(place.height());
    }

    // Where the window, the pointer and the keyboard are, for a failure's message.
    QString describeScreen()
    {
        const Owned<xcb_query_pointer_reply_t> pointer(
                xcb_query_pointer_reply(
                        m_connection, xcb_query_pointer(m_connection, m_root), nullptr),
                &std::free);
        const Owned<xcb_get_input_focus_reply_t> focus(
                xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr),
                &std::free);
        const xcb_window_t frame = topLevelOf(m_window);
        return QStringLiteral("the window %1 (viewable %2) in the frame 0x%3; the pointer at "
                              "%4,%5 over 0x%6; the X focus on 0x%7")
                .arg(describe(m_window, onScreen(m_window)))
                .arg(isViewable(m_connection, m_window))
                .arg(frame, 0, 16)
                .arg(pointer ? pointer->root_x : -1)
                .arg(pointer ? pointer->root_y : -1)
                .arg(pointer ? pointer->child : 0, 0, 16)
                .arg(focus ? focus->focus : 0, 0, 16);
    }

    void open(xcb_window_t id, bool inTheBackground = false)
    {
        m_window = id;
        const quint32 events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE
                | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS;
        createProgramWindow(m_connection,
                            m_window,
                            m_geometry,
                            QByteArrayLiteral("Another Program"),
                            events,
                            inTheBackground);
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
    QString m_whyNot;
};

} // namespace QuillstemTest

Q_DECLARE_METATYPE(QuillstemTest::OtherProgram::Activation)
