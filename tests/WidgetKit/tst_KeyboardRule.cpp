#include "WidgetKit/KeyboardRule.h"
#include "support/TestMain.h"

#include <QTest>

#include <functional>

// The keyboard rule on its own, one road at a time, with the desktop's reports written out: a
// request lands only while it stands; the keyboard that reaches a window of ours any other way
// holds keys until a first-button click; the way back follows the user and never to a window
// that went. The generated walk (TestKeyboardOnAModelDesktop) mixes these roads; here each is
// named.
class TestKeyboardRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aRequestActsOnlyWhereItLandsInTime_data();
    void aRequestActsOnlyWhereItLandsInTime();
    void aWindowComeLateGivesTheKeyboardBack_data();
    void aWindowComeLateGivesTheKeyboardBack();
    void theKeyboardAnyOtherWayHoldsUntilAClick_data();
    void theKeyboardAnyOtherWayHoldsUntilAClick();
    void theWayBackFollowsTheUser_data();
    void theWayBackFollowsTheUser();
    void aPendingWindowIsFoundWhereverTheUserIs();
    void keysTheUserSentActWhateverElseHappens_data();
    void keysTheUserSentActWhateverElseHappens();
    void anOfferNobodyChosePassesTheKeyboardOn_data();
    void anOfferNobodyChosePassesTheKeyboardOn();
};

namespace {

using Rule = KeyboardRule;
using Place = KeyboardRule::Place;
using Action = KeyboardRule::Action;
using namespace std::chrono_literals;

constexpr Rule::Window question = 1;
constexpr Rule::Window panel = 2;
constexpr quintptr terminal = 0x100;
constexpr quintptr otherTerminal = 0x101;

// A rule with a desktop to report, a clock of its own and a terminal the user types in.
struct Desk
{
    Rule rule;
    Rule::Clock::time_point now{std::chrono::hours(1)};

    Desk()
    {
        rule.setTrustsArrivals(false);
        rule.keyboardMoved(Place::foreign(terminal), now);
    }
    void wait(std::chrono::milliseconds span) { now += span; }
    Rule::Actions move(Place to) { return rule.keyboardMoved(to, now); }
};

bool gives(const Rule::Actions &actions, Action::Kind kind, quintptr window)
{
    return std::any_of(actions.cbegin(), actions.cend(), [&](const Action &action) {
        return action.kind == kind && action.window == window && action.on;
    });
}

} // namespace

using Road = std::function<void(Desk &)>;
Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(KeyboardRule::Place)
Q_DECLARE_METATYPE(KeyboardRule::Window)

void TestKeyboardRule::aRequestActsOnlyWhereItLandsInTime_data()
{
    QTest::addColumn<Road>("between");
    QTest::addColumn<bool>("acts");

    QTest::newRow("lands at once") << Road([](Desk &) {}) << true;
    QTest::newRow("lands within the moment") << Road([](Desk &d) { d.wait(2s); }) << true;
    QTest::newRow("lands after the moment (an exposure minutes later)")
            << Road([](Desk &d) { d.wait(4s); }) << false;
    QTest::newRow("the user went to another program first")
            << Road([](Desk &d) { d.move(Place::foreign(otherTerminal)); }) << false;
    QTest::newRow("the user clicked in another program first, which the keyboard has not reached")
            << Road([](Desk &d) { d.rule.pressedElsewhere(); }) << false;
    QTest::newRow("a click in another program made before the act, told after it")
            << Road([](Desk &d) { d.rule.pressedElsewhere(d.now - 500ms); }) << true;
    QTest::newRow("the user switched workspaces first")
            << Road([](Desk &d) { d.rule.workspaceChanged(); }) << false;
    QTest::newRow("the user asked for another window of ours since")
            << Road([](Desk &d) { d.rule.shown(panel, Rule::Summons::userElsewhere, d.now); })
            << false;
    QTest::newRow("a window manager that moves the keyboard away and back in the moment")
            << Road([](Desk &d) {
                   d.move(Place::ours(question));
                   d.move(Place::nothing());
               })
            << true;
}

// The status item's click asks for the configuration window; where the keyboard lands, when,
// and what the user did meanwhile decide whether keys act there.
void TestKeyboardRule::aRequestActsOnlyWhereItLandsInTime()
{
    QFETCH(Road, between);
    QFETCH(bool, acts);
    Desk d;
    const Rule::Actions asked = d.rule.shown(question, Rule::Summons::userElsewhere, d.now);
    QVERIFY(gives(asked, Action::Kind::requestKeyboard, question));
    QVERIFY(!d.rule.keyActs(question));
    between(d);
    d.move(Place::ours(question));
    QCOMPARE(d.rule.keyActs(question), acts);
}

void TestKeyboardRule::aWindowComeLateGivesTheKeyboardBack_data()
{
    QTest::addColumn<Road>("between");
    // What is read after the keyboard landed there, before every press until then is.
    QTest::addColumn<Road>("readAfter");
    // Where the keyboard is given back once every press is read; nothing where it stays there,
    // holding keys.
    QTest::addColumn<Place>("back");

    const Road nothing = [](Desk &) {
    };
    const Road clickedTheTerminalAgain = [](Desk &d) {
        d.wait(100ms);
        d.rule.pressedElsewhere(d.now);
    };
    QTest::newRow("the user clicked the terminal again, told before the window came")
            << clickedTheTerminalAgain << nothing << Place::foreign(terminal);
    QTest::newRow("the user clicked into another terminal, which took the keyboard")
            << Road([](Desk &d) {
                   d.wait(100ms);
                   d.rule.pressedElsewhere(d.now);
                   d.move(Place::foreign(otherTerminal));
               })
            << nothing << Place::foreign(otherTerminal);
    QTest::newRow("the user's click elsewhere was made before the act that asked for it")
            << Road([](Desk &d) { d.rule.pressedElsewhere(d.now - 100ms); }) << nothing
            << Place::nothing();
    QTest::newRow("the window had the keyboard before the user went back to the terminal")
            << Road([](Desk &d) {
                   d.move(Place::ours(question));
                   d.wait(100ms);
                   d.rule.pressedElsewhere(d.now);
                   d.move(Place::foreign(terminal));
               })
            << nothing << Place::nothing();
    QTest::newRow("given back once already") << Road([](Desk &d) {
        d.wait(100ms);
        d.rule.pressedElsewhere(d.now);
        d.move(Place::ours(question));
        (void)d.rule.giveBackUnchosen();
        d.move(Place::foreign(terminal));
    }) << nothing << Place::nothing();
    QTest::newRow("the user's task bar choice of it, read after it landed")
            << clickedTheTerminalAgain
            << Road([](Desk &d) { d.rule.chosenInTaskBar(question, 20ms, d.now); })
            << Place::nothing();
    QTest::newRow("the user's press on its title bar, read after it landed")
            << clickedTheTerminalAgain
            << Road([](Desk &d) { d.rule.pressedOnFrame(question, true, d.now); })
            << Place::nothing();
    QTest::newRow("the terminal closed meanwhile")
            << clickedTheTerminalAgain << Road([](Desk &d) { d.rule.foreignGone(terminal); })
            << Place::nothing();
}

// The user asks for the configuration window from the status item's menu, and it is slow to come;
// where they click into another program meanwhile, the request is theirs no more. A window
// manager that gives it the keyboard all the same as it maps made no choice of the user's: once
// every press until then is read and none chose it, the keyboard goes back to where they went,
// once, and nothing acts in ours.
void TestKeyboardRule::aWindowComeLateGivesTheKeyboardBack()
{
    QFETCH(Road, between);
    QFETCH(Road, readAfter);
    QFETCH(Place, back);
    Desk d;
    const Rule::Actions asked = d.rule.shown(question, Rule::Summons::userElsewhere, d.now);
    QVERIFY(gives(asked, Action::Kind::requestKeyboard, question));
    between(d);
    d.wait(50ms);
    const Rule::Actions landed = d.move(Place::ours(question));
    QVERIFY(!gives(landed, Action::Kind::giveToForeign, back.id));
    readAfter(d);
    const Rule::Actions givenBack = d.rule.giveBackUnchosen();
    if (back.kind == Place::Kind::nothing) {
        QVERIFY(givenBack.isEmpty());
    } else {
        QCOMPARE(givenBack, (Rule::Actions{Action{Action::Kind::giveToForeign, back.id}}));
        QVERIFY(!d.rule.keyActs(question));
    }
    QVERIFY(!d.rule.giveBackStands());
}

void TestKeyboardRule::theKeyboardAnyOtherWayHoldsUntilAClick_data()
{
    QTest::addColumn<Road>("arrives");

    QTest::newRow("the window manager's choice after the terminal closed or was minimized")
            << Road([](Desk &d) {
                   d.rule.foreignGone(terminal);
                   d.move(Place::ours(panel));
               });
    QTest::newRow("a raise the window manager turned into focus")
            << Road([](Desk &d) { d.move(Place::ours(panel)); });
    QTest::newRow("a desktop switch and back") << Road([](Desk &d) {
        d.rule.workspaceChanged();
        d.move(Place::nothing());
        d.move(Place::ours(panel));
    });
    QTest::newRow("a middle press, a wheel step or another client's click in it")
            << Road([](Desk &d) {
                   d.move(Place::ours(panel));
                   d.rule.pressed(panel, false, d.now);
               });
    QTest::newRow("the window manager's choice after the task bar minimized the terminal, "
                  "focus first (xfwm4)")
            << Road([](Desk &d) {
                   d.rule.pressedElsewhere();
                   d.move(Place::ours(panel));
                   d.rule.foreignGone(terminal);
               });
    QTest::newRow("the window manager's choice after the task bar asked for another program")
            << Road([](Desk &d) {
                   d.rule.pressedElsewhere();
                   d.move(Place::foreign(otherTerminal));
                   d.move(Place::ours(panel));
               });
    QTest::newRow("a press on another window's frame, the keyboard landing here")
            << Road([](Desk &d) {
                   d.rule.shown(question, Rule::Summons::user, d.now);
                   d.rule.pressedOnFrame(question, true, d.now);
                   d.move(Place::ours(panel));
               });
    QTest::newRow("a press on its frame, offered the keyboard long after") << Road([](Desk &d) {
        d.rule.pressedOnFrame(panel, true, d.now);
        d.wait(4s);
        QVERIFY(d.rule.offered(panel, d.now).isEmpty());
        d.move(Place::ours(panel));
    });
}

// A failed panel up while the user types in a terminal: whatever brings it the keyboard but the
// user, keys do nothing there (no Return presses Try Again, no Space stops a run) until a click.
void TestKeyboardRule::theKeyboardAnyOtherWayHoldsUntilAClick()
{
    QFETCH(Road, arrives);
    Desk d;
    d.rule.cameUnbidden(panel);
    arrives(d);
    QVERIFY(!d.rule.keyActs(panel));
    d.wait(10s);
    QVERIFY(!d.rule.keyActs(panel));
    d.rule.pressed(panel, true, d.now);
    if (d.rule.keyboard() != Place::ours(panel))
        d.move(Place::ours(panel));
    QVERIFY(d.rule.keyActs(panel));
}

void TestKeyboardRule::theWayBackFollowsTheUser_data()
{
    QTest::addColumn<Road>("whileUp");
    // Where the keyboard goes as the question closes: another program's window, one of ours,
    // or nothing.
    QTest::addColumn<Place>("back");

    QTest::newRow("answered at once: the terminal")
            << Road([](Desk &) {}) << Place::foreign(terminal);
    QTest::newRow("the user clicked into another terminal, then back to answer")
            << Road([](Desk &d) {
                   d.move(Place::foreign(otherTerminal));
                   d.rule.pressed(question, true, d.now);
                   d.move(Place::ours(question));
               })
            << Place::foreign(otherTerminal);
    QTest::newRow("the terminal closed and its id taken by another window")
            << Road([](Desk &d) { d.rule.foreignGone(terminal); }) << Place::nothing();
    QTest::newRow("the user switched workspaces and came back") << Road([](Desk &d) {
        d.rule.workspaceChanged();
        d.move(Place::nothing());
        d.rule.pressed(question, true, d.now);
        d.move(Place::ours(question));
    }) << Place::nothing();
}

// The status item's question, answered by a click: the keyboard goes back where the user was
// just before they went into it, and nowhere else.
void TestKeyboardRule::theWayBackFollowsTheUser()
{
    QFETCH(Road, whileUp);
    QFETCH(Place, back);
    Desk d;
    d.rule.shown(question, Rule::Summons::userElsewhere, d.now);
    d.move(Place::ours(question));
    QVERIFY(d.rule.keyActs(question));
    whileUp(d);
    d.rule.pressed(question, true, d.now);
    const Rule::Actions closing = d.rule.hidden(question, d.now);
    QCOMPARE(gives(closing, Action::Kind::giveToForeign, terminal),
             back == Place::foreign(terminal));
    QCOMPARE(gives(closing, Action::Kind::giveToForeign, otherTerminal),
             back == Place::foreign(otherTerminal));
    QVERIFY(!gives(closing, Action::Kind::requestKeyboard, panel));
}

// Asked for again on another workspace, a pending question comes to the user; its hold ends
// only once the keyboard is there. Try Again's question over the panel, when the user went to the
// terminal and came back to cancel it, gives the keyboard back to the terminal, not the panel.
void TestKeyboardRule::aPendingWindowIsFoundWhereverTheUserIs()
{
    Desk d;
    d.rule.shown(question, Rule::Summons::unprompted, d.now);
    QVERIFY(d.rule.isPending(question));
    d.rule.workspaceChanged();
    d.move(Place::nothing());
    Rule::Actions brought;
    QCOMPARE(d.rule.bringPendingForward(d.now, brought), std::optional(question));
    QVERIFY(gives(brought, Action::Kind::bringToUser, question));
    QVERIFY(gives(brought, Action::Kind::requestKeyboard, question));
    QVERIFY(d.rule.isPending(question));
    d.move(Place::ours(question));
    QVERIFY(!d.rule.isPending(question));
    QVERIFY(d.rule.keyActs(question));

    // Try Again's question over the panel; the user goes to the terminal, back, and cancels.
    Desk tryAgain;
    tryAgain.rule.shown(panel, Rule::Summons::user, tryAgain.now);
    tryAgain.move(Place::ours(panel));
    tryAgain.rule.shown(question, Rule::Summons::user, tryAgain.now);
    tryAgain.move(Place::ours(question));
    tryAgain.move(Place::foreign(terminal));
    tryAgain.rule.pressed(question, true, tryAgain.now);
    tryAgain.move(Place::ours(question));
    const Rule::Actions closing = tryAgain.rule.hidden(question, tryAgain.now);
    QVERIFY(gives(closing, Action::Kind::giveToForeign, terminal));
    QVERIFY(!gives(closing, Action::Kind::requestKeyboard, panel));

    // The status item's question had the keyboard; the user clicked into the terminal and
    // switched workspaces: the status item's click finds it again.
    Desk left;
    left.rule.shown(question, Rule::Summons::userElsewhere, left.now);
    left.rule.waitsForAnswer(question);
    left.move(Place::ours(question));
    left.move(Place::foreign(terminal));
    left.rule.workspaceChanged();
    Rule::Actions found;
    QCOMPARE(left.rule.bringPendingForward(left.now, found), std::optional(question));
    QVERIFY(gives(found, Action::Kind::bringToUser, question));
    left.move(Place::ours(question));
    QVERIFY(left.rule.keyActs(question));
}

void TestKeyboardRule::keysTheUserSentActWhateverElseHappens_data()
{
    QTest::addColumn<Road>("road");
    // The window whose keys must act at the end.
    QTest::addColumn<Rule::Window>("acts");

    constexpr Rule::Window agentsPanel = 3;
    QTest::newRow("an agent's panel comes as the user types in the configuration window")
            << Road([](Desk &d) {
                   d.rule.keyActed(question, d.now);
                   d.rule.appeared(agentsPanel, d.now, false);
               })
            << question;
    QTest::newRow("a window asked for with a key that the window manager never brings up")
            << Road([](Desk &d) {
                   d.rule.keyActed(question, d.now);
                   d.rule.shown(panel, Rule::Summons::user, d.now);
                   d.wait(5s);
                   d.rule.expire(d.now);
               })
            << question;
    QTest::newRow("the window manager takes the focus away and back as it refuses a request")
            << Road([](Desk &d) {
                   d.rule.shown(panel, Rule::Summons::user, d.now);
                   d.move(Place::nothing());
                   d.wait(4s);
                   d.move(Place::ours(question));
               })
            << question;
    QTest::newRow("the walkthrough's last Return opens the configuration window as it closes")
            << Road([](Desk &d) {
                   d.rule.keyActed(question, d.now);
                   d.rule.shown(panel, Rule::Summons::user, d.now);
                   d.rule.hidden(question, d.now);
                   d.move(Place::nothing());
                   d.move(Place::ours(panel));
               })
            << panel;
    QTest::newRow("the walkthrough's last Return; the window manager gives the terminal the "
                  "keyboard as the walkthrough goes")
            << Road([](Desk &d) {
                   d.rule.keyActed(question, d.now);
                   d.rule.shown(panel, Rule::Summons::user, d.now);
                   d.rule.hidden(question, d.now);
                   d.move(Place::nothing());
                   d.move(Place::foreign(terminal));
                   d.move(Place::ours(panel));
               })
            << panel;
    QTest::newRow("the walkthrough's last Return closes it before the configuration window opens")
            << Road([](Desk &d) {
                   d.rule.keyActed(question, d.now);
                   const Rule::Actions closing = d.rule.hidden(question, d.now);
                   QVERIFY(gives(closing, Action::Kind::giveToForeign, terminal));
                   d.rule.shown(panel, Rule::Summons::user, d.now);
                   QVERIFY(d.rule.standingRequest(d.now) == panel);
                   d.move(Place::nothing());
                   d.move(Place::foreign(terminal));
                   d.move(Place::ours(panel));
               })
            << panel;
    QTest::newRow("Settings closed with a key; the window manager gives the terminal the keyboard "
                  "before the configuration window")
            << Road([](Desk &d) {
                   d.rule.keyActed(question, d.now);
                   d.rule.shown(panel, Rule::Summons::user, d.now);
                   d.move(Place::ours(panel));
                   d.rule.keyActed(panel, d.now);
                   const Rule::Actions closing = d.rule.hidden(panel, d.now);
                   QVERIFY(gives(closing, Action::Kind::requestKeyboard, question));
                   d.move(Place::foreign(terminal));
                   d.move(Place::ours(question));
               })
            << question;
    QTest::newRow("a click in a window that holds keys (after Alt+Tab)") << Road([](Desk &d) {
        d.rule.cameUnbidden(panel);
        d.move(Place::ours(panel));
        d.rule.pressed(panel, true, d.now);
    }) << panel;
    QTest::newRow("a title bar click on a window that holds keys, the window manager's focus after")
            << Road([](Desk &d) {
                   d.rule.cameUnbidden(panel);
                   d.move(Place::foreign(terminal));
                   QVERIFY(d.rule.pressedOnFrame(panel, true, d.now).isEmpty());
                   d.move(Place::ours(panel));
               })
            << panel;
    QTest::newRow("a title bar click read after the window manager's focus") << Road([](Desk &d) {
        d.rule.cameUnbidden(panel);
        d.move(Place::ours(panel));
        d.rule.pressedOnFrame(panel, true, d.now);
    }) << panel;
    QTest::newRow("its task bar entry, the keyboard landing a moment later") << Road([](Desk &d) {
        d.rule.shown(panel, Rule::Summons::user, d.now);
        d.move(Place::foreign(terminal));
        d.rule.pressedElsewhere();
        d.rule.chosenInTaskBar(panel, 0ms, d.now);
        d.move(Place::ours(panel));
    }) << panel;
    QTest::newRow("its task bar entry, the task bar's request read after the keyboard landed")
            << Road([](Desk &d) {
                   d.rule.shown(panel, Rule::Summons::user, d.now);
                   d.move(Place::foreign(terminal));
                   d.rule.pressedElsewhere();
                   d.move(Place::ours(panel));
                   d.rule.chosenInTaskBar(panel, 0ms, d.now);
               })
            << panel;
    QTest::newRow("a pending window's task bar entry, the window manager offering it the keyboard")
            << Road([](Desk &d) {
                   d.rule.shown(panel, Rule::Summons::unprompted, d.now);
                   QVERIFY(!gives(d.rule.chosenInTaskBar(panel, 0ms, d.now),
                                  Action::Kind::requestKeyboard,
                                  panel));
                   const Rule::Actions offered = d.rule.offered(panel, d.now);
                   QVERIFY(gives(offered, Action::Kind::acceptKeyboard, panel));
                   QVERIFY(gives(offered, Action::Kind::requestKeyboard, panel));
                   d.move(Place::ours(panel));
               })
            << panel;
    QTest::newRow("a pending window's title bar, the window manager offering it the keyboard")
            << Road([](Desk &d) {
                   d.rule.shown(panel, Rule::Summons::unprompted, d.now);
                   QVERIFY(!gives(d.rule.pressedOnFrame(panel, true, d.now),
                                  Action::Kind::acceptKeyboard,
                                  panel));
                   QVERIFY(gives(
                           d.rule.offered(panel, d.now), Action::Kind::acceptKeyboard, panel));
                   d.move(Place::ours(panel));
               })
            << panel;
    QTest::newRow("Show All: the window manager gives the keyboard to another of the windows")
            << Road([](Desk &d) {
                   d.rule.hidden(question, d.now);
                   d.move(Place::foreign(terminal));
                   d.rule.shown(panel, Rule::Summons::user, d.now);
                   d.rule.shown(question, Rule::Summons::user, d.now);
                   d.rule.requestedTogether({panel, question}, d.now);
                   d.move(Place::ours(panel));
               })
            << panel;
    QTest::newRow("a click on the window a modal one blocks: the modal takes the keys")
            << Road([](Desk &d) {
                   d.rule.shown(panel, Rule::Summons::user, d.now);
                   d.move(Place::ours(panel));
                   d.move(Place::foreign(terminal));
                   const Rule::Actions clicked = d.rule.pressedBlocked(question, panel, d.now);
                   QVERIFY(gives(clicked, Action::Kind::requestKeyboard, panel));
                   d.move(Place::ours(panel));
               })
            << panel;
    QTest::newRow("Try Again's question answered: back to the panel clicked before it")
            << Road([](Desk &d) {
                   d.rule.cameUnbidden(panel);
                   d.rule.pressed(panel, true, d.now);
                   d.rule.shown(question, Rule::Summons::user, d.now);
                   d.move(Place::ours(question));
                   const Rule::Actions closing = d.rule.hidden(question, d.now);
                   QVERIFY(gives(closing, Action::Kind::requestKeyboard, panel));
                   d.move(Place::ours(panel));
               })
            << panel;
}

// The user typing in a window of ours (the configuration window here) goes on typing there
// whatever else comes; a window they sent the keyboard to by any of their acts acts on it.
void TestKeyboardRule::keysTheUserSentActWhateverElseHappens()
{
    QFETCH(Road, road);
    QFETCH(Rule::Window, acts);
    Desk d;
    d.rule.shown(question, Rule::Summons::userElsewhere, d.now);
    d.move(Place::ours(question));
    QVERIFY(d.rule.keyActs(question));
    road(d);
    QVERIFY(d.rule.keyActs(acts));

    // Offered the keyboard with no press of the user's that chose it, a pending window stays
    // pending: after none, after the task bar's choice of another window, after a press on
    // another window's frame.
    for (const auto &before : std::initializer_list<Road>{
                 [](Desk &) {},
                 [](Desk &d) { d.rule.chosenInTaskBar(question, 0ms, d.now); },
                 [](Desk &d) { d.rule.pressedOnFrame(question, true, d.now); },
         }) {
        Desk unasked;
        // The window chosen is up, its own request long lapsed.
        unasked.rule.shown(question, Rule::Summons::user, unasked.now);
        unasked.wait(10s);
        unasked.rule.shown(panel, Rule::Summons::unprompted, unasked.now);
        before(unasked);
        QVERIFY(unasked.rule.offered(panel, unasked.now).isEmpty());
        unasked.move(Place::ours(panel));
        QVERIFY(!unasked.rule.keyActs(panel));
    }

    // The modal that answered a click on the window it blocked gives that window the keyboard
    // as it closes, not the terminal the user was in before.
    Desk blocked;
    blocked.rule.shown(panel, Rule::Summons::user, blocked.now);
    blocked.move(Place::ours(panel));
    blocked.rule.shown(question, Rule::Summons::user, blocked.now);
    blocked.move(Place::ours(question));
    blocked.move(Place::foreign(terminal));
    blocked.rule.pressedBlocked(panel, question, blocked.now);
    blocked.move(Place::ours(question));
    blocked.rule.keyActed(question, blocked.now);
    QVERIFY(gives(
            blocked.rule.hidden(question, blocked.now), Action::Kind::requestKeyboard, panel));
    blocked.move(Place::ours(panel));
    QVERIFY(blocked.rule.keyActs(panel));

    // Where the window manager puts the keyboard as the walkthrough goes is its choice; the user
    // going on to another program before the configuration window comes is theirs.
    Desk away;
    away.rule.shown(question, Rule::Summons::userElsewhere, away.now);
    away.move(Place::ours(question));
    away.rule.keyActed(question, away.now);
    away.rule.shown(panel, Rule::Summons::user, away.now);
    away.rule.hidden(question, away.now);
    away.move(Place::foreign(terminal));
    away.move(Place::foreign(otherTerminal));
    away.move(Place::ours(panel));
    QVERIFY(!away.rule.keyActs(panel));

    // A window the user minimized hands nothing back as the application hides it a while later:
    // the question left up holds keys until the user goes there.
    Desk putAway;
    putAway.rule.shown(question, Rule::Summons::userElsewhere, putAway.now);
    putAway.move(Place::ours(question));
    putAway.rule.shown(panel, Rule::Summons::user, putAway.now);
    putAway.move(Place::ours(panel));
    putAway.rule.minimized(panel);
    putAway.move(Place::nothing());
    putAway.wait(500ms);
    QVERIFY(!gives(putAway.rule.hidden(panel, putAway.now, question),
                   Action::Kind::requestKeyboard,
                   question));
    putAway.move(Place::ours(question));
    QVERIFY(!putAway.rule.keyActs(question));
}

void TestKeyboardRule::anOfferNobodyChosePassesTheKeyboardOn_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<Place>("passedTo");
    // Other programs' windows that cannot take the keyboard now (minimized, on another
    // workspace, taking no input).
    QTest::addColumn<QList<quintptr>>("takeNone");

    constexpr quintptr thirdTerminal = 0x102;
    // The window manager's search for a window as the terminal the user typed in closed stops at
    // the failed panel, which takes no keyboard: it goes on to where the user was before.
    QTest::newRow("the terminal closed, the panel offered it") << Road([](Desk &d) {
        d.rule.foreignGone(terminal);
        QVERIFY(d.rule.offered(panel, d.now).isEmpty());
    }) << Place::foreign(otherTerminal) << QList<quintptr>{};
    QTest::newRow("the panel went before the presses were read") << Road([](Desk &d) {
        d.rule.foreignGone(terminal);
        d.rule.offered(panel, d.now);
        d.rule.hidden(panel, d.now);
    }) << Place::foreign(otherTerminal) << QList<quintptr>{};
    QTest::newRow("the panel offered it after it went") << Road([](Desk &d) {
        d.rule.foreignGone(terminal);
        d.rule.hidden(panel, d.now);
        QVERIFY(d.rule.offered(panel, d.now).isEmpty());
    }) << Place::foreign(otherTerminal) << QList<quintptr>{};
    // The user typed in our question before the terminal, which closes.
    const Road fromOurs = [](Desk &d) {
        d.rule.shown(question, Rule::Summons::userElsewhere, d.now);
        d.move(Place::ours(question));
        d.rule.keyActed(question, d.now);
        d.move(Place::foreign(terminal));
        d.rule.foreignGone(terminal);
        d.rule.offered(panel, d.now);
    };
    QTest::newRow("the window the user came from is ours")
            << fromOurs << Place::ours(question) << QList<quintptr>{};
    QTest::newRow("the user's title bar press read before the presses were all read")
            << Road([](Desk &d) {
                   d.rule.foreignGone(terminal);
                   d.rule.offered(panel, d.now);
                   d.wait(100ms);
                   QVERIFY(gives(d.rule.pressedOnFrame(panel, true, d.now),
                                 Action::Kind::requestKeyboard,
                                 panel));
               })
            << Place::nothing() << QList<quintptr>{};
    QTest::newRow("the keyboard went to another program meanwhile") << Road([](Desk &d) {
        d.rule.foreignGone(terminal);
        d.rule.offered(panel, d.now);
        d.move(Place::foreign(thirdTerminal));
    }) << Place::nothing() << QList<quintptr>{};
    QTest::newRow("offered while the terminal has the keyboard")
            << Road([](Desk &d) { d.rule.offered(panel, d.now); }) << Place::nothing()
            << QList<quintptr>{};
    QTest::newRow("the window the user was in before went too") << Road([](Desk &d) {
        d.rule.foreignGone(otherTerminal);
        d.rule.foreignGone(terminal);
        d.rule.offered(panel, d.now);
    }) << Place::nothing() << QList<quintptr>{};
    // Where the user typed stays known on a trip to another workspace and back, and as a window
    // is unmapped: it is the same window until it is destroyed.
    QTest::newRow("the user went to another workspace and back") << Road([](Desk &d) {
        d.rule.workspaceChanged();
        d.rule.workspaceChanged();
        d.move(Place::foreign(terminal));
        d.rule.foreignGone(terminal);
        d.rule.offered(panel, d.now);
    }) << Place::foreign(otherTerminal) << QList<quintptr>{};
    QTest::newRow("the window before was minimized and restored") << Road([](Desk &d) {
        d.rule.foreignHidden(otherTerminal);
        d.rule.foreignGone(terminal);
        d.rule.offered(panel, d.now);
    }) << Place::foreign(otherTerminal) << QList<quintptr>{};
    // The window manager gives it only to a window that can take it now: the one before that.
    QTest::newRow("the window before is minimized") << Road([](Desk &d) {
        d.move(Place::foreign(thirdTerminal));
        d.move(Place::foreign(terminal));
        d.rule.foreignHidden(thirdTerminal);
        d.rule.foreignGone(terminal);
        d.rule.offered(panel, d.now);
    }) << Place::foreign(otherTerminal) << QList<quintptr>{thirdTerminal};
    QTest::newRow("no window before can take it now") << Road([](Desk &d) {
        d.rule.foreignGone(terminal);
        d.rule.offered(panel, d.now);
    }) << Place::nothing() << QList<quintptr>{otherTerminal};
    QTest::newRow("ours before is left on another workspace")
            << fromOurs << Place::foreign(otherTerminal) << QList<quintptr>{question};
    QTest::newRow("ours before waits for the user's ask") << Road([](Desk &d) {
        d.rule.shown(question, Rule::Summons::userElsewhere, d.now);
        d.move(Place::ours(question));
        d.rule.keyActed(question, d.now);
        d.move(Place::foreign(terminal));
        d.rule.summonedAgain(question, Rule::Summons::unprompted, d.now);
        d.rule.foreignGone(terminal);
        d.rule.offered(panel, d.now);
    }) << Place::foreign(otherTerminal) << QList<quintptr>{};
}

// Where the user was before is the only place the keyboard goes on to: never a window they did
// not type in (one kept above, the one below in the stack), never one gone.
void TestKeyboardRule::anOfferNobodyChosePassesTheKeyboardOn()
{
    QFETCH(Road, road);
    QFETCH(Place, passedTo);
    QFETCH(QList<quintptr>, takeNone);
    Desk d;
    d.move(Place::foreign(otherTerminal));
    d.move(Place::foreign(terminal));
    d.rule.shown(panel, Rule::Summons::unprompted, d.now);
    road(d);
    const Rule::Actions passed
            = d.rule.offerUnanswered([&](Place place) { return !takeNone.contains(place.id); });
    switch (passedTo.kind) {
    case Place::Kind::nothing:
        QVERIFY(!gives(passed, Action::Kind::giveToForeign, otherTerminal));
        QVERIFY(!gives(passed, Action::Kind::passKeyboardOn, question));
        break;
    case Place::Kind::foreign:
        QCOMPARE(passed, (Rule::Actions{Action{Action::Kind::giveToForeign, passedTo.id}}));
        break;
    case Place::Kind::ours:
        QCOMPARE(passed, (Rule::Actions{Action{Action::Kind::passKeyboardOn, passedTo.id}}));
        // It came by nobody's act: it holds keys as it would had the window manager given it.
        d.move(passedTo);
        QVERIFY(!d.rule.keyActs(passedTo.id));
        break;
    }
    // Passed on once: a later check passes nothing on again.
    QVERIFY(d.rule.offerUnanswered().isEmpty());
    if (d.rule.isKnown(panel))
        QVERIFY(!d.rule.keyActs(panel));
}

QS_REGISTER_TEST(TestKeyboardRule);
#include "tst_KeyboardRule.moc"
