#include "WidgetKit/WindowPlacement.h"
#include "WorkArea.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

#include <xcb/xcb.h>

// Windows on an X screen part of which a panel takes, the work area the desktop announces smaller
// than the screen: they are shown inside the work area, and follow it when the panel changes.
class TestScreenWorkArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aWindowShownAgainFitsTheWorkArea();
    void aShownWindowFollowsTheWorkArea();
};

namespace {

const QSize ownMinimum(780, 560);

QRect screenGeometry()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// What a desktop's panel does: announces on the root window, from a connection of its own, the
// area it leaves to windows, or that it leaves the whole screen.
bool announceWorkArea(std::optional<QRect> area)
{
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
            xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const QByteArray name("_NET_WORKAREA");
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
            xcb_intern_atom_reply(
                    connection.get(),
                    xcb_intern_atom(connection.get(), 0, uint16_t(name.size()), name.constData()),
                    nullptr),
            &free);
    if (!atom)
        return false;
    const QRect expected = area.value_or(screenGeometry());
    if (area) {
        const uint32_t values[]{uint32_t(area->x()),
                                uint32_t(area->y()),
                                uint32_t(area->width()),
                                uint32_t(area->height())};
        xcb_change_property(connection.get(),
                            XCB_PROP_MODE_REPLACE,
                            root,
                            atom->atom,
                            XCB_ATOM_CARDINAL,
                            32,
                            4,
                            values);
    } else {
        xcb_delete_property(connection.get(), root, atom->atom);
    }
    xcb_flush(connection.get());
    return QuillstemTest::waitUntil([expected] { return QuillstemTest::workArea() == expected; });
}

// 1024 by 640 under a 28 point panel, at most.
QRect smallWorkArea()
{
    return QRect(0, 28, 1024, 612).intersected(screenGeometry());
}

bool insideWorkArea(const QWidget *window)
{
    return QuillstemTest::workArea().contains(window->frameGeometry());
}

// A window as large as a configuration window, left at the right of the screen.
void showLeftRight(QWidget &window)
{
    window.setMinimumSize(ownMinimum);
    window.resize(960, 700);
    window.show();
    WindowPlacement::fitOnScreen(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = screenGeometry();
    window.move(std::max(screen.right() - 1000, 0), std::max(screen.bottom() - 760, 0));
    QVERIFY(QuillstemTest::waitUntil([&] { return window.frameGeometry().x() > 100; }));
}

} // namespace

void TestScreenWorkArea::init()
{
    QVERIFY(announceWorkArea(std::nullopt));
    if (screenGeometry().width() < 1200 || screenGeometry().height() < 860)
        QSKIP("The X server's screen is smaller than the window");
}

void TestScreenWorkArea::cleanup()
{
    QVERIFY(announceWorkArea(std::nullopt));
}

void TestScreenWorkArea::aWindowShownAgainFitsTheWorkArea()
{
    QWidget window;
    showLeftRight(window);
    window.hide();

    QVERIFY(announceWorkArea(smallWorkArea()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(QuillstemTest::waitUntil([&] { return insideWorkArea(&window); }),
             qPrintable(QuillstemTest::describePlacement(&window)));
    QCOMPARE(window.minimumSize(), ownMinimum);
}

void TestScreenWorkArea::aShownWindowFollowsTheWorkArea()
{
    QWidget window;
    showLeftRight(window);

    QVERIFY(announceWorkArea(QRect(0, 28, 800, 492).intersected(screenGeometry())));
    QVERIFY2(QuillstemTest::waitUntil([&] { return insideWorkArea(&window); }),
             qPrintable(QuillstemTest::describePlacement(&window)));
    QVERIFY(window.minimumHeight() < ownMinimum.height());

    // The panel gone, the whole screen is the window's again, and so is its least size.
    QVERIFY(announceWorkArea(std::nullopt));
    QVERIFY2(QuillstemTest::waitUntil([&] { return window.minimumSize() == ownMinimum; }),
             qPrintable(QuillstemTest::describePlacement(&window)));
    QVERIFY(insideWorkArea(&window));
}

QS_REGISTER_TEST(TestScreenWorkArea);

#include "tst_ScreenWorkArea.moc"
