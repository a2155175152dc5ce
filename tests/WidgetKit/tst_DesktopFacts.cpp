#include "WidgetKit/DesktopFacts.h"
#include "WidgetKit/KeyboardRouter.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

// What the desktop says the user did, placed as the X server told it: a press on the frame of a
// window of ours sends the keyboard there only where its place is certain; a task bar's request
// counts only for the window it names and only at the user's press on the panel; a click on a
// window a modal one blocks is the user's act there; text composed where keys are held is dropped.
// The desktop side is the offscreen platform's: a terminal, our window's frame, and a panel that
// holds the task list and the status item's icon, laid out here.
class TestDesktopFacts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aPressSendsTheKeyboardOnlyWhereItsPlaceIsCertain_data();
    void aPressSendsTheKeyboardOnlyWhereItsPlaceIsCertain();
    void theSameWorkspaceWrittenAgainMovesNobody();
    void aClickOnAWindowAModalOneBlocksIsTheUsersActThere();
    void textComposedWhereKeysAreHeldIsDropped();
};

namespace PanelLayout {

using Id = DesktopFacts::Id;
using Kind = DesktopFacts::Landing::Kind;

constexpr Id terminalWindow = 0x100;
constexpr Id ourFrame = 0x200;
constexpr Id panelWindow = 0x300;
constexpr QRect terminalRect{0, 0, 400, 300};
constexpr QRect frameRect{500, 0, 400, 300};
constexpr QRect panelRect{0, 1000, 1000, 30};
constexpr QRect trayIcon{950, 1000, 30, 30};
constexpr QPoint inTheTerminal{100, 100};
constexpr QPoint onTheTitleBar{600, 10};
constexpr QPoint onTheTaskList{100, 1010};
constexpr QPoint onTheTrayIcon{960, 1010};

// A window of ours up while the user types in the terminal: the request its showing made has
// lapsed, so only the user's act sends the keyboard there.
struct PanelDesk
{
    KeyboardRouter *router = KeyboardRouter::instance();
    KeyboardRule::Clock::time_point now{std::chrono::hours(1)};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    DesktopFacts facts{[this](Id topLevel, QPoint point) {
        return landing(topLevel, point);
    }};
    DesktopFacts::Time serverTime = 5000;

    PanelDesk()
    {
        window->setObjectName(u"configurationWindow"_qs);
        router->setClock([this] { return now; });
        facts.setClock([this] { return now; });
        router->setDesktop(KeyboardRouter::Desktop{});
        router->show(window.get());
        router->keyboardMovedToForeign(terminalWindow);
        now += 5s;
        facts.stack().reset({{terminalWindow, terminalRect, true},
                             {ourFrame, frameRect, true},
                             {panelWindow, panelRect, true}});
    }
    ~PanelDesk()
    {
        window->hide();
        router->foreignWindowGone(terminalWindow);
        router->setDesktop(std::nullopt);
        router->setClock({});
    }
    PanelDesk(const PanelDesk &) = delete;
    PanelDesk &operator=(const PanelDesk &) = delete;

    DesktopFacts::Landing landing(Id topLevel, QPoint point) const
    {
        if (topLevel == ourFrame)
            return {point.y() < 30 ? Kind::frame : Kind::client, window.get()};
        if (topLevel == panelWindow)
            return {trayIcon.contains(point) ? Kind::ours : Kind::panel, nullptr};
        return {};
    }

    // A press read as the X server tells it: where the pointer was as it was made, unless the
    // pointer's way no longer reaches back to it.
    void press(QPoint at, std::function<void()> meanwhile = {}, bool placeLost = false)
    {
        serverTime += 100;
        facts.pressed(serverTime, 1, true);
        if (meanwhile)
            meanwhile();
        facts.pressRead(placeLost ? std::nullopt : std::optional<QPoint>(at));
    }
    void keyboardLandsInOurs() { router->keyboardMovedToOurs(window.get()); }
};

} // namespace PanelLayout

using PanelLayout::inTheTerminal;
using PanelLayout::onTheTaskList;
using PanelLayout::onTheTitleBar;
using PanelLayout::onTheTrayIcon;
using PanelLayout::ourFrame;
using PanelLayout::PanelDesk;
using PanelLayout::terminalRect;
using PanelLayout::terminalWindow;
using PressRoad = std::function<void(PanelDesk &)>;
Q_DECLARE_METATYPE(PressRoad)

void TestDesktopFacts::aPressSendsTheKeyboardOnlyWhereItsPlaceIsCertain_data()
{
    QTest::addColumn<PressRoad>("road");
    QTest::addColumn<bool>("acts");

    QTest::newRow("its title bar")
            << PressRoad([](PanelDesk &d) { d.press(onTheTitleBar); }) << true;
    QTest::newRow("its title bar, the pointer's way no longer reaching back to the press")
            << PressRoad([](PanelDesk &d) { d.press(onTheTitleBar, {}, true); }) << false;
    QTest::newRow("its title bar, told long after it was made as the application was busy")
            << PressRoad([](PanelDesk &d) { d.press(onTheTitleBar, [&d] { d.now += 2s; }); })
            << true;
    QTest::newRow("its title bar, by another pointer") << PressRoad([](PanelDesk &d) {
        d.facts.pressed(++d.serverTime, 1, false);
        d.facts.pressRead(onTheTitleBar);
    }) << false;
    QTest::newRow("its title bar with another button") << PressRoad([](PanelDesk &d) {
        d.facts.pressed(++d.serverTime, 2, true);
        d.facts.pressRead(onTheTitleBar);
    }) << false;
    QTest::newRow(
            "the terminalWindow, our window mapped under the pointer before the press was read")
            << PressRoad([](PanelDesk &d) {
                   d.press(inTheTerminal, [&d] {
                       d.facts.stack().configured(
                               ourFrame, terminalRect.adjusted(0, -20, 0, 0), terminalWindow);
                   });
               })
            << false;
    QTest::newRow("its task bar entry, the tray icon in the same panelWindow")
            << PressRoad([](PanelDesk &d) {
                   d.press(onTheTaskList);
                   d.facts.activationAsked(d.window.get());
               })
            << true;
    QTest::newRow("its task bar entry, the request stamped with the press's time")
            << PressRoad([](PanelDesk &d) {
                   d.press(onTheTaskList);
                   d.facts.activationAsked(d.window.get(), d.serverTime + 80);
               })
            << true;
    QTest::newRow("the terminalWindow's task bar entry, which minimizes it")
            << PressRoad([](PanelDesk &d) {
                   d.press(onTheTaskList);
                   d.router->foreignWindowGone(terminalWindow);
               })
            << false;
    QTest::newRow("another program's task bar entry") << PressRoad([](PanelDesk &d) {
        d.press(onTheTaskList);
        d.facts.activationAsked(nullptr);
    }) << false;
    QTest::newRow("the status item's icon, then a request for it") << PressRoad([](PanelDesk &d) {
        d.press(onTheTrayIcon);
        d.facts.activationAsked(d.window.get());
    }) << false;
    QTest::newRow("a request with no press (a script)")
            << PressRoad([](PanelDesk &d) { d.facts.activationAsked(d.window.get()); }) << false;
    QTest::newRow("a request after a click in the terminalWindow (a pager's switch)")
            << PressRoad([](PanelDesk &d) {
                   d.press(inTheTerminal);
                   d.facts.activationAsked(d.window.get());
               })
            << false;
    QTest::newRow("a request stamped long after the press on the panelWindow")
            << PressRoad([](PanelDesk &d) {
                   d.press(onTheTaskList);
                   d.facts.activationAsked(d.window.get(), d.serverTime + 3000);
               })
            << false;
    QTest::newRow("a request that comes long after the press on the panelWindow")
            << PressRoad([](PanelDesk &d) {
                   d.press(onTheTaskList);
                   d.now += 3s;
                   d.facts.activationAsked(d.window.get());
               })
            << false;
}

// The window manager gives our window the keyboard after each of these: keys act there only
// where the user's press certainly chose it.
void TestDesktopFacts::aPressSendsTheKeyboardOnlyWhereItsPlaceIsCertain()
{
    QFETCH(PressRoad, road);
    QFETCH(bool, acts);
    PanelDesk d;
    road(d);
    d.keyboardLandsInOurs();
    QCOMPARE(d.router->keysAct(d.window.get()), acts);
}

// Another client writing the workspace it is on again switches nothing: the keys the user types
// in our window go on acting.
void TestDesktopFacts::theSameWorkspaceWrittenAgainMovesNobody()
{
    PanelDesk d;
    d.facts.workspaceIs(1);
    d.press(onTheTitleBar);
    d.keyboardLandsInOurs();
    QVERIFY(d.router->keysAct(d.window.get()));
    d.facts.workspaceIs(1);
    QVERIFY(d.router->keysAct(d.window.get()));
    d.facts.workspaceIs(2);
    QVERIFY(!d.router->keysAct(d.window.get()));
}

// The project chooser up over the configuration window, the user in the terminal: their click
// back on the configuration window gives the chooser the keys, however the keyboard goes between
// the two on its way, and as the chooser closes the configuration window has them.
void TestDesktopFacts::aClickOnAWindowAModalOneBlocksIsTheUsersActThere()
{
    PanelDesk d;
    QDialog chooser(d.window.get());
    chooser.setObjectName(u"chooser"_qs);
    chooser.setModal(true);
    d.router->show(&chooser);
    d.router->keyboardMovedToOurs(&chooser);
    QVERIFY(d.router->keysAct(&chooser));
    d.router->keyboardMovedToForeign(terminalWindow);
    d.now += 5s;

    d.press(onTheTitleBar + QPoint(0, 100));
    // openbox gives the clicked window the keyboard and Qt passes it on to the chooser, back and
    // forth twice, as the chooser's activation reaches openbox.
    for (int bounce = 0; bounce < 2; ++bounce) {
        d.keyboardLandsInOurs();
        QVERIFY(!d.router->keysAct(d.window.get()));
        d.router->keyboardMovedToNothing();
        d.router->keyboardMovedToOurs(&chooser);
        QVERIFY2(d.router->keysAct(&chooser), qPrintable(QString::number(bounce)));
        d.router->keyboardMovedToNothing();
    }
    d.router->keyboardMovedToOurs(&chooser);
    QVERIFY(d.router->keysAct(&chooser));
    chooser.hide();
    QCoreApplication::processEvents();
    d.keyboardLandsInOurs();
    QVERIFY(d.router->keysAct(d.window.get()));
}

void TestDesktopFacts::textComposedWhereKeysAreHeldIsDropped()
{
    PanelDesk d;
    auto *field = new QLineEdit(d.window.get());
    field->setFocus();
    const auto compose = [field](const QString &preedit, const QString &commit) {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QApplication::sendEvent(field, &event);
    };
    // The window manager's choice, not the user's: what a dead key and a letter compose there
    // is dropped, its preedit too.
    d.keyboardLandsInOurs();
    QVERIFY(!d.router->keysAct(d.window.get()));
    compose(u"´"_qs, {});
    compose({}, u"é"_qs);
    QCOMPARE(field->text(), QString());
    d.press(onTheTitleBar);
    QVERIFY(d.router->keysAct(d.window.get()));
    compose({}, u"é"_qs);
    QCOMPARE(field->text(), u"é"_qs);
}

QS_REGISTER_TEST(TestDesktopFacts);
#include "tst_DesktopFacts.moc"
