#include "X11DesktopKeyboard.h"

#include "App/X11PressReader.h"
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
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <qpa/qplatformwindow.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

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
        , m_supported(atom(connection, "_NET_SUPPORTED"))
        , m_state(atom(connection, "_NET_WM_STATE"))
        , m_demandsAttention(atom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION"))
        , m_restack(atom(connection, "_NET_RESTACK_WINDOW"))
        , m_currentDesktop(atom(connection, "_NET_CURRENT_DESKTOP"))
        , m_windowDesktop(atom(connection, "_NET_WM_DESKTOP"))
        , m_protocols(atom(connection, "WM_PROTOCOLS"))
        , m_takeFocus(atom(connection, "WM_TAKE_FOCUS"))
        , m_clientsStacked(atom(connection, "_NET_CLIENT_LIST_STACKING"))
        , m_windowType(atom(connection, "_NET_WM_WINDOW_TYPE"))
        , m_typeNormal(atom(connection, "_NET_WM_WINDOW_TYPE_NORMAL"))
        , m_typeDialog(atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG"))
        , m_hidden(atom(connection, "_NET_WM_STATE_HIDDEN"))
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
        // The active window and the workspace are properties of the root: their changes tell
        // where the user went among other programs' windows. Added to what Qt selects there.
        const ReplyPointer<xcb_get_window_attributes_reply_t> root(
                xcb_get_window_attributes_reply(
                        connection, xcb_get_window_attributes(connection, m_root), nullptr),
                &std::free);
        const quint32 mask
                = (root ? root->your_event_mask : 0) | quint32(XCB_EVENT_MASK_PROPERTY_CHANGE);
        xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }

    // Reads the user's presses from now on.
    void readPresses(X11PressReader *presses)
    {
        m_presses = presses;
        if (m_presses)
            m_presses->facts().workspaceIs(rootCardinal(m_currentDesktop));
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
        desktop.restackAbove = [this](QWidget *window) {
            if (!window->windowHandle() || !window->isVisible() || !hasWindowManager())
                return;
            const auto id = xcb_window_t(window->windowHandle()->winId());
            if (supports(m_restack)) {
                // Above every sibling (no sibling named, detail Above).
                askWindowManager(id, m_restack, {fromTheUser, XCB_NONE, XCB_STACK_MODE_ABOVE, 0});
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
                             {*current, fromTheUser, 0, 0});
            xcb_flush(m_connection);
        };
        desktop.askForAttention = [this](QWidget *window, bool ask) {
            askForAttention(window, ask);
        };
        desktop.passKeyboardOn = [this](QWidget *) {
            if (const xcb_window_t next = topmostForeignWindow(); next != XCB_NONE)
                giveKeyboardTo(next);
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
            }
            return false;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            // Read before Qt delivers it, and before the focus changes that come with it.
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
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
            if (unmap->event == unmap->window)
                gone(unmap->window);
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
        constexpr quint16 inputButtonPress = 4;
        if (generic->extension != m_inputExtension || generic->event_type != inputButtonPress)
            return std::nullopt;
        // The button follows the device and the time in that event's layout, the event window
        // the button and the root.
        constexpr std::size_t buttonOffset = 16;
        constexpr std::size_t eventWindowOffset = 24;
        Press press;
        const auto *bytes = reinterpret_cast<const char *>(event);
        std::memcpy(&press.button, bytes + buttonOffset, sizeof press.button);
        std::memcpy(&press.window, bytes + eventWindowOffset, sizeof press.window);
        press.sent = (event->response_type & 0x80) != 0;
        return press;
    }

    // Up to `length` values of a window's property of that type; none when unset or gone.
    ReplyPointer<xcb_get_property_reply_t> property(xcb_window_t window,
                                                    xcb_atom_t name,
                                                    xcb_atom_t type,
                                                    quint32 length)
    {
        return ReplyPointer<xcb_get_property_reply_t>(
                xcb_get_property_reply(
                        m_connection,
                        xcb_get_property(m_connection, 0, window, name, type, 0, length),
                        nullptr),
                &std::free);
    }

    // Whether a window's list of atoms (up to `length` of them) holds that one.
    bool lists(xcb_window_t window, xcb_atom_t name, xcb_atom_t atom, quint32 length)
    {
        const auto reply = property(window, name, XCB_ATOM_ATOM, length);
        if (!reply || reply->format != 32)
            return false;
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::find(atoms, atoms + count, atom) != atoms + count;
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
            if (m_presses)
                m_presses->facts().workspaceIs(rootCardinal(m_currentDesktop));
            else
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

    // Another program's window we follow went: closed, or unmapped (minimized, withdrawn). Its
    // id may be another window's next.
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
        const ReplyPointer<xcb_get_input_focus_reply_t> focus(
                xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr),
                &std::free);
        return focus ? focus->focus : xcb_window_t(XCB_NONE);
    }

    static QWidget *ourWidget(xcb_window_t window)
    {
        if (window == XCB_NONE)
            return nullptr;
        for (QWidget *each : QApplication::topLevelWidgets()) {
            if (each->windowHandle() && each->windowHandle()->handle()
                && xcb_window_t(each->windowHandle()->winId()) == window)
                return each;
        }
        return nullptr;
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
        const auto reply = this->property(m_root, property, XCB_ATOM_WINDOW, 1);
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return XCB_NONE;
        return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    }

    std::optional<quint32> rootCardinal(xcb_atom_t property)
    {
        const auto reply = this->property(m_root, property, XCB_ATOM_CARDINAL, 1);
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return std::nullopt;
        return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    }

    bool hasWindowManager() { return rootWindowProperty(m_supportingCheck) != XCB_NONE; }

    // Whether the window manager says it carries out that request.
    bool supports(xcb_atom_t request) { return lists(m_root, m_supported, request, 1024); }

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
        // Followed like every other: once it goes, its id may be a stranger's.
        watch(window);
        return m_watched.contains(window) ? window : xcb_window_t(XCB_NONE);
    }

    // Another program's window the user may type in, the topmost of them on the workspace they are
    // on, as the window manager stacks them: where its own choice would have gone without ours.
    xcb_window_t topmostForeignWindow()
    {
        const auto reply = property(m_root, m_clientsStacked, XCB_ATOM_WINDOW, 4096);
        if (!reply || reply->format != 32)
            return XCB_NONE;
        const auto *clients
                = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        const std::optional<quint32> workspace = rootCardinal(m_currentDesktop);
        constexpr quint32 everyWorkspace = 0xFFFFFFFF;
        // Bottom to top in that list.
        for (int each = count - 1; each >= 0; --each) {
            const xcb_window_t window = clients[each];
            if (isOurs(window) || lists(window, m_state, m_hidden, 64))
                continue;
            const auto type = property(window, m_windowType, XCB_ATOM_ATOM, 16);
            if (type && type->format == 32 && xcb_get_property_value_length(type.get()) >= 4) {
                const xcb_atom_t first
                        = *static_cast<const xcb_atom_t *>(xcb_get_property_value(type.get()));
                if (first != m_typeNormal && first != m_typeDialog)
                    continue;
            }
            const auto desktop = property(window, m_windowDesktop, XCB_ATOM_CARDINAL, 1);
            if (workspace && desktop && xcb_get_property_value_length(desktop.get()) == 4) {
                const quint32 on
                        = *static_cast<const quint32 *>(xcb_get_property_value(desktop.get()));
                if (on != *workspace && on != everyWorkspace)
                    continue;
            }
            return window;
        }
        return XCB_NONE;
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
            if (m_presses)
                m_presses->askedForByUs(window);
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
    xcb_atom_t m_clientsStacked;
    xcb_atom_t m_windowType;
    xcb_atom_t m_typeNormal;
    xcb_atom_t m_typeDialog;
    xcb_atom_t m_hidden;
    quint8 m_inputExtension = 0;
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
