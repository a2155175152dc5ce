#include "WidgetKit/WindowPlacement.h"
#include "support/ResizableScreen.h"
#include "support/TestMain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <functional>

// Windows on a screen whose resolution is changed while we run, from 1440 by 900 down to a
// laptop's 1024 by 640 and a virtual machine's 800 by 520, and back: whether the window was
// hidden or shown at the time, it lies inside the screen when it is shown, and a larger screen
// gives back the least size a smaller one took.
class TestScreenResolution : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aWindowFollowsTheScreen_data();
    void aWindowFollowsTheScreen();
    void theLeastSizeComesBackWithTheScreen();
};

namespace {

using ScreenPlacement = std::function<void(QWidget *)>;

const QSize largeScreen(1440, 900);
const QSize laptopScreen(1024, 640);
const QSize virtualMachineScreen(800, 520);
const QSize ownLeastSize(780, 560);

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

bool insideTheScreen(const QWidget *window)
{
    return screenArea().contains(window->frameGeometry());
}

} // namespace

void TestScreenResolution::aWindowFollowsTheScreen_data()
{
    QTest::addColumn<ScreenPlacement>("place");
    QTest::newRow("fitted where it was left") << ScreenPlacement(&WindowPlacement::fitOnScreen);
    QTest::newRow("centred on the active screen")
            << ScreenPlacement(&WindowPlacement::centreOnActiveScreen);
}

void TestScreenResolution::aWindowFollowsTheScreen()
{
    QFETCH(ScreenPlacement, place);
    QuillstemTest::ResizableScreen screen;
    QVERIFY(screen.resize(largeScreen));
    QWidget window;
    window.setMinimumSize(ownLeastSize);
    window.resize(960, 700);
    window.show();
    place(&window);
    // Left at the right of the large screen, then put away.
    window.move(400, 150);
    QVERIFY(insideTheScreen(&window));
    window.hide();

    // Shown again, without being placed again, after the screen shrank while it was hidden.
    QVERIFY(screen.resize(laptopScreen));
    window.show();
    QVERIFY2(insideTheScreen(&window),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window.frameGeometry().x())
                                .arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())));

    // The screen shrinks further while it is shown.
    QVERIFY(screen.resize(virtualMachineScreen));
    QVERIFY(QuillstemTest::waitUntil([&] { return insideTheScreen(&window); }));
    QVERIFY(window.minimumSize().height() < ownLeastSize.height());

    // And grows again: the window's own least size is back, the window still inside.
    QVERIFY(screen.resize(largeScreen));
    QVERIFY(QuillstemTest::waitUntil([&] { return window.minimumSize() == ownLeastSize; }));
    QVERIFY(insideTheScreen(&window));
}

void TestScreenResolution::theLeastSizeComesBackWithTheScreen()
{
    // Opened on the small screen, put away, opened again once the same screen is large again.
    QuillstemTest::ResizableScreen screen;
    QVERIFY(screen.resize(virtualMachineScreen));
    QWidget window;
    window.setMinimumSize(720, 520);
    window.resize(900, 600);
    window.show();
    WindowPlacement::centreOnActiveScreen(&window);
    QVERIFY(insideTheScreen(&window));
    QVERIFY(window.minimumHeight() < 520);
    window.hide();

    QVERIFY(screen.resize(largeScreen));
    window.show();
    WindowPlacement::centreOnActiveScreen(&window);
    QCOMPARE(window.minimumSize(), QSize(720, 520));
    QVERIFY(insideTheScreen(&window));
}

QS_REGISTER_TEST(TestScreenResolution);

#include "tst_ScreenResolution.moc"
