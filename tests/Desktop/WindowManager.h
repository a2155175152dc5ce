#pragma once

#include "WidgetKit/KeyboardRouter.h"
#include "support/CoroutineTest.h"
#include "support/TestBounds.h"
#include "support/XAtoms.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScopeGuard>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>
#include <xcb/xcb.h>

namespace QuillstemTest {

// A real window manager (openbox) on the test's own X server, for the tests that need one: it
// withdraws, maps, stacks and focuses our windows as a desktop does, and keeps the freedesktop
// state it was asked for. Started by a test class and stopped after it; the other tests run on
// the bare server as before. What it says of a window is read from the X server, as a pager or a
// taskbar reads it.
class WindowManager
{
public:
    WindowManager()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        // A request for the keyboard lapses when the user goes elsewhere, and after a moment a
        // person takes; under the sanitizers on a loaded machine the window manager's answer
        // may take longer than that to reach the application, and no row here checks the moment
        // itself (the model desktop does, on its own clock).
        KeyboardRouter::instance()->setRequestLifetime(
                QuillstemTest::hangBound(std::chrono::seconds(20)));
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
    }
    ~WindowManager()
    {
        stop();
        xcb_disconnect(m_connection);
    }
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // Empty once it runs and has taken the screen, else why not. Openbox, unless
    // QUILLSTEM_TEST_WINDOW_MANAGER names metacity or xfwm4, which a developer installs to walk
    // the same rows under them by hand.
    QString start()
    {
        const QString name
                = qEnvironmentVariable("QUILLSTEM_TEST_WINDOW_MANAGER", QStringLiteral("openbox"));
        QStringList arguments{QStringLiteral("--sm-disable")};
        if (name == u"metacity")
            arguments.append(QStringLiteral("--no-composite"));
        else if (name == u"xfwm4")
            arguments = QStringList{QStringLiteral("--compositor=off"),
                                    QStringLiteral("--sm-client-disable")};
        else if (name != u"openbox")
            return QStringLiteral("no such window manager here: ") + name;
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty())
            return name + QStringLiteral(" is not installed (scripts/install-packages)");
        if (xcb_connection_has_error(m_connection))
            return QStringLiteral("no X server");
        // xfwm4 reads its settings from their service on the session bus and leaves at once
        // without one: it gets a bus of its own, which goes with it.
        if (name == u"xfwm4") {
            const QString failure = startSessionBus();
            if (!failure.isEmpty())
                return failure;
        }
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted())
            return m_process.errorString();
        // It has taken the screen once it names itself on the root window, and Qt acts on that
        // (asks it to activate windows) once it has read what it supports.
        if (!waitUntil([this] {
                return m_process.state() == QProcess::Running
                        && rootWindowProperty("_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) != 0
                        && supportsActivation();
            }))
            return name + QStringLiteral(" did not take the screen");
        // It names itself before it handles events, and what it is sent while it starts may go
        // unanswered: once it answers, it manages windows.
        for (int ask = 0; ask < 20; ++ask) {
            if (roundTrip(std::chrono::milliseconds(250)))
                return {};
        }
        return name + QStringLiteral(" does not answer");
    }

    void stop()
    {
        const auto end = [](QProcess &process) {
            process.terminate();
            if (!process.waitForFinished(hangBoundMs(10000))) {
                process.kill();
                process.waitForFinished();
            }
        };
        // Its bus last, once it has gone.
        const auto endBus = qScopeGuard([&] {
            if (m_sessionBus.state() != QProcess::NotRunning)
                end(m_sessionBus);
        });
        if (m_process.state() == QProcess::NotRunning)
            return;
        end(m_process);
        // Gone, it leaves the bare server as it was, for the tests that follow: no window
        // manager named, nothing supported.
        for (const char *name :
             {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW"})
            xcb_delete_property(m_connection, m_root, atom(name));
        xcb_flush(m_connection);
        (void)waitUntil([this] { return !supportsActivation(); });
    }

    // Returns once the window manager has handled everything our application asked of the X
    // server before: it answers a request for a new window's frame only after the events that
    // came before it.
    [[nodiscard]] bool roundTrip(std::chrono::milliseconds bound = defaultTaskTimeout)
    {
        QGuiApplicationPrivate::platformIntegration()->sync();
        const xcb_window_t probe = xcb_generate_id(m_connection);
        const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection,
                          XCB_COPY_FROM_PARENT,
                          probe,
                          m_root,
                          0,
                          0,
                          1,
                          1,
                          0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK,
                          &events);
        askWindowManager(m_connection, probe, "_NET_REQUEST_FRAME_EXTENTS", {});
        const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
        bool answered = false;
        const bool done = waitUntil(
                [&] {
                    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                        if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
                            const auto *notify
                                    = reinterpret_cast<xcb_property_notify_event_t *>(event);
                            answered = answered
                                    || (notify->window == probe && notify->atom == extents);
                        }
                        std::free(event);
                    }
                    return answered;
                },
                bound);
        xcb_destroy_window(m_connection, probe);
        xcb_flush(m_connection);
        // What Qt does on the window manager's answers (an expose, a focus, where a window lies)
        // is done too.
        return done && qtHasCaughtUp(bound);
    }

    // Returns once Qt has handled every event the X server sent it before now. Qt reads them on
    // a thread of its own and handles them later, and a property changed on the root window
    // reaches it after all of them.
    [[nodiscard]] bool qtHasCaughtUp(std::chrono::milliseconds bound = defaultTaskTimeout)
    {
        const xcb_atom_t mark = atom("_QUILLSTEM_TEST_CAUGHT_UP");
        MarkSeen seen(m_root, mark);
        QCoreApplication::instance()->installNativeEventFilter(&seen);
        const quint32 value = ++m_marks;
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            m_root,
                            mark,
                            XCB_ATOM_CARDINAL,
                            32,
                            1,
                            &value);
        xcb_flush(m_connection);
        const bool caughtUp = waitUntil([&] { return seen.seen; }, bound);
        QCoreApplication::instance()->removeNativeEventFilter(&seen);
        // And what it made of them for its windows.
        QCoreApplication::processEvents();
        return caughtUp;
    }

    // The user is in another program's `window`: the X server gives it the keys, the window
    // manager names it active, and Qt has heard it say so. What the test then does in our
    // application directly (a press on the status item) comes after it, as the user's act
    // would on the X connection: the window manager names a window active only after the focus
    // moved, and Qt hears it later still.
    [[nodiscard]] bool userIsIn(xcb_window_t window)
    {
        return waitUntil([&] {
                   return focusWindow() == window
                           && (!supportsActivation() || activeWindow() == window);
               })
                && qtHasCaughtUp();
    }

    // The window asks to stay above the others, as the window manager keeps it.
    bool staysAbove(xcb_window_t window)
    {
        return windowStates(window).contains(atom("_NET_WM_STATE_ABOVE"));
    }

    // The window asks for the user's attention, as a task bar shows it: the freedesktop state or
    // the urgency hint.
    bool asksForAttention(xcb_window_t window)
    {
        return demandsAttention(window) || isUrgent(window);
    }
    // The freedesktop state, as the window manager keeps it.
    bool demandsAttention(xcb_window_t window)
    {
        return windowStates(window).contains(atom("_NET_WM_STATE_DEMANDS_ATTENTION"));
    }
    // The urgency hint of the window's own hints, which every window manager shows.
    bool isUrgent(xcb_window_t window)
    {
        constexpr quint32 urgencyHint = 1 << 8;
        const QList<quint32> hints = windowList(window, "WM_HINTS", XCB_ATOM_WM_HINTS);
        return !hints.isEmpty() && (hints.constFirst() & urgencyHint);
    }

    bool isMapped(xcb_window_t window) { return isViewable(m_connection, window); }

    // Where the window's own top left corner lies on the screen, inside the frame the window
    // manager gave it.
    QPoint position(xcb_window_t window)
    {
        const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
                xcb_translate_coordinates_reply(
                        m_connection,
                        xcb_translate_coordinates(m_connection, window, m_root, 0, 0),
                        nullptr),
                &std::free);
        return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    }

    // The window's frame as the window manager drew it around the window: its ancestor that is
    // a child of the root window.
    QRect frame(xcb_window_t window)
    {
        xcb_window_t frame = window;
        for (;;) {
            const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                    xcb_query_tree_reply(
                            m_connection, xcb_query_tree(m_connection, frame), nullptr),
                    &std::free);
            if (!tree)
                return {};
            if (tree->parent == m_root || tree->parent == XCB_NONE)
                break;
            frame = tree->parent;
        }
        const GeometryReply geometry = geometryOf(frame);
        if (!geometry)
            return {};
        return QRect(geometry->x,
                     geometry->y,
                     geometry->width + 2 * geometry->border_width,
                     geometry->height + 2 * geometry->border_width);
    }

    // The window's own size as the X server has it, which the window manager sets.
    QSize size(xcb_window_t window)
    {
        const GeometryReply geometry = geometryOf(window);
        return geometry ? QSize(geometry->width, geometry->height) : QSize();
    }

    // The window with the keyboard, as the window manager names it.
    xcb_window_t activeWindow()
    {
        return xcb_window_t(rootWindowProperty("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW));
    }

    // The workspace shown, counted from 0, as a pager reads it.
    int currentWorkspace()
    {
        return int(rootWindowProperty("_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL));
    }

    // The workspace a window lies on; -1 for one on all of them or not managed.
    int workspaceOf(xcb_window_t window)
    {
        const QList<quint32> values = windowList(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
        return values.isEmpty() || values.constFirst() == 0xFFFFFFFF ? -1
                                                                     : int(values.constFirst());
    }

    // The user switches to another workspace, as a pager or the desktop's key asks; true once
    // the window manager shows it and Qt has seen what that did to our windows.
    [[nodiscard]] bool switchToWorkspace(int workspace)
    {
        askWindowManager(m_connection,
                         m_root,
                         "_NET_CURRENT_DESKTOP",
                         {quint32(workspace), XCB_CURRENT_TIME, 0, 0, 0});
        return waitUntil([&] { return currentWorkspace() == workspace; }) && roundTrip();
    }

    // The user shows the desktop, or brings the windows back, as the desktop's button asks; true
    // once the window manager has done it and Qt has seen what that did to our windows.
    [[nodiscard]] bool showTheDesktop(bool shown)
    {
        askWindowManager(m_connection, m_root, "_NET_SHOWING_DESKTOP", {shown, 0, 0, 0, 0});
        return waitUntil([&] {
                   return (rootWindowProperty("_NET_SHOWING_DESKTOP", XCB_ATOM_CARDINAL) != 0)
                           == shown;
               })
                && roundTrip();
    }

    // The window is minimized, as a task bar shows it.
    bool isMinimized(xcb_window_t window)
    {
        return windowStates(window).contains(atom("_NET_WM_STATE_HIDDEN"));
    }

    // The user minimizes a window (of ours), as its title bar's button asks.
    void minimize(xcb_window_t window)
    {
        constexpr quint32 iconic = 3;
        askWindowManager(m_connection, window, "WM_CHANGE_STATE", {iconic, 0, 0, 0, 0});
    }

    // The user maximizes a window, as a double click on its title bar asks; true once its frame
    // covers the work area's top-left corner.
    [[nodiscard]] bool maximize(xcb_window_t window)
    {
        constexpr quint32 add = 1;
        constexpr quint32 fromTheUser = 2;
        askWindowManager(m_connection,
                         window,
                         "_NET_WM_STATE",
                         {add,
                          atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                          atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
                          fromTheUser,
                          0});
        return waitUntil([&] { return frame(window).contains(QPoint(0, 0)); }) && roundTrip();
    }

    // Our window with the keyboard as the X server has it (its input focus) or the window manager
    // names it (the active window); none when another program's window or none has it. Qt's own
    // word is not asked: it names a window active that the window manager only offered the
    // keyboard to.
    QWindow *ourWindowWithTheKeyboard()
    {
        const xcb_window_t focus = focusWindow();
        const xcb_window_t active = activeWindow();
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            const auto id = window->handle() ? xcb_window_t(window->winId()) : xcb_window_t(0);
            if (id != 0 && (id == active || id == focus))
                return window;
        }
        return nullptr;
    }

    // The window with the keys, as the X server has it (its input focus); 0 for none.
    xcb_window_t focusWindow()
    {
        const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
                xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr),
                &std::free);
        return focus ? focus->focus : 0;
    }

    // Where the keyboard is by each of the X server, the window manager and Qt, for a failure's
    // message.
    QString describeKeyboard()
    {
        const QWindow *qtActive = QGuiApplication::focusWindow();
        const QWidget *widget = QApplication::activeWindow();
        return QStringLiteral("X focus 0x%1, active 0x%2, Qt's focus window 0x%3 (%4), Qt's "
                              "active widget %5")
                .arg(focusWindow(), 0, 16)
                .arg(activeWindow(), 0, 16)
                .arg(qtActive && qtActive->handle() ? qtActive->winId() : 0, 0, 16)
                .arg(qtActive ? qtActive->objectName() : QStringLiteral("none"))
                .arg(widget ? QString::fromLatin1(widget->metaObject()->className()) + u' '
                                     + widget->objectName()
                            : QStringLiteral("none"));
    }

    // The windows it manages, from the bottom of the stack to its top.
    QList<xcb_window_t> stacking() { return windowList(m_root, "_NET_CLIENT_LIST_STACKING"); }

    // Whether the one window lies above the other in the stack.
    bool isAbove(xcb_window_t upper, xcb_window_t lower)
    {
        const QList<xcb_window_t> order = stacking();
        return order.contains(upper) && order.contains(lower)
                && order.indexOf(upper) > order.indexOf(lower);
    }

    xcb_atom_t atom(const char *name) { return internAtom(m_connection, name); }

private:
    using GeometryReply = std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>;

    GeometryReply geometryOf(xcb_window_t window)
    {
        return GeometryReply(xcb_get_geometry_reply(
                                     m_connection, xcb_get_geometry(m_connection, window), nullptr),
                             &std::free);
    }

    // A session bus of the window manager's own; empty once it runs, else why not.
    QString startSessionBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return QStringLiteral("dbus-daemon is not installed (scripts/install-packages)");
        m_sessionBus.setProgram(daemon);
        m_sessionBus.setArguments({QStringLiteral("--session"),
                                   QStringLiteral("--nofork"),
                                   QStringLiteral("--print-address=1")});
        m_sessionBus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_sessionBus.start();
        if (!waitUntil([this] { return m_sessionBus.canReadLine(); }))
            return QStringLiteral("no session bus for the window manager");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QString::fromUtf8(m_sessionBus.readLine().trimmed()));
        m_process.setProcessEnvironment(environment);
        return {};
    }

    class MarkSeen : public QAbstractNativeEventFilter
    {
    public:
        MarkSeen(xcb_window_t root, xcb_atom_t mark)
            : m_root(root)
            , m_mark(mark)
        { }

        bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
        {
            if (type != "xcb_generic_event_t")
                return false;
            const auto *event = static_cast<const xcb_generic_event_t *>(message);
            if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
                const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                seen = seen || (notify->window == m_root && notify->atom == m_mark);
            }
            return false;
        }

        bool seen = false;

    private:
        xcb_window_t m_root;
        xcb_atom_t m_mark;
    };

    QList<xcb_atom_t> windowStates(xcb_window_t window)
    {
        return windowList(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    }

    QList<quint32> windowList(xcb_window_t window,
                              const char *property,
                              xcb_atom_t type = XCB_ATOM_WINDOW)
    {
        QList<quint32> values;
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(
                        m_connection,
                        xcb_get_property(m_connection, 0, window, atom(property), type, 0, 1024),
                        nullptr),
                &std::free);
        if (!reply || reply->format != 32)
            return values;
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
            values.append(data[i]);
        return values;
    }

    quint32 rootWindowProperty(const char *property, xcb_atom_t type)
    {
        const QList<quint32> values = windowList(m_root, property, type);
        return values.isEmpty() ? 0 : values.constFirst();
    }

    bool supportsActivation()
    {
        return windowList(m_root, "_NET_SUPPORTED", XCB_ATOM_ATOM)
                .contains(atom("_NET_ACTIVE_WINDOW"));
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    QProcess m_process;
    QProcess m_sessionBus;
    quint32 m_marks = 0;
};

} // namespace QuillstemTest
