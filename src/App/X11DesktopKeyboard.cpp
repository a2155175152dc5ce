#include "X11DesktopKeyboard.h"

#include "WidgetKit/KeyboardRouter.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <qpa/qplatformwindow.h>
#include <xcb/xcb.h>

namespace {

template<typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

constexpr quint32 urgencyHint = 1 << 8;
constexpr int wmHintsFields = 9;
// The source of an activation request that window managers obey without a time of theirs: the
// user's own choice of a window, as a pager or a task bar asks for it.
constexpr quint32 fromTheUser = 2;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const ReplyPointer<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name),
                                  nullptr),
            &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

class X11Desktop final : public QAbstractNativeEventFilter
{
public:
    explicit X11Desktop(xcb_connection_t *connection)
        : m_connection(connection)
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        , m_activeWindow(atom(connection, "_NET_ACTIVE_WINDOW"))
        , m_supportingCheck(atom(connection, "_NET_SUPPORTING_WM_CHECK"))
        , m_state(atom(connection, "_NET_WM_STATE"))
        , m_demandsAttention(atom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION"))
        , m_restack(atom(connection, "_NET_RESTACK_WINDOW"))
    {
        const QByteArray name("XInputExtension");
        const ReplyPointer<xcb_query_extension_reply_t> extension(
                xcb_query_extension_reply(
                        connection,
                        xcb_query_extension(connection, quint16(name.size()), name.constData()),
                        nullptr),
                &std::free);
        if (extension && extension->present)
            m_inputExtension = extension->major_opcode;
    }

    KeyboardRouter::Desktop desktop()
    {
        KeyboardRouter::Desktop desktop;
        desktop.foreignWindowWithKeyboard = [this] {
            return quintptr(foreignWindowWithKeyboard());
        };
        desktop.giveKeyboardToForeignWindow = [this](quintptr window) {
            return giveKeyboardTo(xcb_window_t(window));
        };
        desktop.giveKeyboardDeliberately = [this](QWidget *window) {
            if (window->windowHandle() && window->isVisible())
                giveKeyboardTo(xcb_window_t(window->windowHandle()->winId()));
        };
        desktop.raiseDeliberately = [this](QWidget *window) {
            if (!window->windowHandle() || !window->isVisible() || !hasWindowManager())
                return;
            // Above every sibling (no sibling named, detail Above).
            askWindowManager(xcb_window_t(window->windowHandle()->winId()),
                             m_restack,
                             {fromTheUser, XCB_NONE, XCB_STACK_MODE_ABOVE, 0});
            xcb_flush(m_connection);
        };
        desktop.askForAttention = [this](QWidget *window, bool ask) {
            askForAttention(window, ask);
        };
        return desktop;
    }

    // A click on the status item while a modal window of ours blocks it reaches nothing of ours:
    // Qt drops it. One that a pending window waits for brings that window forward instead.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const xcb_window_t pressed
                = pressedWindow(static_cast<const xcb_generic_event_t *>(message));
        if (pressed == XCB_NONE || !QApplication::activeModalWidget()
            || !isStatusItemWindow(pressed))
            return false;
        return KeyboardRouter::instance()->bringPendingForward();
    }

private:
    // The window a mouse button was pressed in: Qt asks for the input extension's events where
    // the server has it, and the core ones then never come.
    xcb_window_t pressedWindow(const xcb_generic_event_t *event) const
    {
        const quint8 type = event->response_type & ~0x80;
        if (type == XCB_BUTTON_PRESS)
            return reinterpret_cast<const xcb_button_press_event_t *>(event)->event;
        if (type != XCB_GE_GENERIC || m_inputExtension == 0)
            return XCB_NONE;
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        constexpr quint16 inputButtonPress = 4;
        if (generic->extension != m_inputExtension || generic->event_type != inputButtonPress)
            return XCB_NONE;
        // The event window follows the time, the button and the root in that event's layout.
        constexpr std::size_t eventWindowOffset = 24;
        xcb_window_t window = XCB_NONE;
        std::memcpy(
                &window, reinterpret_cast<const char *>(event) + eventWindowOffset, sizeof window);
        return window;
    }

    static bool isStatusItemWindow(xcb_window_t window)
    {
        // Docked in the tray, its window is no longer a top-level one.
        for (const QWindow *each : QGuiApplication::allWindows()) {
            if (each->handle() && xcb_window_t(each->winId()) == window)
                return each->objectName() == QLatin1String("QSystemTrayIconSysWindow");
        }
        return false;
    }

    static bool isOurs(xcb_window_t window)
    {
        for (const QWindow *each : QGuiApplication::topLevelWindows()) {
            if (each->handle() && xcb_window_t(each->winId()) == window)
                return true;
        }
        return false;
    }

    // A window the root names by that property, as the window manager keeps it; none when unset.
    xcb_window_t rootWindowProperty(xcb_atom_t property)
    {
        const ReplyPointer<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(
                        m_connection,
                        xcb_get_property(m_connection, 0, m_root, property, XCB_ATOM_WINDOW, 0, 1),
                        nullptr),
                &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return XCB_NONE;
        return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    }

    bool hasWindowManager() { return rootWindowProperty(m_supportingCheck) != XCB_NONE; }

    xcb_window_t foreignWindowWithKeyboard()
    {
        xcb_window_t window = XCB_NONE;
        if (hasWindowManager()) {
            window = rootWindowProperty(m_activeWindow);
        } else {
            const ReplyPointer<xcb_get_input_focus_reply_t> focus(
                    xcb_get_input_focus_reply(
                            m_connection, xcb_get_input_focus(m_connection), nullptr),
                    &std::free);
            if (focus)
                window = focus->focus;
        }
        // None, the pointer's root and the root are no program's window.
        if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == m_root
            || isOurs(window))
            return XCB_NONE;
        return window;
    }

    bool giveKeyboardTo(xcb_window_t window)
    {
        const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(
                        m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
                &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return false;
        if (hasWindowManager()) {
            askWindowManager(window, m_activeWindow, {fromTheUser, XCB_CURRENT_TIME, 0, 0});
        } else {
            xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        }
        xcb_flush(m_connection);
        return true;
    }

    // Asked of the window manager directly: Qt asks only for a window it does not name active,
    // and names one active that the window manager offered the focus it did not take. Qt's own
    // alert is dropped, which it would keep past the window's withdrawal and take for one still
    // shown.
    void askForAttention(QWidget *widget, bool ask)
    {
        QWindow *window = widget->windowHandle();
        if (!window || !window->handle())
            return;
        window->handle()->setAlertState(false);
        const auto id = xcb_window_t(window->winId());
        const quint32 addOrRemove = ask ? 1 : 0;
        askWindowManager(id, m_state, {addOrRemove, m_demandsAttention, 0, fromTheUser});
        setUrgency(id, ask);
        xcb_flush(m_connection);
    }

    // A request about one of the windows it manages, as the freedesktop hints send them.
    void askWindowManager(xcb_window_t window, xcb_atom_t type, std::array<quint32, 4> data)
    {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = type;
        std::copy(data.cbegin(), data.cend(), request.data.data32);
        xcb_send_event(m_connection,
                       0,
                       m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&request));
    }

    void setUrgency(xcb_window_t window, bool urgent)
    {
        const ReplyPointer<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(m_connection,
                                       xcb_get_property(m_connection,
                                                        0,
                                                        window,
                                                        XCB_ATOM_WM_HINTS,
                                                        XCB_ATOM_WM_HINTS,
                                                        0,
                                                        wmHintsFields),
                                       nullptr),
                &std::free);
        quint32 hints[wmHintsFields] = {};
        if (reply && reply->format == 32) {
            const int length
                    = std::min(xcb_get_property_value_length(reply.get()) / 4, wmHintsFields);
            const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
            std::copy(values, values + length, hints);
        }
        const quint32 flags = urgent ? hints[0] | urgencyHint : hints[0] & ~urgencyHint;
        if (flags == hints[0] && reply)
            return;
        hints[0] = flags;
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            window,
                            XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS,
                            32,
                            wmHintsFields,
                            hints);
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_activeWindow;
    xcb_atom_t m_supportingCheck;
    xcb_atom_t m_state;
    xcb_atom_t m_demandsAttention;
    xcb_atom_t m_restack;
    quint8 m_inputExtension = 0;
};

} // namespace

namespace X11DesktopKeyboard {

void install()
{
    KeyboardRouter *router = KeyboardRouter::instance();
    static X11Desktop *installed = nullptr;
    if (installed)
        return;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // Lives as long as the application's connection: to the process's end.
    installed = new X11Desktop(x11->connection());
    router->setDesktop(installed->desktop());
    qApp->installNativeEventFilter(installed);
}

} // namespace X11DesktopKeyboard
