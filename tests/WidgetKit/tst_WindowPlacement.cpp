#include "WidgetKit/WindowPlacement.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

// Where windows open and how far they move to stay on the screen, on rectangles: a 1440 by 900
// screen whose top 25 points a menu bar takes.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptInside_data();
    void keptInside();
    void besideObstacles_data();
    void besideObstacles();
    void opensOnTheActiveWindowsScreen();
};

namespace {

const QRect screen(0, 25, 1440, 875);

} // namespace

void TestWindowPlacement::keptInside_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("kept");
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
    QCOMPARE(WindowPlacement::activeScreen(nullptr), active.screen());

    QWidget window;
    window.resize(300, 200);
    WindowPlacement::centreOnActiveScreen(&window);
    const QRect area = active.screen()->availableGeometry();
    QCOMPARE(window.frameGeometry().center(), area.center());
}

QS_REGISTER_TEST(TestWindowPlacement);

#include "tst_WindowPlacement.moc"
