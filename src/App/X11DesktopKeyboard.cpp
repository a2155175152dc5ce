#include "X11DesktopKeyboard.h"

#include "App/X11PressReader.h"
#include "App/Xcb.h"
#include "WidgetKit/KeyboardRouter.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <optional>

#include <qpa/qplatformwindow.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace {

using Xcb::atom;
using Xcb::ourWidget;

constexpr quint32 urgencyHint = 1 << 8;
constexpr quint32 inputHint = 1 << 0;
constexpr int wmHintsFields = 9;

class X11Desktop final : public QAbstractNativeEventFilter
{
public:
    explicit X11Desktop(xcb_connection_t *connection)
        : m_connection(connection)
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        , m_activeWindow(atom(connection, "_NET_ACTIVE_WINDOW"))
        , m_supportingCheck(atom(connection, "_NET_SUPPORTING_WM_CHECK"))
        , m_supported(atom(connection, "_NET_SUPPORTED"))
        , m_state(atom(connection, "_NET_WM_STATE"))
        , m_demandsAttention(atom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION"))
        , m_restack(atom(connection, "_NET_RESTACK_WINDOW"))
        , m_currentDesktop(atom(connection, "_NET_CURRENT_DESKTOP"))
        , m_windowDesktop(atom(connection, "_NET_WM_DESKTOP"))
        , m_protocols(atom(connection, "WM_PROTOCOLS"))
        , m_takeFocus(atom(connection, "WM_TAKE_FOCUS"))
        , m_hidden(atom(connection, "_NET_WM_STATE_HIDDEN"))
        , m_inputExtension(Xcb::inputExtension(connection).value_or(0))
        , m_ours(Xcb::OurIds::of(connection))
    {
        // The active window and the workspace are properties of the root: their changes tell
        // where the user went among other programs' windows. Added to what Qt selects there.
        const auto root = xcbReply(xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, m_root), nullptr));
        const quint32 mask
                = (root ? root->your_event_mask : 0) | quint32(XCB_EVENT_MASK_PROPERTY_CHANGE);
        xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }

    // Reads the user's presses from now on; the reader tells the workspace with them.
    void readPresses(X11PressReader *presses) { m_presses = presses; }

    KeyboardRouter::Desktop desktop()
    {
        KeyboardRouter::Desktop desktop;
        desktop.foreignWindowWithKeyboard = [this] {
            return quintptr(foreignWindowWithKeyboard());
        };
        desktop.giveKeyboardToForeignWindow = [this](quintptr window) {
            return takesTheKeyboardNow(xcb_window_t(window))
                    && giveKeyboardTo(xcb_window_t(window));
        };
        desktop.foreignTakesKeyboardNow = [this](quintptr window) {
            return isViewable(xcb_window_t(window)) && takesTheKeyboardNow(xcb_window_t(window));
        };
        desktop.shownHere = [this](QWidget *window) {
            return window->windowHandle()
                    && isViewable(xcb_window_t(window->windowHandle()->winId()));
        };
        desktop.giveKeyboardDeliberately = [this](QWidget *window) {
            if (window->windowHandle() && window->isVisible())
                giveKeyboardTo(xcb_window_t(window->windowHandle()->winId()));
        };
        desktop.restackAbove = [this](QWidget *window) {
            if (!window->windowHandle() || !window->isVisible() || !hasWindowManager())
                return;
            const auto id = xcb_window_t(window->windowHandle()->winId());
            if (supports(m_restack)) {
                // Above every sibling (no sibling named, detail Above).
                askWindowManager(
                        id, m_restack, {Xcb::sourceUsersChoice, XCB_NONE, XCB_STACK_MODE_ABOVE, 0});
            } else if (window->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
                // A window manager without that request (xfwm4) carries out the window's own
                // request to be above, and gives the keyboard with it to a window that takes the
                // keyboard, never to one that told it it takes none: only such a one is asked.
                const quint32 above = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(m_connection, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            }
            xcb_flush(m_connection);
        };
        desktop.bringToCurrentWorkspace = [this](QWidget *window) {
            if (!window->windowHandle() || !hasWindowManager())
                return;
            const std::optional<quint32> current = rootCardinal(m_currentDesktop);
            if (!current)
                return;
            askWindowManager(xcb_window_t(window->windowHandle()->winId()),
                             m_windowDesktop,
                             {*current, Xcb::sourceUsersChoice, 0, 0});
            xcb_flush(m_connection);
        };
        desktop.askForAttention = [this](QWidget *window, bool ask) {
            askForAttention(window, ask);
        };
        desktop.afterPressesRead = [this](std::function<void()> read) {
            if (m_presses)
                m_presses->afterPressesRead(std::move(read));
            else
                read();
        };
        desktop.readPressesNow = [this] {
            if (m_presses)
                m_presses->readUpToNow();
        };
        return desktop;
    }

    // Tells the router, before Qt hears of it, where the keyboard went and which press was the
    // user's. A click on the status item while a modal window of ours blocks it reaches nothing of
    // ours (Qt drops it): one that a pending window waits for brings that window forward instead.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        KeyboardRouter *router = KeyboardRouter::instance();
        // What the server says of the keyboard is judged once the presses it made before are
        // told: a click on a title bar comes before the window manager's focus change it brings,
        // whichever connection is read first.
        if (saysWhereTheKeyboardIs(event) && m_presses)
            m_presses->readUpToNow();
        // Focus events another client sends say nothing of where the keyboard is.
        const bool sentByAClient = (event->response_type & 0x80) != 0;
        switch (event->response_type & ~0x80) {
        case XCB_FOCUS_IN:
            if (!sentByAClient)
                focusIn(reinterpret_cast<const xcb_focus_in_event_t *>(event));
            return false;
        case XCB_FOCUS_OUT:
            if (!sentByAClient)
                focusOut(reinterpret_cast<const xcb_focus_out_event_t *>(event));
            return false;
        case XCB_CLIENT_MESSAGE: {
            // The window manager offers the keyboard to a window of ours that takes none, as it
            // does when the user chose it on the task bar.
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (message->type == m_protocols && message->format == 32
                && message->data.data32[0] == m_takeFocus) {
                if (QWidget *window = ourWidget(message->window))
                    router->keyboardOffered(window);
                else if (m_ours.made(message->window))
                    // One of ours destroyed as it closed (the failed panel, as the terminal the
                    // user typed in went): the window manager's search stopped there all the same.
                    router->keyboardOffered(nullptr);
            }
            return false;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            // Read before Qt delivers it, and before the focus changes that come with it.
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
            router->serverClock().heard(key->time, ServerClock::Clock::now());
            if (QWidget *window = ourWidget(key->event))
                router->keyArrived(
                        window, (event->response_type & ~0x80) == XCB_KEY_PRESS, key->time);
            return false;
        }
        case XCB_PROPERTY_NOTIFY:
            propertyChanged(reinterpret_cast<const xcb_property_notify_event_t *>(event));
            return false;
        case XCB_DESTROY_NOTIFY:
            gone(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
            return false;
        case XCB_UNMAP_NOTIFY: {
            const auto *unmap = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
            if (unmap->event == unmap->window && m_watched.contains(unmap->window))
                router->foreignWindowHidden(quintptr(unmap->window));
            return false;
        }
        default:
            break;
        }
        const std::optional<Press> press = pressOf(event);
        if (!press)
            return false;
        const bool users = press->button == 1 && !press->sent;
        router->notePress(users);
        if (!isStatusItemWindow(press->window))
            return false;
        // Another client's press on the status item is nobody's click.
        if (press->sent)
            return true;
        // Qt lets no click through to the status item while a modal window of ours blocks it, its
        // menu included: the user's first or menu button brings the waiting window forward.
        const bool menuButton = press->button == 3 && !press->sent;
        if (!(users || menuButton) || !QApplication::activeModalWidget())
            return false;
        return router->bringPendingForward();
    }

private:
    // A focus change, a key, an offer of the keyboard or the window manager naming the active
    // window.
    bool saysWhereTheKeyboardIs(const xcb_generic_event_t *event) const
    {
        switch (event->response_type & ~0x80) {
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            return true;
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            return message->type == m_protocols && message->format == 32
                    && message->data.data32[0] == m_takeFocus;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *changed = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            return changed->window == m_root && changed->atom == m_activeWindow;
        }
        default:
            return false;
        }
    }

    struct Press
    {
        xcb_window_t window = XCB_NONE;
        quint32 button = 0;
        // Sent by another client, not made by the user.
        bool sent = false;
    };

    // A mouse button press: Qt asks for the input extension's events where the server has it,
    // and the core ones then come only as another client sends them.
    std::optional<Press> pressOf(const xcb_generic_event_t *event) const
    {
        const quint8 type = event->response_type & ~0x80;
        if (type == XCB_BUTTON_PRESS) {
            const auto *core = reinterpret_cast<const xcb_button_press_event_t *>(event);
            return Press{core->event, core->detail, (event->response_type & 0x80) != 0};
        }
        if (type != XCB_GE_GENERIC || m_inputExtension == 0)
            return std::nullopt;
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        if (generic->extension != m_inputExtension || generic->event_type != XCB_INPUT_BUTTON_PRESS)
            return std::nullopt;
        const auto *input = reinterpret_cast<const xcb_input_button_press_event_t *>(event);
        return Press{input->event, input->detail, (event->response_type & 0x80) != 0};
    }

    XcbReply<xcb_get_property_reply_t> property(xcb_window_t window,
                                                xcb_atom_t name,
                                                xcb_atom_t type,
                                                quint32 length)
    {
        return Xcb::property(m_connection, window, name, type, length);
    }

    // The focus came to a window of ours: the keys typed from now on reach it.
    void focusIn(const xcb_focus_in_event_t *event)
    {
        // A grab's start and end (a global shortcut's keys, a window manager's switcher) move no
        // keyboard; with no window manager, the pointer's window is not the focus.
        if (event->mode == XCB_NOTIFY_MODE_GRAB || event->mode == XCB_NOTIFY_MODE_UNGRAB
            || event->detail == XCB_NOTIFY_DETAIL_POINTER)
            return;
        if (QWidget *window = ourWidget(event->event))
            KeyboardRouter::instance()->keyboardMovedToOurs(window);
    }

    void focusOut(const xcb_focus_out_event_t *event)
    {
        if (event->mode == XCB_NOTIFY_MODE_GRAB || event->mode == XCB_NOTIFY_MODE_UNGRAB
            || event->detail == XCB_NOTIFY_DETAIL_INFERIOR
            || event->detail == XCB_NOTIFY_DETAIL_POINTER)
            return;
        // Where it went, the next focus event or the active window's name tells; the window
        // manager may have named another program's window before the focus left ours.
        if (!ourWidget(event->event))
            return;
        KeyboardRouter::instance()->keyboardMovedToNothing();
        const xcb_window_t active = rootWindowProperty(m_activeWindow);
        if (active != XCB_NONE && active != m_root && !isOurs(active) && !ourWidget(inputFocus())) {
            watch(active);
            KeyboardRouter::instance()->keyboardMovedToForeign(quintptr(active));
        }
    }

    void propertyChanged(const xcb_property_notify_event_t *event)
    {
        if (event->window != m_root)
            return;
        KeyboardRouter *router = KeyboardRouter::instance();
        if (event->atom == m_currentDesktop) {
            // The press reader tells it, in its place among the presses.
            if (!m_presses)
                router->workspaceChanged();
            return;
        }
        if (event->atom != m_activeWindow)
            return;
        // The window manager names the window it gives the keyboard: another program's, which
        // we follow from here, or none. Ours are told by their own focus events, which the
        // window manager's name does not always follow (a window offered the keyboard that
        // takes none).
        const xcb_window_t active = rootWindowProperty(m_activeWindow);
        if (active != XCB_NONE && active != m_root && !isOurs(active)) {
            // Any client may write that property: while the X server still has the focus in a
            // window of ours, the keys still go there.
            if (ourWidget(inputFocus()))
                return;
            watch(active);
            router->keyboardMovedToForeign(quintptr(active));
            return;
        }
        if (active == XCB_NONE && !ourWidget(inputFocus()))
            router->keyboardMovedToNothing();
    }

    // Another program's window we follow was destroyed: its id may be another window's next.
    void gone(xcb_window_t window)
    {
        if (m_watched.remove(window))
            KeyboardRouter::instance()->foreignWindowGone(quintptr(window));
    }

    // Told when that window of another program goes. Selecting on another client's window
    // changes nothing for it; one already gone answers an error, taken here and dropped.
    void watch(xcb_window_t window)
    {
        if (m_watched.contains(window))
            return;
        const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_generic_error_t *error
                = xcb_request_check(m_connection,
                                    xcb_change_window_attributes_checked(
                                            m_connection, window, XCB_CW_EVENT_MASK, &mask));
        if (error) {
            std::free(error);
            KeyboardRouter::instance()->foreignWindowGone(quintptr(window));
            return;
        }
        m_watched.insert(window);
    }

    xcb_window_t inputFocus()
    {
        const auto focus = xcbReply(xcb_get_input_focus_reply(
                m_connection, xcb_get_input_focus(m_connection), nullptr));
        return focus ? focus->focus : xcb_window_t(XCB_NONE);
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

    bool isOurs(xcb_window_t window) const { return m_ours.made(window); }

    bool isViewable(xcb_window_t window)
    {
        const auto attributes = xcbReply(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // A window the root names by that property, as the window manager keeps it; none when unset.
    xcb_window_t rootWindowProperty(xcb_atom_t property)
    {
        return Xcb::single(m_connection, m_root, property, XCB_ATOM_WINDOW).value_or(XCB_NONE);
    }

    std::optional<quint32> rootCardinal(xcb_atom_t property)
    {
        return Xcb::single(m_connection, m_root, property, XCB_ATOM_CARDINAL);
    }

    bool hasWindowManager() { return rootWindowProperty(m_supportingCheck) != XCB_NONE; }

    // Whether the window manager says it carries out that request.
    bool supports(xcb_atom_t request)
    {
        return Xcb::lists(m_connection, m_root, m_supported, request, 1024);
    }

    xcb_window_t foreignWindowWithKeyboard()
    {
        xcb_window_t window = XCB_NONE;
        if (hasWindowManager()) {
            window = rootWindowProperty(m_activeWindow);
        } else {
            window = inputFocus();
        }
        // None, the pointer's root and the root are no program's window.
        if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == m_root
            || isOurs(window))
            return XCB_NONE;
        // Followed like every other: once it goes, its id may be a stranger's.
        watch(window);
        return m_watched.contains(window) ? window : xcb_window_t(XCB_NONE);
    }

    // Whether another program's window can take the keyboard the user's way now: still on the
    // workspace they are on, not minimized, and taking input at all (a clock does not).
    bool takesTheKeyboardNow(xcb_window_t window)
    {
        if (Xcb::lists(m_connection, window, m_state, m_hidden))
            return false;
        constexpr quint32 everyWorkspace = 0xFFFFFFFF;
        const std::optional<quint32> workspace = rootCardinal(m_currentDesktop);
        const std::optional<quint32> on
                = Xcb::single(m_connection, window, m_windowDesktop, XCB_ATOM_CARDINAL);
        if (workspace && on && *on != *workspace && *on != everyWorkspace)
            return false;
        // A window that takes focus itself when offered it takes input whatever its hints say.
        if (Xcb::lists(m_connection, window, m_protocols, m_takeFocus))
            return true;
        // Without hints, window managers give it the keyboard.
        const auto hints = property(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 2);
        if (!hints || hints->format != 32 || xcb_get_property_value_length(hints.get()) < 8)
            return true;
        const auto *values = static_cast<const quint32 *>(xcb_get_property_value(hints.get()));
        return !(values[0] & inputHint) || values[1] != 0;
    }

    bool giveKeyboardTo(xcb_window_t window)
    {
        if (!isViewable(window))
            return false;
        if (hasWindowManager()) {
            if (m_presses)
                m_presses->askedForByUs(window);
            askWindowManager(
                    window, m_activeWindow, {Xcb::sourceUsersChoice, XCB_CURRENT_TIME, 0, 0});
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
        askWindowManager(id, m_state, {addOrRemove, m_demandsAttention, 0, Xcb::sourceUsersChoice});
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
        const auto reply = property(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, wmHintsFields);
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
    xcb_atom_t m_supported;
    xcb_atom_t m_state;
    xcb_atom_t m_demandsAttention;
    xcb_atom_t m_restack;
    xcb_atom_t m_currentDesktop;
    xcb_atom_t m_windowDesktop;
    xcb_atom_t m_protocols;
    xcb_atom_t m_takeFocus;
    xcb_atom_t m_hidden;
    quint8 m_inputExtension = 0;
    Xcb::OurIds m_ours;
    // Where the user's presses are read; none without the input extension.
    X11PressReader *m_presses = nullptr;
    // Other programs' windows whose going we are told of.
    QSet<xcb_window_t> m_watched;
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
    installed->readPresses(X11PressReader::start(x11->connection(), qApp));
    router->setDesktop(installed->desktop());
    qApp->installNativeEventFilter(installed);
}

} // namespace X11DesktopKeyboard
