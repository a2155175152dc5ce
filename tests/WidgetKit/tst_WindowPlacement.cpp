/*
 * Tests WindowPlacement's pure geometry functions on fixed rectangles: keeping, fitting or
 * centring a frame inside an available area, and placing a window beside floating panels or
 * obstacles. It then tests the widget functions on real windows, which centre a window on the
 * active window's screen, lower a minimum size to fit a small area and restore it later, and move
 * a window clear of a stay-on-top panel. Table-driven tests pair each input with an expected
 * rectangle or with properties the result must have. The rest show real widgets and read back
 * frameGeometry, minimumSize and window flags.
 */
#include "WidgetKit/WindowPlacement.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

// Where windows open and how far they move or shrink to stay on the screen, on rectangles: mostly
// a 1440 by 900 screen whose top 25 points a menu bar takes, and the small screens a laptop or a
// virtual machine has.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptInside_data();
    void keptInside();
    void fittedInside_data();
    void fittedInside();
    void centredIn_data();
    void centredIn();
    void besidePanels_data();
    void besidePanels();
    void besideObstacles_data();
    void besideObstacles();
    void opensOnTheActiveWindowsScreen();
    void leastSizeFollowsTheScreen_data();
    void leastSizeFollowsTheScreen();
    void aPanelThatStillCoversStepsBelow();
};

namespace {

// The area starts at y 25 under the menu bar and is 900 - 25 = 875 tall.
const QRect screen(0, 25, 1440, 875);
// 1024 by 640 under a 28 point top panel.
const QRect smallScreen(0, 28, 1024, 612);
// The same, as a second screen right of the first.
const QRect secondSmallScreen(1440, 28, 1024, 612);
// 1024 by 600 with a 48 point panel down its left side.
const QRect netbook(48, 0, 976, 600);
// 1024 by 640 under a 40 point top panel, as a desktop with a panel and a tray has it.
const QRect paneledSmallScreen(0, 40, 1024, 600);
// A virtual machine's 640 by 480 under a 28 point panel.
const QRect virtualMachine(0, 28, 640, 452);

} // namespace

void TestWindowPlacement::keptInside_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("kept");
    // keptInside moves a frame but never resizes it. 500,700 with height 520 would end at 1219, so
    // it moves up to 900 - 520 = 380. 1300 + 400 passes 1440, so x becomes 1040, and y 0 is raised
    // to 25. A 1200 px frame is taller than 875, so only its top is pinned to 25.
    QTest::newRow("inside stays") << QRect(100, 100, 400, 300) << QRect(100, 100, 400, 300);
    QTest::newRow("past the bottom moves up")
            << QRect(500, 700, 420, 520) << QRect(500, 380, 420, 520);
    QTest::newRow("past the right and the top")
            << QRect(1300, 0, 400, 300) << QRect(1040, 25, 400, 300);
    QTest::newRow("taller than the screen keeps its top on it")
            << QRect(10, 400, 400, 1200) << QRect(10, 25, 400, 1200);
}

void TestWindowPlacement::keptInside()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, kept);
    QCOMPARE(WindowPlacement::keptInside(frame, screen), kept);
}

void TestWindowPlacement::fittedInside_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("fitted");
    // Unlike keptInside, fittedInside also shrinks. A height of 700 is cut to 612 at y 28. On the
    // second screen, x 1500 stays because 1500 + 960 = 2460 is within 1440 + 1024 = 2464. An x of
    // 1200 is moved to 1440, where 800 wide still fits. An empty area returns the frame unchanged.
    QTest::newRow("fits: stays") << screen << QRect(100, 100, 960, 700)
                                 << QRect(100, 100, 960, 700);
    QTest::newRow("a remembered 960 by 700 on 1024 by 640: as tall as the area, moved down")
            << smallScreen << QRect(32, 0, 960, 700) << QRect(32, 28, 960, 612);
    QTest::newRow("on the second screen: stays on it")
            << secondSmallScreen << QRect(1500, 100, 960, 700) << QRect(1500, 28, 960, 612);
    QTest::newRow("left on the first screen's right half: moved onto the second, not shrunk")
            << secondSmallScreen << QRect(1200, 60, 800, 520) << QRect(1440, 60, 800, 520);
    QTest::newRow("wider and taller than the area: the area")
            << netbook << QRect(0, 0, 1200, 800) << netbook;
    QTest::newRow("under the side panel: moved right of it")
            << netbook << QRect(10, 40, 720, 460) << QRect(48, 40, 720, 460);
    QTest::newRow("no screen: as it was")
            << QRect() << QRect(5, 5, 2000, 2000) << QRect(5, 5, 2000, 2000);
}

void TestWindowPlacement::fittedInside()
{
    QFETCH(QRect, area);
    QFETCH(QRect, frame);
    QFETCH(QRect, fitted);
    QCOMPARE(WindowPlacement::fittedInside(frame, area), fitted);
}

void TestWindowPlacement::centredIn_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("centred");
    // x = (1440 - 960) / 2 = 240 and y = 25 + (875 - 700) / 2 = 112.5, which becomes 113. On
    // smallScreen, (1024 - 862) / 2 = 81, and a height of 665 is cut to 612 at the top. On the
    // netbook, 48 + (976 - 822) / 2 = 125, and 625 is cut to 600.
    QTest::newRow("fits") << screen << QSize(960, 700) << QRect(240, 113, 960, 700);
    QTest::newRow("the welcome window framed on 1024 by 640: as tall as the area")
            << smallScreen << QSize(862, 665) << QRect(81, 28, 862, 612);
    QTest::newRow("the settings window on 1024 by 600 beside a side panel")
            << netbook << QSize(822, 625) << QRect(125, 0, 822, 600);
}

void TestWindowPlacement::centredIn()
{
    QFETCH(QRect, area);
    QFETCH(QSize, size);
    QFETCH(QRect, centred);
    QCOMPARE(WindowPlacement::centredIn(size, area), centred);
}

void TestWindowPlacement::besidePanels_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("panels");
    // The controls, relative to the frame: a scroll bar down the right edge and a button in the
    // bottom right corner.
    QTest::addColumn<bool>("panelsCoverIt");

    // Beside a panel the test checks properties, not exact rectangles. Without panels the frame
    // must be unchanged. On the large screen there is room, so no panel may overlap the frame. On
    // 1024 by 640 an 800 px frame leaves 224 px, less than the 600 px panel, so panels overlap the
    // frame but not its controls, and the frame keeps its size.
    QTest::newRow("nothing in the way: where asked")
            << screen << QRect(320, 190, 800, 545) << QList<QRect>{} << false;
    QTest::newRow("a panel in the middle of a large screen: beside it")
            << screen << QRect(320, 190, 800, 545) << QList<QRect>{QRect(420, 300, 600, 260)}
            << false;
    QTest::newRow("a progress panel in the middle of 1024 by 640: controls clear")
            << smallScreen << QRect(112, 62, 800, 545) << QList<QRect>{QRect(212, 204, 600, 290)}
            << true;
    QTest::newRow("the panel already in the top right corner: controls clear")
            << smallScreen << QRect(112, 62, 800, 545) << QList<QRect>{QRect(412, 40, 600, 290)}
            << true;
    QTest::newRow("two panels: controls clear")
            << smallScreen << QRect(112, 62, 800, 545)
            << QList<QRect>{QRect(212, 120, 600, 180), QRect(212, 320, 420, 120)} << true;
}

void TestWindowPlacement::besidePanels()
{
    QFETCH(QRect, area);
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, panels);
    QFETCH(bool, panelsCoverIt);
    // These are the controls for the frame's size, in frame coordinates. For 800 by 545, the
    // scroll bar covers x 784 to 798 and y 30 to 484, and the button covers x 710 to 787 and y 497
    // to 526.
    const QList<QRect> controls{QRect(frame.width() - 16, 30, 15, frame.height() - 90),
                                QRect(frame.width() - 90, frame.height() - 48, 78, 30)};
    const WindowPlacement::Arrangement arrangement
            = WindowPlacement::besidePanels(frame, QSize(720, 490), area, panels, controls);
    QVERIFY(area.contains(arrangement.frame));
    QCOMPARE(arrangement.panels.size(), panels.size());
    for (qsizetype i = 0; i < panels.size(); ++i) {
        QVERIFY(area.contains(arrangement.panels.at(i)));
        // A panel moves, it is never resized.
        QCOMPARE(arrangement.panels.at(i).size(), panels.at(i).size());
        for (const QRect &control : controls)
            QVERIFY(!arrangement.panels.at(i).intersects(
                    control.translated(arrangement.frame.topLeft())));
    }
    bool covered = false;
    for (const QRect &panel : arrangement.panels)
        covered = covered || panel.intersects(arrangement.frame);
    QCOMPARE(covered, panelsCoverIt);
    if (panels.isEmpty())
        QCOMPARE(arrangement.frame, frame);
    // On a screen too small for both, the window keeps its size.
    if (panelsCoverIt)
        QCOMPARE(arrangement.frame.size(), frame.size());
}

void TestWindowPlacement::besideObstacles_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QList<QRect>>("obstacles");
    QTest::addColumn<QSize>("placedSize");

    QTest::newRow("nothing in the way: centred")
            << QSize(800, 520) << QSize(480, 300) << QList<QRect>{} << QSize(800, 520);
    QTest::newRow("a panel in the corner: still centred")
            << QSize(800, 520) << QSize(480, 300) << QList<QRect>{QRect(1150, 30, 260, 150)}
            << QSize(800, 520);
    // The 440 px panel spanning x 500 to 939 leaves 500 px on either side. The window narrows to
    // 488, still above its 480 minimum, while the tall panel at the right leaves 1000 px, enough
    // for all 800.
    QTest::newRow("a centred panel: beside it, narrower")
            << QSize(800, 520) << QSize(480, 300) << QList<QRect>{QRect(500, 200, 440, 500)}
            << QSize(488, 520);
    QTest::newRow("a tall panel at the right: beside it, whole")
            << QSize(800, 520) << QSize(480, 300) << QList<QRect>{QRect(1000, 25, 440, 875)}
            << QSize(800, 520);
}

void TestWindowPlacement::besideObstacles()
{
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    QFETCH(QList<QRect>, obstacles);
    QFETCH(QSize, placedSize);
    const QRect placed = WindowPlacement::besideObstacles(size, minimum, screen, obstacles);
    QVERIFY(screen.contains(placed));
    for (const QRect &obstacle : obstacles)
        QVERIFY(!placed.intersects(obstacle));
    QCOMPARE(placed.size(), placedSize);
}

void TestWindowPlacement::opensOnTheActiveWindowsScreen()
{
    QWidget active;
    active.show();
    active.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&active));
    // With a null argument, activeScreen returns the active window's screen, and
    // centreOnActiveScreen centres a window that was never shown on that screen's available area.
    QCOMPARE(WindowPlacement::activeScreen(nullptr), active.screen());

    QWidget window;
    window.resize(300, 200);
    WindowPlacement::centreOnActiveScreen(&window);
    const QRect area = active.screen()->availableGeometry();
    QCOMPARE(window.frameGeometry().center(), area.center());
}

void TestWindowPlacement::leastSizeFollowsTheScreen_data()
{
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QSize>("minimum");

    // fitInside is applied for each area in turn. 640 by 452 lowers the 720 by 460 minimum to the
    // area's size, and any later area that holds 720 by 460 restores it, such as 1024 by 600 under
    // a panel. A 700 by 440 area after that lowers it again to its own size.
    QTest::newRow("a large screen: its own") << QList<QRect>{screen} << QSize(720, 460);
    QTest::newRow("640 by 480: lowered to the area")
            << QList<QRect>{virtualMachine} << QSize(640, 452);
    QTest::newRow("640 by 480, then a large screen: its own again")
            << QList<QRect>{virtualMachine, screen} << QSize(720, 460);
    QTest::newRow("640 by 480, then 1024 by 640 under a panel: its own again")
            << QList<QRect>{virtualMachine, paneledSmallScreen} << QSize(720, 460);
    QTest::newRow("small, large, then small again: lowered again")
            << QList<QRect>{virtualMachine, screen, QRect(0, 0, 700, 440)} << QSize(700, 440);
}

void TestWindowPlacement::leastSizeFollowsTheScreen()
{
    QFETCH(QList<QRect>, areas);
    QFETCH(QSize, minimum);
    QWidget window;
    window.setMinimumSize(720, 460);
    window.resize(800, 520);
    for (const QRect &area : std::as_const(areas)) {
        WindowPlacement::fitInside(&window, area);
        // Each fit also keeps the whole frame inside the area it was given.
        QVERIFY(area.contains(window.frameGeometry()));
    }
    QCOMPARE(window.minimumSize(), minimum);

    // A least size the window gives itself while a small screen has it lowered is its own.
    WindowPlacement::fitInside(&window, virtualMachine);
    // A minimum the caller sets while the window is lowered replaces the remembered one, so the
    // large screen does not bring back 720 by 460.
    window.setMinimumSize(600, 400);
    WindowPlacement::fitInside(&window, screen);
    QCOMPARE(window.minimumSize(), QSize(600, 400));
}

void TestWindowPlacement::aPanelThatStillCoversStepsBelow()
{
    // A progress panel as wide as a failed build's, in the middle of 1024 by 640 under a top
    // panel: no corner leaves the log window's smallest size beside it.
    QWidget panel(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel.setFixedSize(600, 290);
    // Centred on the 1024 by 600 area at y 40, the panel lies at x 212 and y 195. This leaves only
    // 212 px on either side, well short of the window's 720 minimum width.
    panel.move(WindowPlacement::centredIn(panel.size(), paneledSmallScreen).topLeft());
    panel.show();
    // windowHandle exists only once the widget is shown, which is why this check follows show().
    QVERIFY(panel.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *text = new QPlainTextEdit;
    // Four hundred lines give the text a scroll bar, and with the button these are the controls
    // that the panel must keep clear of.
    text->setPlainText(QStringLiteral("a line of the build log\n").repeated(400));
    layout->addWidget(text);
    layout->addWidget(new QPushButton(QStringLiteral("Copy")));
    window.setMinimumSize(720, 460);
    window.resize(800, 520);
    window.show();
    WindowPlacement::placeClearOfFloatingPanels(
            &window,
            WindowPlacement::centredIn(window.frameGeometry().size(), paneledSmallScreen),
            paneledSmallScreen);
    QVERIFY(paneledSmallScreen.contains(window.frameGeometry()));
    QVERIFY(paneledSmallScreen.contains(panel.frameGeometry()));
    // Both cannot fit side by side: the panel no longer stays above the window it covers.
    QVERIFY(panel.frameGeometry().intersects(window.frameGeometry()));
    // Only the native window's flag is dropped. The widget's own windowFlags keep the hint, which
    // is what lets it be restored.
    QVERIFY(!panel.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Put away, the window gives the panel its place above every other window back.
    window.hide();
    // Hiding the covered window restores the flag on the native window.
    QVERIFY(panel.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

QS_REGISTER_TEST(TestWindowPlacement);

#include "tst_WindowPlacement.moc"
