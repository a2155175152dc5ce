#pragma once

#include <QList>
#include <QPoint>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace QuillstemTest {

// Keys typed as a fast typist does, on a connection of its own.
inline void typeOnItsOwnConnection(const QList<xcb_keycode_t> &keys)
{
    if (keys.isEmpty())
        return;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    for (const xcb_keycode_t key : keys) {
        for (const quint8 type : {quint8(XCB_KEY_PRESS), quint8(XCB_KEY_RELEASE)}) {
            xcb_test_fake_input(connection, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            std::free(xcb_get_input_focus_reply(
                    connection, xcb_get_input_focus(connection), nullptr));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    xcb_disconnect(connection);
}

// Ctrl and a key, as a person presses them, on a connection of its own.
inline void controlOnItsOwnConnection(xcb_keycode_t control, xcb_keycode_t key)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    for (const auto &[type, code] : {std::pair{quint8(XCB_KEY_PRESS), control},
                                     std::pair{quint8(XCB_KEY_PRESS), key},
                                     std::pair{quint8(XCB_KEY_RELEASE), key},
                                     std::pair{quint8(XCB_KEY_RELEASE), control}}) {
        xcb_test_fake_input(connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xcb_disconnect(connection);
}

// A click of the first button at that point, held `held` as a hand (100 ms) or a script (1 ms)
// holds it, made on a connection of its own as another program's input is; `movedOn`: the pointer
// moves on a pixel after the release; `typedAfter`: keys typed a moment after it, as a fast
// typist does.
inline void clickOnItsOwnConnection(QPoint at,
                                    std::chrono::milliseconds held,
                                    bool movedOn = false,
                                    const QList<xcb_keycode_t> &typedAfter = {})
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto sync = [connection] {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    };
    xcb_test_fake_input(connection,
                        XCB_MOTION_NOTIFY,
                        0,
                        XCB_CURRENT_TIME,
                        root,
                        qint16(at.x()),
                        qint16(at.y()),
                        0);
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
    std::this_thread::sleep_for(held);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
    if (movedOn) {
        xcb_test_fake_input(connection,
                            XCB_MOTION_NOTIFY,
                            0,
                            XCB_CURRENT_TIME,
                            root,
                            qint16(at.x() + 1),
                            qint16(at.y()),
                            0);
        sync();
    }
    xcb_disconnect(connection);
    // A person's gap: keys typed in the same millisecond as the release may outrun the window
    // manager's answer to the click, which no program of ours can help.
    if (!typedAfter.isEmpty())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    typeOnItsOwnConnection(typedAfter);
}

// Runs `inAChild` in a child of this process while this process, every thread of it, is stopped
// (SIGSTOP) for `stopped` at least, and returns once it goes on (SIGCONT): what the child does on
// the desktop meanwhile is read late, all at once. The child may use only connections of its own.
inline void whileThisProcessIsStopped(std::chrono::milliseconds stopped,
                                      const std::function<void()> &inAChild)
{
    const pid_t us = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::kill(us, SIGSTOP);
        const auto stoppedAt = std::chrono::steady_clock::now();
        inAChild();
        std::this_thread::sleep_until(stoppedAt + stopped);
        ::kill(us, SIGCONT);
        ::_exit(0);
    }
    // Stopped here until the child lets us go on; the application's reaper may take its end.
    while (child > 0 && ::waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
}

} // namespace QuillstemTest
