#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

// A desktop of the benchmark's own, as a user's session has one: a private X server (Xvfb, on a
// display it picks free, reachable from this machine only), a window manager when openbox is
// installed, and another program's window that the user works in. The user is the X server's
// test extension: its motions and clicks enter the server as a device's do, so every client that
// listens for input (ours among them) hears of them as it would of a real mouse.
class PrivateDesktop
{
public:
    static constexpr int screenWidth = 1280;
    static constexpr int screenHeight = 800;

    PrivateDesktop() = default;
    ~PrivateDesktop() { stop(); }
    PrivateDesktop(const PrivateDesktop &) = delete;
    PrivateDesktop &operator=(const PrivateDesktop &) = delete;

    // Empty once the server runs, the window manager (if any) has taken the screen and the
    // other program's window is on it; else why not.
    QString start(bool withWindowManager)
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return QStringLiteral("Xvfb is not installed (scripts/install-packages)");
        // The server writes the display it found free to standard output once clients can
        // connect, so no other desktop on the machine is ever taken or waited for.
        m_server.setProgram(server);
        m_server.setArguments({QStringLiteral("-displayfd"),
                               QStringLiteral("1"),
                               QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"),
                               QStringLiteral("-screen"),
                               QStringLiteral("0"),
                               QStringLiteral("%1x%2x24").arg(screenWidth).arg(screenHeight)});
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start();
        if (!waitForLine(m_server))
            return QStringLiteral("Xvfb did not start");
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());

        m_user = xcb_connect(qPrintable(m_display), nullptr);
        m_program = xcb_connect(qPrintable(m_display), nullptr);
        if (xcb_connection_has_error(m_user) || xcb_connection_has_error(m_program))
            return QStringLiteral("cannot connect to the X server on ") + m_display;
        const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_user, &xcb_test_id);
        if (!xtest || !xtest->present)
            return QStringLiteral("the X server has no test extension");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_user)).data->root;

        if (withWindowManager) {
            const QString failure = startWindowManager();
            if (!failure.isEmpty())
                return failure;
        }
        return openProgramWindow();
    }

    void stop()
    {
        const auto end = [](QProcess &process) {
            if (process.state() == QProcess::NotRunning)
                return;
            process.terminate();
            if (!process.waitForFinished(10000)) {
                process.kill();
                process.waitForFinished();
            }
        };
        end(m_windowManager);
        for (xcb_connection_t **connection : {&m_user, &m_program}) {
            if (*connection)
                xcb_disconnect(*connection);
            *connection = nullptr;
        }
        end(m_server);
    }

    // The display to give the programs that run on this desktop, ":N".
    QString display() const { return m_display; }
    qint64 serverPid() const { return m_server.processId(); }
    // 0 when the desktop has none.
    qint64 windowManagerPid() const
    {
        return m_windowManager.state() == QProcess::Running ? m_windowManager.processId() : 0;
    }

    // A point inside the other program's window, on the screen.
    int programX() const { return m_programCentreX; }
    int programY() const { return m_programCentreY; }

    // The user moves the mouse: the pointer goes to the point, as one event of the device.
    void movePointer(int x, int y)
    {
        xcb_test_fake_input(
                m_user, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(x), qint16(y), 0);
        xcb_flush(m_user);
    }

    // The user clicks the left button where the pointer is.
    void click()
    {
        xcb_test_fake_input(m_user, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_user, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_user);
    }

    // Returns once the server has handled everything the user did before.
    void sync()
    {
        std::free(xcb_get_input_focus_reply(m_user, xcb_get_input_focus(m_user), nullptr));
    }

    // How many presses the other program's window has been given so far: the clicks reached
    // it, not only the server.
    int pressesReceived()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_program)) {
            if ((event->response_type & ~0x80) == XCB_BUTTON_PRESS)
                ++m_pressesReceived;
            std::free(event);
        }
        return m_pressesReceived;
    }

private:
    static bool waitForLine(QProcess &process)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!process.canReadLine()) {
            if (process.state() == QProcess::NotRunning
                || std::chrono::steady_clock::now() > deadline)
                return false;
            process.waitForReadyRead(100);
        }
        return true;
    }

    static bool waitUntil(const std::function<bool()> &condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    xcb_atom_t atom(const char *name)
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(
                        m_user, xcb_intern_atom(m_user, 0, quint16(qstrlen(name)), name), nullptr),
                &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    QString startWindowManager()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (program.isEmpty())
            return QStringLiteral("openbox is not installed (scripts/install-packages)");
        // Whatever it keeps of a session goes to a home of its own, never the user's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           m_home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           m_home.filePath(QStringLiteral("data")));
        m_windowManager.setProcessEnvironment(environment);
        m_windowManager.setProgram(program);
        m_windowManager.setArguments({QStringLiteral("--sm-disable")});
        m_windowManager.setStandardOutputFile(QProcess::nullDevice());
        m_windowManager.setStandardErrorFile(QProcess::nullDevice());
        m_windowManager.start();
        if (!m_windowManager.waitForStarted())
            return QStringLiteral("openbox did not start: ") + m_windowManager.errorString();
        // It has taken the screen once it names itself on the root window.
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        const bool named = waitUntil([&] {
            const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                    xcb_get_property_reply(
                            m_user,
                            xcb_get_property(m_user, 0, m_root, check, XCB_ATOM_WINDOW, 0, 1),
                            nullptr),
                    &std::free);
            return m_windowManager.state() == QProcess::Running && reply
                    && xcb_get_property_value_length(reply.get()) > 0;
        });
        if (!named)
            return QStringLiteral("openbox did not take the screen");
        // It names itself before it handles events, and a window mapped meanwhile may never come
        // on screen: it manages windows once it answers a request sent to it.
        for (int ask = 0; ask < 80; ++ask) {
            if (windowManagerAnswers(std::chrono::milliseconds(250)))
                return {};
        }
        return QStringLiteral("openbox does not answer");
    }

    // Whether the window manager tells a window that is not mapped yet what frame it would get,
    // within `bound`.
    bool windowManagerAnswers(std::chrono::milliseconds bound)
    {
        const xcb_window_t probe = xcb_generate_id(m_user);
        const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_user,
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
        const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
        xcb_client_message_event_t request = {};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = probe;
        request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_send_event(m_user,
                       0,
                       m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&request));
        xcb_flush(m_user);
        bool answered = false;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!answered && std::chrono::steady_clock::now() < deadline) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_user)) {
                if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
                    const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
                    answered = answered || (notify->window == probe && notify->atom == extents);
                }
                std::free(event);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        xcb_destroy_window(m_user, probe);
        xcb_flush(m_user);
        return answered;
    }

    // The window the user works in: a plain one, placed where it asks, covering part of the
    // screen and leaving the rest to the root window, as a terminal or an editor does.
    QString openProgramWindow()
    {
        constexpr int x = 80, y = 80, width = 800, height = 560;
        const xcb_window_t window = xcb_generate_id(m_program);
        const quint32 background
                = xcb_setup_roots_iterator(xcb_get_setup(m_program)).data->white_pixel;
        const quint32 values[]
                = {background,
                   XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
                           | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
                           | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW};
        xcb_create_window(m_program,
                          XCB_COPY_FROM_PARENT,
                          window,
                          m_root,
                          x,
                          y,
                          width,
                          height,
                          0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        const QByteArray title("Another Program");
        xcb_change_property(m_program,
                            XCB_PROP_MODE_REPLACE,
                            window,
                            XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING,
                            8,
                            quint32(title.size()),
                            title.constData());
        quint32 hints[18] = {};
        hints[0] = 1 | 2; // a position and a size the user gave
        hints[1] = x;
        hints[2] = y;
        hints[3] = width;
        hints[4] = height;
        xcb_change_property(m_program,
                            XCB_PROP_MODE_REPLACE,
                            window,
                            XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS,
                            32,
                            18,
                            hints);
        xcb_map_window(m_program, window);
        xcb_flush(m_program);
        const bool shown = waitUntil([&] {
            const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
                    xcb_get_window_attributes_reply(
                            m_program, xcb_get_window_attributes(m_program, window), nullptr),
                    &std::free);
            return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        });
        if (!shown)
            return QStringLiteral("the other program's window never came on screen");
        // Where the window manager put it, which may differ by its frame.
        const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> centre(
                xcb_translate_coordinates_reply(
                        m_program,
                        xcb_translate_coordinates(m_program, window, m_root, width / 2, height / 2),
                        nullptr),
                &std::free);
        if (!centre)
            return QStringLiteral("cannot tell where the other program's window is");
        m_programCentreX = centre->dst_x;
        m_programCentreY = centre->dst_y;
        return {};
    }

    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    // The user's hands and the other program, each a client of the server of its own.
    xcb_connection_t *m_user = nullptr;
    xcb_connection_t *m_program = nullptr;
    xcb_window_t m_root = XCB_NONE;
    int m_programCentreX = 0;
    int m_programCentreY = 0;
    int m_pressesReceived = 0;
};
