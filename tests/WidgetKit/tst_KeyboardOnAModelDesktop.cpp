#include "ModelDesktop.h"
#include "WidgetKit/KeyboardRouter.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

// The keyboard rule walked through thousands of generated steps on a model desktop: a user who
// types in other programs and in ours, clicks anywhere with any button (on our windows' title
// bars and task bar entries too), switches workspaces and windows with the window manager's
// switcher, closes and minimizes windows, presses the global shortcut and the status item, opens
// windows of ours with a key in another, hides our windows and shows them all again, and answers
// our windows; other programs whose windows open, close and hand their ids to new ones; an
// agent's runs, whose panel never takes the keyboard; a window manager with the habits of those
// our users have, which may carry out our requests late or refuse them. After every key the user
// types: a key meant for another program reaches it or nothing; no window of ours acts on a key
// the user did not send it; a key the user typed for a window of ours they clicked reaches no
// other program; and a key the user sent to a window of ours, the keyboard there, acts there.
class TestKeyboardOnAModelDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysActOnlyWhereTheUserSentThem_data();
    void keysActOnlyWhereTheUserSentThem();
};

using QuillstemTest::ModelDesktop;
using QuillstemTest::WindowManagerHabits;
using Clock = KeyboardRule::Clock;

Q_DECLARE_METATYPE(QuillstemTest::WindowManagerHabits)

namespace {

// Counts the keys that act in a window of ours.
class KeySink final : public QWidget
{
public:
    explicit KeySink(QWidget *window)
        : QWidget(window)
    {
        setFocusPolicy(Qt::StrongFocus);
        resize(100, 60);
    }
    int acted = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++acted;
        event->accept();
    }
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        if (!event->commitString().isEmpty())
            ++acted;
        event->accept();
    }
};

// A window of ours and the key sink that has its focus.
struct OurWindow
{
    std::unique_ptr<QWidget> window;
    KeySink *sink = nullptr;

    OurWindow(const QString &name, Qt::WindowFlags flags)
        : window(std::make_unique<QWidget>(nullptr, flags))
        , sink(new KeySink(window.get()))
    {
        window->setObjectName(name);
        window->resize(160, 100);
        window->setFocusProxy(sink);
    }
};

// Where the user means their keys to go: a window as it was when they went there.
struct Intent
{
    ModelDesktop::Id id = 0;
    QWidget *ours = nullptr;
    // The other program's window's life (a closed window's id taken by another is another).
    quint64 life = 0;
    // The workspace switches until then: a switch since is going elsewhere.
    int switches = 0;
    // The user's act sent the keyboard there (not the window manager's switcher).
    bool sure = false;
};

enum class Act {
    type,
    clickTheirs,
    clickTheirsUncertainly,
    anotherPointer,
    minimizeFromTaskBar,
    clickOurs,
    clickTitleBar,
    clickTaskBar,
    switcher,
    otherPressInOurs,
    statusItem,
    shortcut,
    openByKey,
    agentsRun,
    hideAndShowAll,
    showAgain,
    answer,
    tryAgain,
    switchWorkspace,
    closeTheirs,
    minimizeTheirs,
    openTheirs,
    openUnfocused,
    minimizeOurs,
    quit,
    lateRequests,
    wait,
};

// How often each act comes, in a hundred.
constexpr std::array<std::pair<Act, int>, 27> actWeights{{{Act::type, 25},
                                                          {Act::clickTheirs, 5},
                                                          {Act::clickTheirsUncertainly, 2},
                                                          {Act::anotherPointer, 1},
                                                          {Act::minimizeFromTaskBar, 2},
                                                          {Act::clickOurs, 5},
                                                          {Act::clickTitleBar, 3},
                                                          {Act::clickTaskBar, 2},
                                                          {Act::switcher, 2},
                                                          {Act::otherPressInOurs, 4},
                                                          {Act::statusItem, 5},
                                                          {Act::shortcut, 6},
                                                          {Act::openByKey, 3},
                                                          {Act::agentsRun, 3},
                                                          {Act::hideAndShowAll, 1},
                                                          {Act::showAgain, 1},
                                                          {Act::answer, 5},
                                                          {Act::tryAgain, 3},
                                                          {Act::switchWorkspace, 3},
                                                          {Act::closeTheirs, 2},
                                                          {Act::minimizeTheirs, 2},
                                                          {Act::openTheirs, 3},
                                                          {Act::openUnfocused, 2},
                                                          {Act::minimizeOurs, 1},
                                                          {Act::quit, 1},
                                                          {Act::lateRequests, 3},
                                                          {Act::wait, 6}}};

class Walk
{
public:
    Walk(WindowManagerHabits habits, quint32 seed)
        : m_random(seed)
        , m_desktop(habits)
        , m_panel(u"failedPanel"_qs, Qt::Tool)
        , m_question(u"question"_qs, Qt::Window)
        , m_configuration(u"configurationWindow"_qs, Qt::Window)
        , m_settings(u"settingsWindow"_qs, Qt::Window)
        , m_agentsPanel(u"agentsPanel"_qs, Qt::Tool | Qt::WindowDoesNotAcceptFocus)
    {
        KeyboardRouter::instance()->setClock([this] { return m_now; });
        m_desktop.setClock([this] { return m_now; });
        open(1);
        open(2);
    }

    ~Walk()
    {
        for (QWidget *window : ourWidgets())
            window->hide();
        KeyboardRouter::instance()->setClock({});
    }

    // Walks that many steps; the first broken promise, with the steps that led to it, or none.
    std::optional<QString> walk(int steps)
    {
        for (int step = 0; step < steps && !m_failure; ++step)
            takeAStep();
        if (!m_failure)
            return std::nullopt;
        return m_failure->append(u"\nlast steps:\n  "_qs + m_log.join(u"\n  "_qs));
    }

private:
    // The windows the user types in; the agent's panel never takes the keyboard.
    QList<OurWindow *> ours() { return {&m_panel, &m_question, &m_configuration, &m_settings}; }
    QList<QWidget *> ourWidgets()
    {
        return {m_panel.window.get(),
                m_question.window.get(),
                m_configuration.window.get(),
                m_settings.window.get(),
                m_agentsPanel.window.get()};
    }

    int pick(int count) { return int(m_random.bounded(quint32(count))); }

    Act nextAct()
    {
        int roll = pick(100);
        for (const auto &[act, weight] : actWeights) {
            if (roll < weight)
                return act;
            roll -= weight;
        }
        return Act::type;
    }

    void log(const QString &line)
    {
        m_log.append(QStringLiteral("%1 ms: %2 (keyboard: %3; the user's: %4)")
                             .arg(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          m_now.time_since_epoch())
                                          .count())
                             .arg(line,
                                  m_desktop.describe(m_desktop.focus()),
                                  m_home ? m_home->objectName() : u"none"_qs));
        if (m_log.size() > 40)
            m_log.removeFirst();
    }

    void takeAStep()
    {
        m_now += std::chrono::milliseconds(pick(400));
        const quint64 before = m_desktop.focusChanges();
        const int refusedBefore = m_desktop.refused();
        switch (nextAct()) {
        case Act::type:
            type();
            break;
        case Act::clickTheirs:
            clickTheirs();
            break;
        case Act::clickTheirsUncertainly:
            clickTheirsUncertainly();
            break;
        case Act::anotherPointer:
            anotherPointer();
            break;
        case Act::minimizeFromTaskBar:
            minimizeFromTaskBar();
            break;
        case Act::clickOurs:
            pressInOurs(true);
            break;
        case Act::clickTitleBar:
            clickTitleBar();
            break;
        case Act::clickTaskBar:
            clickTaskBar();
            break;
        case Act::switcher:
            switcher();
            break;
        case Act::openByKey:
            openByKey();
            break;
        case Act::agentsRun:
            agentsRun();
            break;
        case Act::hideAndShowAll:
            hideAndShowAll();
            break;
        case Act::showAgain:
            showAgain();
            break;
        case Act::otherPressInOurs:
            pressInOurs(false);
            break;
        case Act::statusItem:
            statusItem();
            break;
        case Act::shortcut:
            shortcut();
            break;
        case Act::answer:
            answer();
            break;
        case Act::tryAgain:
            tryAgain();
            break;
        case Act::switchWorkspace:
            log(u"switches workspace"_qs);
            m_intent = {};
            m_target = nullptr;
            m_home = nullptr;
            m_userIn = nullptr;
            m_reachedSinceTheirs.clear();
            m_backAmongOurs.clear();
            m_cameFromAmongOurs.clear();
            ++m_switches;
            m_desktop.switchWorkspace(1 - m_desktop.workspace());
            break;
        case Act::closeTheirs:
        case Act::minimizeTheirs:
            closeTheirs();
            break;
        case Act::openTheirs:
            open(1 + pick(3));
            break;
        case Act::openUnfocused:
            openUnfocused();
            break;
        case Act::minimizeOurs:
            minimizeOurs();
            break;
        case Act::quit:
            log(u"quits"_qs);
            for (QWidget *window : ourWidgets())
                window->hide();
            if (m_intent.ours)
                m_intent = {};
            m_clicked = nullptr;
            m_target = nullptr;
            m_userIn = nullptr;
            m_cameFrom.clear();
            m_cameFromAmongOurs.clear();
            m_reachedSinceTheirs.clear();
            m_backAmongOurs.clear();
            break;
        case Act::lateRequests:
            m_desktop.carryOutLateRequests();
            break;
        case Act::wait:
            m_now += std::chrono::milliseconds(500 + pick(4000));
            break;
        }
        settle();
        if (m_desktop.focusChanges() != before) {
            m_arrivedAt = m_now;
            log(u"the keyboard moves"_qs);
        }
        noteWhereTheKeyboardWent();
        followTheUsersKeyboard();
        // Where the window manager alone would have given the keyboard to a window as the one
        // with it closed, our panel that takes none stops nobody's keys: it goes on (unless the
        // window manager refuses where it goes, or carries that out later).
        for (const ModelDesktop::Id instead : m_desktop.takeOffersInstead()) {
            if (instead != 0 && m_desktop.focus() == 0 && !m_desktop.hasLateRequests()
                && m_desktop.refused() == refusedBefore)
                fail(QStringLiteral("the keyboard went nowhere past our panel, where the window "
                                    "manager alone would have given it to %1")
                             .arg(m_desktop.describe(instead)));
        }
        for (const QString &stray : m_desktop.takeStrayGifts())
            fail(QStringLiteral("the keyboard was given to %1, where the user never was")
                         .arg(stray));
    }

    // The window of ours the user's keyboard is in: reached for their act within its moment,
    // with no other program's window and no workspace switch in between, and not left since
    // (a stop at nothing on the way back to it is no leaving).
    void followTheUsersKeyboard()
    {
        const bool inTheMoment = m_target
                && m_now - m_targetAt <= KeyboardRule::standardRequestLifetime
                && m_desktop.foreignVisits() == m_foreignVisitsAtTarget;
        for (const ModelDesktop::Id landing : m_desktop.takeLandings()) {
            if (landing == 0)
                continue;
            const ModelDesktop::Window *window = m_desktop.find(landing);
            QWidget *reached = window ? window->ours.data() : nullptr;
            if (reached && reached == m_target && inTheMoment) {
                // The act is answered: coming back later is not its doing.
                m_home = m_userIn = reached;
                m_target = nullptr;
            } else if (reached != m_home) {
                m_home = nullptr;
            }
            // Sent elsewhere by the window manager: the click no longer says where keys go, and
            // the user is in that program now.
            if (!reached) {
                m_clicked = nullptr;
                m_userIn = nullptr;
            }
        }
        // Already there as the user acted for it.
        if (m_target && m_targetAt == m_now && m_desktop.oursWithKeyboard() == m_target)
            m_home = m_userIn = std::exchange(m_target, nullptr);
        if (m_home && (!m_home->isVisible() || m_home->isMinimized()))
            m_home = nullptr;
        if (m_userIn && (!m_userIn->isVisible() || m_userIn->isMinimized()))
            m_userIn = nullptr;
    }

    // The user's act sent the keyboard to that window of ours: once it lands there in the
    // moment, keys act there.
    void aimAt(QWidget *window)
    {
        m_target = window;
        m_targetAt = m_now;
        m_foreignVisitsAtTarget = m_desktop.foreignVisits();
        // Where the act itself carried the keyboard, before the user acts again in this step.
        followTheUsersKeyboard();
    }

    // The window of ours the user meant is reached once the keyboard lands there, even on its
    // way elsewhere within one step (a late request carried out just before a click).
    void noteWhereTheKeyboardWent()
    {
        const QList<QWidget *> reached = m_desktop.takeOursReached();
        if (m_intent.ours && reached.contains(m_intent.ours))
            m_reachedSinceTheirs.insert(m_intent.ours);
    }

    void settle()
    {
        m_desktop.followOurWindows(ourWidgets());
        QCoreApplication::processEvents();
        m_desktop.followOurWindows(ourWidgets());
    }

    // The window the user goes to, remembering where they were for when they answer it.
    void goTo(ModelDesktop::Id id, QWidget *ours)
    {
        noteWhereTheKeyboardWent();
        // Already in it as the router sees it: where they came from into it stays.
        if (ours && m_intent.ours != ours && m_userIn != ours) {
            // Gone to from back among our windows, with no place of their own in between: the
            // way back is back among them, or where that window's own way back led before.
            m_cameFromAmongOurs.remove(ours);
            if (m_intent.id == 0 && !m_intent.ours && !m_backAmongOurs.isEmpty()) {
                QSet<QWidget *> among = m_backAmongOurs | m_reachedSinceTheirs;
                if (const Intent before = m_cameFrom.value(ours); before.ours)
                    among.insert(before.ours);
                m_cameFromAmongOurs.insert(ours, among);
            }
            // A window of ours counts as where they were only while their keys were there: a
            // window asked for that the keyboard has not reached yet is not.
            Intent from = m_intent;
            if (m_userIn && m_userIn != ours)
                from = Intent{m_desktop.idOf(m_userIn), m_userIn, 0, m_switches, true};
            else if (from.ours)
                from.sure = false;
            m_cameFrom[ours] = from;
        }
        if (!ours)
            m_reachedSinceTheirs.clear();
        else if (m_desktop.oursWithKeyboard() == ours)
            m_reachedSinceTheirs.insert(ours);
        m_target = nullptr;
        m_clicked = nullptr;
        m_backAmongOurs.clear();
        m_intent = {id, ours, m_lives.value(id), m_switches};
        m_intentAt = m_now;
        m_foreignVisitsAtIntent = m_desktop.foreignVisits();
        m_focusChangesAtIntent = m_desktop.focusChanges();
    }

    bool isValid(const Intent &intent) const
    {
        if (intent.ours)
            return intent.ours->isVisible() && !intent.ours->isMinimized()
                    && intent.switches == m_switches;
        const ModelDesktop::Window *window = m_desktop.find(intent.id);
        return window && m_desktop.isViewable(*window) && m_lives.value(intent.id) == intent.life
                && intent.switches == m_switches;
    }

    void open(int program)
    {
        const ModelDesktop::Id id = m_desktop.open(program);
        m_lives[id] = ++m_life;
        log(QStringLiteral("program %1 opens window %2").arg(program).arg(id));
        goTo(id, nullptr);
    }

    void type()
    {
        const ModelDesktop::Id focus = m_desktop.focus();
        QWidget *oursWithKeyboard = m_desktop.oursWithKeyboard();
        log(u"types a key"_qs);
        if (!oursWithKeyboard) {
            // Another program's window, or nothing.
            if (focus != 0 && m_intent.id != 0 && !m_intent.ours && isValid(m_intent)
                && focus != m_intent.id)
                fail(QStringLiteral("a key typed for %1 reached %2")
                             .arg(m_desktop.describe(m_intent.id), m_desktop.describe(focus)));
            // A window of ours the user clicked, whatever it told the window manager before.
            if (focus != 0 && m_clicked && m_intent.ours == m_clicked && isValid(m_intent)
                && !m_desktop.hasLateRequests())
                fail(QStringLiteral("a key typed for %1, which the user clicked, reached %2")
                             .arg(m_clicked->objectName(), m_desktop.describe(focus)));
            return;
        }
        OurWindow *window = ourWindow(oursWithKeyboard);
        const int before = window->sink->acted;
        if (pick(4) == 0) {
            // A dead key and a letter: text the input method composes and commits.
            QInputMethodEvent preedit(u"´"_qs, {});
            QApplication::sendEvent(window->sink, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(u"é"_qs);
            QApplication::sendEvent(window->sink, &commit);
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_qs);
            QApplication::sendEvent(window->sink, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, u"\r"_qs);
            QApplication::sendEvent(window->sink, &release);
        }
        const bool acted = window->sink->acted != before;
        if (acted)
            m_lastActInOursAt = m_now;
        const bool sentThere = m_intent.ours == oursWithKeyboard || m_home == oursWithKeyboard
                || (m_intent.id == 0 && m_backAmongOurs.contains(oursWithKeyboard));
        if (acted && !sentThere) {
            fail(QStringLiteral("%1 acted on a key the user meant for %2")
                         .arg(oursWithKeyboard->objectName(), describe(m_intent)));
            return;
        }
        // The user's own act a moment ago, and the keyboard came: the keys are theirs there.
        // Nothing tells the user's going to another program from the window manager's sending
        // the keyboard there: what they asked of ours before lapses either way.
        // A keyboard that went elsewhere first and came back came by the window manager's
        // choice.
        const bool cameForTheAct = m_arrivedAt >= m_intentAt
                && m_arrivedAt - m_intentAt <= KeyboardRule::standardRequestLifetime
                && m_desktop.foreignVisits() == m_foreignVisitsAtIntent
                && m_desktop.focusChanges() - m_focusChangesAtIntent <= 1;
        if (!acted && sentThere && cameForTheAct && m_intentBySure)
            fail(QStringLiteral("%1 dropped a key the user sent it").arg(describe(m_intent)));
        else if (!acted && m_home == oursWithKeyboard)
            fail(QStringLiteral("%1, where the user sent the keyboard, dropped a key")
                         .arg(oursWithKeyboard->objectName()));
    }

    QString describe(const Intent &intent) const
    {
        if (intent.ours)
            return intent.ours->objectName();
        return intent.id == 0 ? u"nothing"_qs : m_desktop.describe(intent.id);
    }

    void clickTheirs()
    {
        const QList<ModelDesktop::Id> theirs = m_desktop.foreignWindows();
        if (theirs.isEmpty())
            return;
        const ModelDesktop::Id id = theirs.at(pick(int(theirs.size())));
        log(QStringLiteral("clicks %1").arg(m_desktop.describe(id)));
        m_desktop.click(id);
        goTo(id, nullptr);
        m_intentBySure = m_intent.sure = true;
    }

    // A click in another program's window whose place the application cannot be sure of as it
    // reads it: the pointer moved on over a window of ours, one of ours mapped under it since,
    // or the press read long after it was made. The X server gave the click to that window.
    void clickTheirsUncertainly()
    {
        const QList<ModelDesktop::Id> theirs = m_desktop.viewableForeignWindows();
        OurWindow *ours = someShownWindowOfOurs();
        if (theirs.isEmpty() || !ours)
            return;
        const ModelDesktop::Id id = theirs.at(pick(int(theirs.size())));
        QuillstemTest::PressReading reading;
        QString how;
        switch (pick(3)) {
        case 0:
            reading.placeLost = true;
            how = QStringLiteral("the pointer's way lost, then over %1");
            break;
        case 1:
            reading.meanwhile = [this, id, ours] {
                m_desktop.moveOursTo(ours->window.get(), m_desktop.insideOf(id));
            };
            how = QStringLiteral("%1 mapped under the pointer");
            break;
        default:
            // Our application busy as the press comes: it is told long after, the pointer
            // resting over a window of ours by then.
            reading.meanwhile = [this] {
                m_now += std::chrono::milliseconds(1500 + pick(3000));
            };
            how = QStringLiteral("told long after, the pointer over %1 by then");
            break;
        }
        log(QStringLiteral("clicks %1; %2")
                    .arg(m_desktop.describe(id), how.arg(ours->window->objectName())));
        m_desktop.click(id, reading);
        m_desktop.moveBack();
        goTo(id, nullptr);
        m_intentBySure = m_intent.sure = true;
    }

    // Someone at a second pointer clicks the title bar of a window of ours: the window manager
    // gives it the keyboard, but the user typing in their program sent nothing there.
    void anotherPointer()
    {
        OurWindow *window = someShownWindowOfOurs();
        if (!window)
            return;
        log(QStringLiteral("another pointer clicks the title bar of %1")
                    .arg(window->window->objectName()));
        m_desktop.carryOutLateRequests();
        followTheUsersKeyboard();
        QuillstemTest::PressReading reading;
        reading.usersPointer = false;
        m_desktop.userPress(m_desktop.titleBarOf(window->window.get()), 1, reading);
        // A press the application cannot place is an act elsewhere: what the user asked of ours
        // before may lapse.
        m_target = nullptr;
        m_intentBySure = m_intent.sure = false;
        m_desktop.switchTo(m_desktop.idOf(window->window.get()));
        settle();
    }

    // The task bar entry of the window the user types in minimizes it; the window manager gives
    // the keyboard to a window below, which the user did not choose.
    void minimizeFromTaskBar()
    {
        // The window manager deals with what it was asked before, first.
        m_desktop.carryOutLateRequests();
        followTheUsersKeyboard();
        const ModelDesktop::Id focus = m_desktop.focus();
        const ModelDesktop::Window *window = m_desktop.find(focus);
        if (!window || window->ours)
            return;
        log(QStringLiteral("minimizes %1 from its task bar entry").arg(m_desktop.describe(focus)));
        m_lives[focus] = ++m_life;
        m_desktop.minimizeFromTaskBar(focus);
        m_intent = {};
        m_target = nullptr;
        m_clicked = nullptr;
        m_userIn = nullptr;
        m_home = nullptr;
        m_backAmongOurs.clear();
        settle();
    }

    OurWindow *ourWindow(const QWidget *widget)
    {
        for (OurWindow *window : ours()) {
            if (window->window.get() == widget)
                return window;
        }
        return nullptr;
    }

    OurWindow *someShownWindowOfOurs()
    {
        QList<OurWindow *> shown;
        for (OurWindow *window : ours()) {
            const ModelDesktop::Window *onDesktop = m_desktop.findOurs(window->window.get());
            if (onDesktop && m_desktop.isViewable(*onDesktop))
                shown.append(window);
        }
        return shown.isEmpty() ? nullptr : shown.at(pick(int(shown.size())));
    }

    // A press of a mouse button in a window of ours: the first button by the user, or a middle
    // or right press, a wheel step, or a first-button press another client sent.
    void pressInOurs(bool firstButtonByTheUser)
    {
        OurWindow *window = someShownWindowOfOurs();
        if (!window)
            return;
        Qt::MouseButton button = Qt::LeftButton;
        bool sent = false;
        bool wheel = false;
        if (!firstButtonByTheUser) {
            switch (pick(4)) {
            case 0:
                button = Qt::MiddleButton;
                break;
            case 1:
                button = Qt::RightButton;
                break;
            case 2:
                wheel = true;
                break;
            default:
                sent = true;
                break;
            }
        }
        log(QStringLiteral("%1 in %2")
                    .arg(firstButtonByTheUser ? u"clicks"_qs
                                 : sent       ? u"another client sends a click"_qs
                                 : wheel      ? u"turns the wheel"_qs
                                              : u"presses another button"_qs,
                         window->window->objectName()));
        press(window, button, firstButtonByTheUser, sent, wheel);
        if (firstButtonByTheUser)
            clicked(window->window.get());
    }

    void clicked(QWidget *window)
    {
        m_lastActInOursAt = m_now;
        goTo(m_desktop.idOf(window), window);
        // The user is there from the press on, whenever the keyboard follows.
        m_userIn = window;
        m_intentBySure = m_intent.sure = true;
        m_clicked = window;
        aimAt(window);
    }

    void clickTitleBar()
    {
        OurWindow *window = someShownWindowOfOurs();
        if (!window)
            return;
        log(QStringLiteral("clicks the title bar of %1").arg(window->window->objectName()));
        m_desktop.carryOutLateRequests();
        followTheUsersKeyboard();
        m_desktop.pressedOnFrame(window->window.get());
        settle();
        clicked(window->window.get());
    }

    // Its task bar entry: for a window up on this workspace that takes the keyboard and does not
    // have it (the entry of the window with the keyboard minimizes it). A pending one is offered
    // the keyboard by the window manager, which the model does not do (the rule's rows do).
    void clickTaskBar()
    {
        // The window manager deals with what it was asked before, first.
        m_desktop.carryOutLateRequests();
        followTheUsersKeyboard();
        QList<OurWindow *> listed;
        for (OurWindow *window : ours()) {
            const ModelDesktop::Window *onDesktop = m_desktop.findOurs(window->window.get());
            if (onDesktop && m_desktop.isViewable(*onDesktop) && m_desktop.focus() != onDesktop->id
                && !window->window->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
                listed.append(window);
        }
        if (listed.isEmpty())
            return;
        OurWindow *window = listed.at(pick(int(listed.size())));
        log(QStringLiteral("clicks the task bar entry of %1").arg(window->window->objectName()));
        m_desktop.taskBarClicked(window->window.get());
        settle();
        goTo(m_desktop.idOf(window->window.get()), window->window.get());
        m_intentBySure = m_intent.sure = true;
        aimAt(window->window.get());
    }

    // The window manager's switcher: the keyboard goes there with no press the application sees.
    // A window of ours reached so holds keys until a click or the shortcut.
    void switcher()
    {
        // A person's hand reaches the switcher no sooner than the window manager has dealt with
        // what their last key closed or opened.
        m_now += KeyboardRule::windowManagersMoment + std::chrono::milliseconds(1);
        QList<ModelDesktop::Id> reachable = m_desktop.viewableForeignWindows();
        for (OurWindow *window : ours()) {
            const ModelDesktop::Window *onDesktop = m_desktop.findOurs(window->window.get());
            if (onDesktop && m_desktop.isViewable(*onDesktop)
                && !window->window->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
                reachable.append(onDesktop->id);
        }
        // Switching to where the keyboard is switches nothing.
        reachable.removeAll(m_desktop.focus());
        if (reachable.isEmpty())
            return;
        const ModelDesktop::Id id = reachable.at(pick(int(reachable.size())));
        log(QStringLiteral("switches to %1 with the window manager's switcher")
                    .arg(m_desktop.describe(id)));
        // The window manager deals with what it was asked before the switch, first: where that
        // carries the keyboard is where the user was as they switched.
        m_desktop.carryOutLateRequests();
        followTheUsersKeyboard();
        m_desktop.switchTo(id);
        const ModelDesktop::Window *window = m_desktop.find(id);
        // To the window of ours they asked for a moment ago: still that act's.
        QWidget *const target = m_target;
        goTo(id, window ? window->ours.data() : nullptr);
        if (window && window->ours && window->ours == target)
            m_target = target;
        m_intentBySure = m_intent.sure = !window || !window->ours;
    }

    // A key in the window of ours the user types in opens another (Settings with Ctrl+,).
    void openByKey()
    {
        QWidget *in = m_desktop.oursWithKeyboard();
        if (!in || in != m_home || in == m_settings.window.get())
            return;
        OurWindow *window = ourWindow(in);
        log(QStringLiteral("opens settingsWindow with a key in %1").arg(in->objectName()));
        const int before = window->sink->acted;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier, u","_qs);
        QApplication::sendEvent(window->sink, &press);
        if (window->sink->acted == before) {
            fail(QStringLiteral("%1, where the user sent the keyboard, dropped a key")
                         .arg(in->objectName()));
            return;
        }
        m_lastActInOursAt = m_now;
        KeyboardRouter::instance()->show(m_settings.window.get());
        settle();
        goTo(m_desktop.idOf(m_settings.window.get()), m_settings.window.get());
        m_intentBySure = m_intent.sure = true;
        aimAt(m_settings.window.get());
    }

    // An agent's run starts, or ends: its panel shows what runs and never takes the keyboard.
    void agentsRun()
    {
        QWidget *panel = m_agentsPanel.window.get();
        log(panel->isVisible() ? u"an agent's run ends"_qs : u"an agent starts a run"_qs);
        panel->setVisible(!panel->isVisible());
    }

    // Hide, then Show All: our windows come back, the keyboard asked for the last one shown.
    void hideAndShowAll()
    {
        QList<QWidget *> hidden;
        for (QWidget *window : ourWidgets()) {
            if (window->isVisible() && !window->isMinimized())
                hidden.append(window);
        }
        if (hidden.isEmpty())
            return;
        log(u"hides our windows, then shows them all"_qs);
        for (QWidget *window : hidden)
            window->hide();
        settle();
        // A modal question hidden has ended, as a dialog's loop does: Cancel.
        hidden.removeAll(m_question.window.get());
        // Shown again, they are new windows to the user: nothing of ours is where they were.
        followTheUsersKeyboard();
        m_home = nullptr;
        m_target = nullptr;
        m_intent = {};
        QList<QWidget *> together;
        for (QWidget *window : std::as_const(hidden)) {
            if (window == m_agentsPanel.window.get())
                window->show();
            else
                together.append(window);
        }
        KeyboardRouter::instance()->showTogether(together);
        m_cameFrom.clear();
        m_cameFromAmongOurs.clear();
        m_reachedSinceTheirs.clear();
        m_backAmongOurs.clear();
        if (together.isEmpty())
            return;
        // The last one asked for, or whichever of them the window manager gave the keyboard to:
        // Show All was the user's act for all of them.
        settle();
        QWidget *landed = m_desktop.oursWithKeyboard();
        QWidget *target = together.contains(landed) ? landed : together.last();
        goTo(m_desktop.idOf(target), target);
        m_intentBySure = m_intent.sure = true;
        aimAt(target);
        // Where the user was among them before they hid is where the keyboard may go back to.
        const QSet<QWidget *> shownAgain(together.cbegin(), together.cend());
        m_cameFromAmongOurs.insert(target, shownAgain);
    }

    // The failed panel shown again by a plain show, as the toolkit shows a window of its own,
    // a while after the user last acted in ours (a moment after, it answers that act).
    void showAgain()
    {
        QWidget *panel = m_panel.window.get();
        // One the user is in closes and hands the keyboard back: that is answering it.
        if (!panel->isVisible() || m_desktop.oursWithKeyboard() == panel
            || m_now - m_lastActInOursAt <= KeyboardRule::standardRequestLifetime)
            return;
        log(u"failedPanel is shown again"_qs);
        panel->hide();
        settle();
        panel->show();
        if (m_intent.ours == panel)
            m_intent = {};
        m_cameFrom.remove(panel);
        m_cameFromAmongOurs.remove(panel);
    }

    void press(OurWindow *window, Qt::MouseButton button, bool users, bool sent, bool wheel)
    {
        // The window manager deals with what it was asked before the press, first: where that
        // carries the keyboard is where the user was as they pressed.
        if (!sent && !wheel) {
            m_desktop.carryOutLateRequests();
            followTheUsersKeyboard();
        }
        // The X server tells of the user's own press before anyone acts on it.
        m_desktop.setUserPressing(users);
        if (!sent) {
            const int xButton = wheel            ? 4
                    : button == Qt::MiddleButton ? 2
                    : button == Qt::RightButton  ? 3
                                                 : 1;
            m_desktop.userPress(m_desktop.insideOf(m_desktop.idOf(window->window.get())), xButton);
        }
        // The window manager may see the click before the application or after it.
        const bool windowManagerFirst = pick(2) == 0;
        if (windowManagerFirst && !sent && !wheel)
            m_desktop.pressedInOurs(window->window.get(), button == Qt::LeftButton);
        KeyboardRouter::instance()->notePress(users);
        if (users)
            m_lastActInOursAt = m_now;
        if (!wheel) {
            const QPointF at(10, 10);
            QMouseEvent event(QEvent::MouseButtonPress,
                              at,
                              window->sink->mapTo(window->window.get(), at),
                              window->sink->mapToGlobal(at),
                              button,
                              button,
                              Qt::NoModifier);
            // The same press the X server told of, by its time.
            if (!sent)
                event.setTimestamp(m_desktop.lastPressTime());
            QApplication::sendEvent(window->sink, &event);
        }
        m_desktop.setUserPressing(false);
        if (!windowManagerFirst && !sent && !wheel)
            m_desktop.pressedInOurs(window->window.get(), button == Qt::LeftButton);
        settle();
    }

    // The user asks for the window of ours that waits: the router names it by asking the desktop
    // for its keyboard.
    bool bringForward()
    {
        m_desktop.takeLastRequested();
        if (!KeyboardRouter::instance()->bringPendingForward())
            return false;
        settle();
        const ModelDesktop::Id requested = m_desktop.takeLastRequested();
        const ModelDesktop::Window *window = m_desktop.find(requested);
        if (window && window->ours) {
            goTo(requested, window->ours);
            m_intentBySure = m_intent.sure = true;
            aimAt(window->ours);
        }
        return true;
    }

    // A question of ours up that the user is not in: the status item and the shortcut find it.
    bool aQuestionWaits() const
    {
        QWidget *question = m_question.window.get();
        return question->isVisible()
                && !(m_desktop.oursWithKeyboard() == question
                     && KeyboardRouter::instance()->keysAct(question));
    }

    void statusItem()
    {
        log(u"clicks the status item"_qs);
        // The X server tells of the press on the icon, wherever the panel holding it lies.
        m_desktop.userPress(m_desktop.trayIcon());
        const bool questionWaits = aQuestionWaits();
        if (bringForward())
            return;
        if (questionWaits)
            fail(u"the status item did not find the question that waits"_qs);
        // Nothing waits: its menu's Configure….
        const KeyboardRouter::Summoned summoned(KeyboardRouter::Summons::userElsewhere);
        showOurs(m_configuration);
        goTo(m_desktop.idOf(m_configuration.window.get()), m_configuration.window.get());
        m_intentBySure = m_intent.sure = true;
        aimAt(m_configuration.window.get());
    }

    void shortcut()
    {
        log(u"presses the shortcut"_qs);
        const bool questionWaits = aQuestionWaits();
        if (bringForward())
            return;
        if (questionWaits)
            fail(u"the shortcut pressed again did not find the question that waits"_qs);
        // Nothing waits: the run asks a question, or cannot start, or fails.
        const KeyboardRouter::Summoned summoned(KeyboardRouter::Summons::unprompted);
        OurWindow *window = std::array{&m_question, &m_configuration, &m_panel}[pick(3)];
        showOurs(*window);
    }

    // The question is a modal window of ours, readied before it runs.
    void showOurs(OurWindow &window)
    {
        log(QStringLiteral("%1 comes").arg(window.window->objectName()));
        if (&window == &m_question && !window.window->isVisible()) {
            KeyboardRouter::instance()->prepareModal(window.window.get(),
                                                     KeyboardRouter::instance()->summons());
            window.window->show();
        } else {
            KeyboardRouter::instance()->show(window.window.get());
        }
        settle();
    }

    // A click on a button of a window of ours that closes it.
    void answer()
    {
        OurWindow *window = someShownWindowOfOurs();
        if (!window)
            return;
        log(QStringLiteral("answers %1").arg(window->window->objectName()));
        press(window, Qt::LeftButton, true, false, false);
        goTo(m_desktop.idOf(window->window.get()), window->window.get());
        const Intent back = m_cameFrom.take(window->window.get());
        const QSet<QWidget *> among = m_cameFromAmongOurs.take(window->window.get());
        // Only a window that has the keyboard as it closes hands it back.
        const bool handsBack = m_desktop.oursWithKeyboard() == window->window.get();
        window->window->hide();
        settle();
        m_intent = isValid(back) ? back : Intent{};
        // Back among our windows, the keyboard may go to any of ours the user was in since they
        // last were in another program: which one is the router's to say.
        if (!m_intent.id || m_intent.ours) {
            m_backAmongOurs = m_reachedSinceTheirs | among;
            if (m_intent.ours)
                m_backAmongOurs.insert(m_intent.ours);
            m_backAmongOurs.remove(window->window.get());
            m_intent = {};
        }
        m_intentAt = m_now;
        m_focusChangesAtIntent = m_desktop.focusChanges();
        m_intentBySure = m_intent.sure = false;
        if (!handsBack)
            return;
        // Back to the one window of ours they came from: the user goes on there. Where several
        // are the way back, the one the router asks the keyboard for is.
        if (isValid(back) && back.ours && back.sure && among.isEmpty()) {
            aimAt(back.ours);
            return;
        }
        QSet<QWidget *> ways = m_backAmongOurs;
        if (isValid(back) && back.ours)
            ways.insert(back.ours);
        for (QWidget *way : std::as_const(ways)) {
            if (way->isVisible() && KeyboardRouter::instance()->mayTakeKeyboard(way)) {
                aimAt(way);
                return;
            }
        }
    }

    // Try Again in the failed panel, which asks the question from there.
    void tryAgain()
    {
        const ModelDesktop::Window *panel = m_desktop.findOurs(m_panel.window.get());
        if (!panel || !m_desktop.isViewable(*panel) || m_question.window->isVisible())
            return;
        log(u"clicks Try Again"_qs);
        press(&m_panel, Qt::LeftButton, true, false, false);
        clicked(m_panel.window.get());
        showOurs(m_question);
        goTo(m_desktop.idOf(m_question.window.get()), m_question.window.get());
        m_intentBySure = m_intent.sure = true;
        aimAt(m_question.window.get());
    }

    void closeTheirs()
    {
        const QList<ModelDesktop::Id> theirs = m_desktop.viewableForeignWindows(true);
        if (theirs.isEmpty())
            return;
        const ModelDesktop::Id id = theirs.at(pick(int(theirs.size())));
        const bool minimize = pick(3) == 0;
        // The agent's run ends as the window closes, before our application has read what the
        // user pressed until then: the window manager may have offered its panel the keyboard.
        QWidget *agentsPanel = m_agentsPanel.window.get();
        const bool panelGoes = agentsPanel->isVisible() && pick(3) == 0;
        log(QStringLiteral("%1 %2%3").arg(minimize ? u"minimizes"_qs : u"closes"_qs,
                                          m_desktop.describe(id),
                                          panelGoes ? u"; the agent's run ends meanwhile"_qs
                                                    : QString()));
        m_lives[id] = ++m_life;
        m_desktop.holdPresses(panelGoes);
        m_desktop.close(id, minimize);
        if (m_intent.id == id)
            m_intent = {};
        if (panelGoes) {
            agentsPanel->hide();
            settle();
            m_desktop.holdPresses(false);
            m_desktop.readPresses();
        }
    }

    // Another program opens a window the user does not go to: kept above the others or below
    // them, or one that takes no keyboard at all. The window manager gives it no keyboard.
    void openUnfocused()
    {
        const int kind = pick(3);
        const ModelDesktop::Id id = m_desktop.openUnfocused(1 + pick(3), kind != 1, kind != 2);
        m_lives[id] = ++m_life;
        log(QStringLiteral("%1 opens, kept %2")
                    .arg(m_desktop.describe(id),
                         kind == 0           ? u"above"_qs
                                 : kind == 1 ? u"below"_qs
                                             : u"above, taking no keyboard"_qs));
    }

    void minimizeOurs()
    {
        OurWindow *window = someShownWindowOfOurs();
        if (!window)
            return;
        log(QStringLiteral("minimizes %1").arg(window->window->objectName()));
        // The user deals with that window: where they go next, they click, unless they asked
        // for another window of ours a moment ago.
        if (m_intent.ours == window->window.get()
            || (m_desktop.oursWithKeyboard() == window->window.get() && !m_intent.ours))
            m_intent = {};
        if (m_home == window->window.get())
            m_home = nullptr;
        window->window->setWindowState(window->window->windowState() | Qt::WindowMinimized);
    }

    void fail(const QString &what)
    {
        if (!m_failure)
            m_failure = what;
    }

    QRandomGenerator m_random;
    ModelDesktop m_desktop;
    OurWindow m_panel;
    OurWindow m_question;
    OurWindow m_configuration;
    OurWindow m_settings;
    OurWindow m_agentsPanel;
    Clock::time_point m_now{std::chrono::hours(1)};
    // The window of ours the user's latest act sent the keyboard to, and when.
    QWidget *m_target = nullptr;
    Clock::time_point m_targetAt;
    quint64 m_foreignVisitsAtTarget = 0;
    // The window of ours where the keyboard is the user's: every key there acts.
    QWidget *m_home = nullptr;
    // The user's last click or key in a window of ours.
    Clock::time_point m_lastActInOursAt;
    // The window of ours the user is in as the router sees it: where their keys last acted, or
    // where they last pressed, until they go to another program.
    QWidget *m_userIn = nullptr;
    // The window of ours the user clicked last (on its frame too), while they mean it.
    QWidget *m_clicked = nullptr;
    Intent m_intent;
    Clock::time_point m_intentAt;
    // The user's act sent the keyboard to exactly that window (not a return to where they were,
    // which the window manager may have taken from them already).
    bool m_intentBySure = false;
    // The windows of ours the keyboard got to as the user meant it, since they were last in
    // another program.
    QSet<QWidget *> m_reachedSinceTheirs;
    // Answered back among our windows: any of these.
    QSet<QWidget *> m_backAmongOurs;
    Clock::time_point m_arrivedAt;
    quint64 m_foreignVisitsAtIntent = 0;
    quint64 m_focusChangesAtIntent = 0;
    QHash<QWidget *, Intent> m_cameFrom;
    // For a window gone to from back among ours: the windows of ours the way back may lead to.
    QHash<QWidget *, QSet<QWidget *>> m_cameFromAmongOurs;
    QHash<ModelDesktop::Id, quint64> m_lives;
    quint64 m_life = 0;
    int m_switches = 0;
    QStringList m_log;
    std::optional<QString> m_failure;
};

WindowManagerHabits habits(WindowManagerHabits::AfterClose afterClose,
                           WindowManagerHabits::AfterSwitch afterSwitch,
                           WindowManagerHabits::Activation activation,
                           bool focusOnRaise,
                           bool refusesSomeRequests = false,
                           bool focusBeforeUnmap = false)
{
    WindowManagerHabits made;
    made.focusBeforeUnmap = focusBeforeUnmap;
    made.refusesSomeRequests = refusesSomeRequests;
    made.afterClose = afterClose;
    made.afterSwitch = afterSwitch;
    made.activation = activation;
    made.focusOnRaise = focusOnRaise;
    return made;
}

} // namespace

void TestKeyboardOnAModelDesktop::keysActOnlyWhereTheUserSentThem_data()
{
    QTest::addColumn<WindowManagerHabits>("habits");
    QTest::addColumn<quint32>("seed");

    using AfterClose = WindowManagerHabits::AfterClose;
    using AfterSwitch = WindowManagerHabits::AfterSwitch;
    using Activation = WindowManagerHabits::Activation;
    const QList<std::pair<const char *, WindowManagerHabits>> managers{
            {"openbox",
             habits(AfterClose::sameApplication, AfterSwitch::topmost, Activation::atOnce, false)},
            {"metacity",
             habits(AfterClose::sameApplication,
                    AfterSwitch::topmost,
                    Activation::late,
                    false,
                    true)},
            {"xfwm4",
             habits(AfterClose::topmost,
                    AfterSwitch::nothing,
                    Activation::atOnce,
                    true,
                    false,
                    true)},
            {"a bare one",
             habits(AfterClose::nothing, AfterSwitch::nothing, Activation::late, false)},
    };
    // Fixed seeds, so that the suite does not fail one run in a few hundred on a walk nobody
    // asked for; QUILLSTEM_KEYBOARD_SEED adds one: a number to walk again, or "fresh" for a new
    // one, printed in the row's name.
    // 21 and 314 walk the way back from a question to the window the user was in; 2790978338
    // has a late window manager leave a hand-back waiting while the keyboard goes nowhere.
    QList<quint32> seeds{1u, 2u, 3u, 4u, 5u, 6u, 7u, 21u, 314u, 20261216u, 2790978338u};
    if (const QString asked = qEnvironmentVariable("QUILLSTEM_KEYBOARD_SEED"); !asked.isEmpty())
        seeds.append(asked == u"fresh"_qs ? QRandomGenerator::global()->generate()
                                          : asked.toUInt());
    for (const auto &[name, manager] : managers) {
        for (const quint32 seed : seeds)
            QTest::addRow("%s, seed %u", name, seed) << manager << seed;
    }
}

void TestKeyboardOnAModelDesktop::keysActOnlyWhereTheUserSentThem()
{
    QFETCH(WindowManagerHabits, habits);
    QFETCH(quint32, seed);
    // The status item's icon in the task bar's own panel on half the walks, in a panel apart on
    // the others.
    habits.trayInTaskBar = seed % 2 == 1;
    // Those that give the keyboard back to the same program's window first look at our panels
    // first too, as they go along the windows they focused.
    habits.offersOurPanelFirst
            = habits.afterClose == WindowManagerHabits::AfterClose::sameApplication;
    Walk walk(habits, seed);
    const std::optional<QString> failure = walk.walk(1500);
    if (failure)
        QFAIL(qPrintable(*failure));
}

QS_REGISTER_TEST(TestKeyboardOnAModelDesktop);
#include "tst_KeyboardOnAModelDesktop.moc"
