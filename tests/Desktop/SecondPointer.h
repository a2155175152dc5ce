#pragma once

#include "support/XAtoms.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace QuillstemTest {

// A second pointer on the test's X server, as a second mouse or a touch screen that a desktop
// gives a cursor of its own: the input extension adds a master pointer (and its keyboard), and
// this client's simulated clicks go through it (the test extension's device of the first pointer
// cannot be moved to another master: this client names the second its own pointer instead). The
// first pointer stays where it was, and our application asks the X server where its pointer is,
// which is the first. The second master goes with this.
class SecondPointer
{
public:
    SecondPointer()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // The server answers the input extension's second version only to a client that said
        // it speaks it.
        std::free(xcb_input_xi_query_version_reply(
                m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr));
    }
    ~SecondPointer()
    {
        if (m_second)
            restore();
        xcb_disconnect(m_connection);
    }
    SecondPointer(const SecondPointer &) = delete;
    SecondPointer &operator=(const SecondPointer &) = delete;

    // Moves the first pointer, before the second one exists: where it stays.
    void moveFirstTo(QPoint point)
    {
        moveTo(point);
        sync();
    }

    // Adds the second master, whose pointer this client's clicks move from now on; empty once
    // done, else why not.
    QString add()
    {
        m_firstPointer = deviceNamed("Virtual core pointer");
        m_firstKeyboard = deviceNamed("Virtual core keyboard");
        if (!m_firstPointer || !m_firstKeyboard)
            return QStringLiteral("no core pointer or keyboard");
        // An added master: its name, whether it sends core events, and enabled.
        const QByteArray name("second");
        std::vector<quint8> change(8 + ((name.size() + 3) & ~3), 0);
        const quint16 header[] = {XCB_INPUT_HIERARCHY_CHANGE_TYPE_ADD_MASTER,
                                  quint16(change.size() / 4),
                                  quint16(name.size())};
        std::memcpy(change.data(), header, sizeof header);
        change[6] = 1;
        change[7] = 1;
        std::memcpy(change.data() + 8, name.constData(), std::size_t(name.size()));
        if (!changeHierarchy(change))
            return QStringLiteral("the X server added no second master pointer");
        m_second = deviceNamed("second pointer");
        if (!m_second)
            return QStringLiteral("the second master pointer is not listed");
        const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
                xcb_request_check(
                        m_connection,
                        xcb_input_xi_set_client_pointer_checked(m_connection, XCB_NONE, *m_second)),
                &std::free);
        if (error)
            return QStringLiteral("the second master pointer could not be this client's");
        return {};
    }

    // A click of the second pointer's first button there, as a person makes it.
    void clickAtAPersonsPace(QPoint point)
    {
        constexpr int buttonHeldMs = 150;
        moveTo(point);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
        QTest::qWait(buttonHeldMs);
        xcb_test_fake_input(
                m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

private:
    using DeviceId = xcb_input_device_id_t;

    // This client's pointer, the first until add() and the second after.
    void moveTo(QPoint point)
    {
        xcb_test_fake_input(m_connection,
                            XCB_MOTION_NOTIFY,
                            0,
                            XCB_CURRENT_TIME,
                            m_root,
                            qint16(point.x()),
                            qint16(point.y()),
                            0);
    }

    std::optional<DeviceId> deviceNamed(const char *wanted)
    {
        const std::unique_ptr<xcb_input_xi_query_device_reply_t, decltype(&std::free)> reply(
                xcb_input_xi_query_device_reply(
                        m_connection,
                        xcb_input_xi_query_device(m_connection, XCB_INPUT_DEVICE_ALL),
                        nullptr),
                &std::free);
        if (!reply)
            return std::nullopt;
        for (auto each = xcb_input_xi_query_device_infos_iterator(reply.get()); each.rem;
             xcb_input_xi_device_info_next(&each)) {
            const QByteArray name(xcb_input_xi_device_info_name(each.data),
                                  xcb_input_xi_device_info_name_length(each.data));
            if (name == wanted)
                return each.data->deviceid;
        }
        return std::nullopt;
    }

    // The second master gone, what was attached to it back on the core pointer and keyboard.
    void restore()
    {
        std::vector<quint8> change(12, 0);
        const quint16 header[] = {XCB_INPUT_HIERARCHY_CHANGE_TYPE_REMOVE_MASTER, 3, *m_second};
        std::memcpy(change.data(), header, sizeof header);
        change[6] = XCB_INPUT_CHANGE_MODE_ATTACH;
        const quint16 returnTo[] = {*m_firstPointer, *m_firstKeyboard};
        std::memcpy(change.data() + 8, returnTo, sizeof returnTo);
        (void)changeHierarchy(change);
        sync();
        m_second.reset();
    }

    bool changeHierarchy(const std::vector<quint8> &change)
    {
        const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
                xcb_request_check(m_connection,
                                  xcb_input_xi_change_hierarchy_checked(
                                          m_connection,
                                          1,
                                          reinterpret_cast<const xcb_input_hierarchy_change_t *>(
                                                  change.data()))),
                &std::free);
        return !error;
    }

    void sync()
    {
        std::free(xcb_get_input_focus_reply(
                m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    std::optional<DeviceId> m_firstPointer;
    std::optional<DeviceId> m_firstKeyboard;
    std::optional<DeviceId> m_second;
};

} // namespace QuillstemTest
