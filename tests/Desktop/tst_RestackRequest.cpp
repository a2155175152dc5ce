#include "App/X11DesktopKeyboard.h"
#include "WidgetKit/KeyboardRouter.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"
#include "support/XAtoms.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <optional>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>
#include <xcb/xcb.h>

// How the X side asks for one of our windows to be above the others without the keyboard: by
// the freedesktop restack request where the window manager says it carries it out, and
// otherwise (xfwm4) by the window's own request to be above, which such a window manager turns
// into focus for a window that takes the keyboard: that one is not asked for at all. The test
// is the window manager here, and reads what reaches it.
class TestRestackRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aWindowIsRestackedWithoutTheKeyboard_data();
    void aWindowIsRestackedWithoutTheKeyboard();

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_check = XCB_NONE;
};

namespace {

enum class RestackAsked { nothing, restackRequest, aboveByTheWindow };

} // namespace

Q_DECLARE_METATYPE(RestackAsked)

namespace {

using QuillstemTest::internAtom;

// The application's requests so far have reached the X server (and what they make of them, the
// window manager).
void syncTheApplication()
{
    QGuiApplicationPrivate::platformIntegration()->sync();
}

} // namespace

void TestRestackRequest::initTestCase()
{
    m_connection = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(m_connection));
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Only one client may redirect the root's children: none other is the window manager.
    const quint32 events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY
            | XCB_EVENT_MASK_PROPERTY_CHANGE;
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(m_connection,
                              xcb_change_window_attributes_checked(
                                      m_connection, m_root, XCB_CW_EVENT_MASK, &events)),
            &std::free);
    QVERIFY2(!error, "another window manager runs");
    m_check = xcb_generate_id(m_connection);
    xcb_create_window(m_connection,
                      XCB_COPY_FROM_PARENT,
                      m_check,
                      m_root,
                      -10,
                      -10,
                      1,
                      1,
                      0,
                      XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT,
                      0,
                      nullptr);
    const xcb_atom_t checkAtom = internAtom(m_connection, "_NET_SUPPORTING_WM_CHECK");
    for (const xcb_window_t window : {m_root, m_check})
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            window,
                            checkAtom,
                            XCB_ATOM_WINDOW,
                            32,
                            1,
                            &m_check);
    xcb_flush(m_connection);
    X11DesktopKeyboard::install();
}

void TestRestackRequest::cleanupTestCase()
{
    if (!m_connection)
        return;
    // The next window manager names itself afresh.
    for (const char *name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"})
        xcb_delete_property(m_connection, m_root, internAtom(m_connection, name));
    // Closing the connection drops what was not sent yet.
    xcb_flush(m_connection);
    xcb_disconnect(m_connection);
    m_connection = nullptr;
}

void TestRestackRequest::aWindowIsRestackedWithoutTheKeyboard_data()
{
    QTest::addColumn<bool>("restacksOnRequest");
    QTest::addColumn<bool>("takesKeyboard");
    QTest::addColumn<RestackAsked>("asked");
    QTest::newRow("restack request; a window that takes the keyboard")
            << true << true << RestackAsked::restackRequest;
    QTest::newRow("restack request; one that takes none")
            << true << false << RestackAsked::restackRequest;
    QTest::newRow("none; a window that takes none")
            << false << false << RestackAsked::aboveByTheWindow;
    QTest::newRow("none; a window that takes the keyboard")
            << false << true << RestackAsked::nothing;
}

void TestRestackRequest::aWindowIsRestackedWithoutTheKeyboard()
{
    QFETCH(bool, restacksOnRequest);
    QFETCH(bool, takesKeyboard);
    QFETCH(RestackAsked, asked);
    const xcb_atom_t restack = internAtom(m_connection, "_NET_RESTACK_WINDOW");
    QList<xcb_atom_t> supported{internAtom(m_connection, "_NET_ACTIVE_WINDOW"),
                                internAtom(m_connection, "_NET_WM_STATE")};
    if (restacksOnRequest)
        supported.append(restack);
    xcb_change_property(m_connection,
                        XCB_PROP_MODE_REPLACE,
                        m_root,
                        internAtom(m_connection, "_NET_SUPPORTED"),
                        XCB_ATOM_ATOM,
                        32,
                        quint32(supported.size()),
                        supported.constData());
    xcb_flush(m_connection);

    QWidget window;
    window.setObjectName(u"restacked"_qs);
    window.resize(160, 100);
    // Up without Qt's own activation, which raises a window where no window manager activates.
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    QVERIFY(window.windowHandle());
    const auto id = xcb_window_t(window.windowHandle()->winId());
    // What reached the window manager about the window, up to the probe's own request, sent
    // once the application's have all reached the X server.
    const xcb_atom_t probe = internAtom(m_connection, "QUILLSTEM_TEST_PROBE");
    bool mapRequested = false;
    std::optional<RestackAsked> reached;
    const auto readUntilTheProbe = [&] {
        syncTheApplication();
        const quint32 data[]{1};
        xcb_change_property(
                m_connection, XCB_PROP_MODE_REPLACE, m_root, probe, XCB_ATOM_CARDINAL, 32, 1, data);
        xcb_flush(m_connection);
        bool probeCame = false;
        return QuillstemTest::waitUntil([&] {
            while (!probeCame) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
                        xcb_poll_for_event(m_connection), &std::free);
                if (!event)
                    return false;
                switch (event->response_type & ~0x80) {
                case XCB_MAP_REQUEST: {
                    const auto *request = reinterpret_cast<xcb_map_request_event_t *>(event.get());
                    xcb_map_window(m_connection, request->window);
                    xcb_flush(m_connection);
                    mapRequested = mapRequested || request->window == id;
                    break;
                }
                case XCB_CONFIGURE_REQUEST: {
                    const auto *request
                            = reinterpret_cast<xcb_configure_request_event_t *>(event.get());
                    if (request->window == id
                        && (request->value_mask & XCB_CONFIG_WINDOW_STACK_MODE)
                        && request->stack_mode == XCB_STACK_MODE_ABOVE)
                        reached = RestackAsked::aboveByTheWindow;
                    break;
                }
                case XCB_CLIENT_MESSAGE: {
                    const auto *message
                            = reinterpret_cast<xcb_client_message_event_t *>(event.get());
                    if (message->window == id && message->type == restack)
                        reached = RestackAsked::restackRequest;
                    break;
                }
                case XCB_PROPERTY_NOTIFY:
                    probeCame = reinterpret_cast<xcb_property_notify_event_t *>(event.get())->atom
                            == probe;
                    break;
                default:
                    break;
                }
            }
            return true;
        });
    };
    QVERIFY(QuillstemTest::waitUntil([&] {
        return readUntilTheProbe() && mapRequested && window.windowHandle()->isExposed();
    }));
    // What the window tells the window manager, as the router would have told it.
    window.windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, !takesKeyboard);
    QVERIFY(readUntilTheProbe());
    reached.reset();

    KeyboardRouter::instance()->restack(&window);
    QVERIFY(readUntilTheProbe());
    QCOMPARE(reached.value_or(RestackAsked::nothing), asked);
    window.hide();
}

QS_REGISTER_TEST(TestRestackRequest);

#include "tst_RestackRequest.moc"
