#pragma once

#include "WidgetKit/KeyboardRule.h"
#include "WidgetKit/ServerClock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

// The one place where the keyboard is decided for every window of ours: as it shows, as it
// closes, and as each key reaches it. Keys typed for another program, or for another window or
// field of ours, must never act in a window the user did not send them to: a Space or a Return
// there presses whatever button has the focus or is the default, a Tab and a Space tick a box.
//
// The rule itself is KeyboardRule's, a pure function of what the router knows of each window and
// of the event; this side speaks Qt: it tells the rule what brought each window up, which press
// was the user's first button, and (through the desktop) where the keyboard really went, and it
// carries out what the rule decides. Every key that reaches a window of ours passes here first
// and is dropped unless the rule says it acts there.
//
// What brings a window up is the current summons (Summoned): the user's own act in a window of
// ours, a deliberate act of theirs elsewhere, or nothing the user did for it, which leaves the
// window pending until a click or a deliberate ask (bringPendingForward, for the acts the
// application names deliberate).
//
// The desktop (which window has the keyboard, handing it back, restacking, workspaces, the
// urgency hint) is given by the application and reports what happens to it; without one (the
// offscreen platform), Qt's own activation is trusted and only pending windows hold. One for the
// application, made by instance(). Main thread only.
class KeyboardRouter final : public QObject
{
    Q_OBJECT

public:
    using Summons = KeyboardRule::Summons;
    using Clock = KeyboardRule::Clock;

    // What Qt does not reach of the desktop. Each may be empty. Whoever sets it reports where
    // the keyboard goes (keyboardMoved…), which presses were the user's (notePress), which
    // windows of other programs went and when the workspace changed.
    struct Desktop
    {
        // Another program's window that has the keyboard now; 0 when none or one of ours has it.
        std::function<quintptr()> foreignWindowWithKeyboard;
        // Gives that window of another program the keyboard; false when it is gone or unmapped.
        std::function<bool(quintptr window)> giveKeyboardToForeignWindow;
        // Whether that window of another program can take the keyboard now: shown, on the
        // workspace the user is on, and taking input.
        std::function<bool(quintptr window)> foreignTakesKeyboardNow;
        // Whether that window of ours is shown on the workspace the user is on: not left on
        // another, as the window manager has it.
        std::function<bool(QWidget *window)> shownHere;
        // Gives a window of ours the keyboard as the user's own act, which window managers grant
        // without a fresh event of theirs. It may land late, or never.
        std::function<void(QWidget *window)> giveKeyboardDeliberately;
        // Brings a window of ours above the others without the keyboard: a restack request,
        // which no window manager turns into focus as some do a raise.
        std::function<void(QWidget *window)> restackAbove;
        // Moves a window of ours to the workspace the user is on.
        std::function<void(QWidget *window)> bringToCurrentWorkspace;
        // Asks for the user's attention to a window, or stops asking.
        std::function<void(QWidget *window, bool ask)> askForAttention;
        // Calls `read` once every press the user made until now has been read and told (a press
        // and the window manager's answer to it come on different connections); at once where
        // presses are not read.
        std::function<void(std::function<void()> read)> afterPressesRead;
        // Returns once every press the user made until now has been told, or after a moment at
        // most; at once where presses are not read.
        std::function<void()> readPressesNow;
    };

    // Made on first use, a child of the application object.
    static KeyboardRouter *instance();
    // Whether the keyboard of that window is the router's to decide: not a menu, a tool tip or the
    // status item's own window, which the desktop side takes for no window of ours either.
    static bool routes(const QWidget *window);
    // From now on, where the keyboard is comes from the desktop; nullopt trusts Qt again.
    void setDesktop(std::optional<Desktop> desktop);
    // Time as the rule sees it; the steady clock unless a test moves it.
    void setClock(std::function<Clock::time_point()> clock);
    // The desktop server's clock on ours, which whoever reads the server's events keeps: the
    // user's acts in ours (a click, a key) count from when the server says they were made, and
    // so does what they ask for until the application has dealt with them.
    ServerClock &serverClock() { return m_serverClock; }
    // How long a request for the keyboard may take to land (KeyboardRule).
    void setRequestLifetime(std::chrono::milliseconds lifetime)
    {
        m_rule.setRequestLifetime(lifetime);
    }

    // What the desktop reports.
    void keyboardMovedToOurs(QWidget *window);
    void keyboardMovedToForeign(quintptr window);
    void keyboardMovedToNothing();
    void foreignWindowGone(quintptr window);
    // Another program's window was unmapped: it is where the user may go back to.
    void foreignWindowHidden(quintptr window);
    void workspaceChanged();
    // Said of each mouse button press before Qt hears of it: whether it was the first button,
    // pressed by the user rather than sent by another client.
    void notePress(bool firstButtonByTheUser);
    // Said of each key the desktop delivers to a window of ours as it comes (`time`, the desktop's
    // stamp that Qt's key event carries): whether it acts is decided by where the keyboard was
    // then, not when Qt delivers it, after focus changes read with it have moved the keyboard on.
    void keyArrived(QWidget *window, bool press, quint64 time);
    // The user's own press on the frame of a window of ours (the title bar, a border), read from
    // the desktop where Qt hears nothing of it: the window manager's act that follows is the
    // user's for that window; another button only comes after any act before.
    // `madeAt`: when it was made as this process's clock counts, where the desktop side knows.
    void userPressedOnFrame(QWidget *window,
                            bool firstButton = true,
                            std::optional<Clock::time_point> madeAt = std::nullopt);
    // The user's own first-button press inside a window of ours, read from the desktop (server
    // time `time`): their act there, whether Qt has delivered it yet or not; where a modal window
    // of ours blocks that window, Qt never delivers it, and it is their act there all the same.
    void userPressedInWindow(QWidget *window,
                             quint64 time,
                             std::optional<Clock::time_point> madeAt = std::nullopt);
    // A task bar asked the window manager for that window of ours, that long after the user's
    // first-button press on a panel.
    void chosenInTaskBar(QWidget *window,
                         std::chrono::milliseconds sinceThePress,
                         std::optional<Clock::time_point> madeAt = std::nullopt);
    // The user's own first-button press on another program's window, or one whose place is not
    // known (server time `time`; 0 when unknown): not one Qt delivered to a window of ours since.
    // `madeAt`: when it was made as this process's clock counts, where the desktop side knows.
    void userPressedElsewhere(quint64 time = 0,
                              std::optional<Clock::time_point> madeAt = std::nullopt);
    // The window manager offers a window of ours the keyboard (as it does one that takes none);
    // null for one destroyed since.
    void keyboardOffered(QWidget *window);

    // While it lives, the windows brought up through show() came for this reason; nested, the
    // innermost holds. Without one, the user asked for them.
    class Summoned
    {
    public:
        explicit Summoned(Summons summons);
        ~Summoned();
        Summoned(const Summoned &) = delete;
        Summoned &operator=(const Summoned &) = delete;

    private:
        Summons m_previous;
    };
    Summons summons() const { return m_summons; }

    // Shows a window of ours, placed by `place` once shown, as the current summons says: asking
    // for the keyboard, or above without it, asking for attention, until a click. One up already
    // is asked for again the same way, and keeps the keyboard where the user types in it.
    void show(QWidget *window, const std::function<void()> &place = {});
    // Shows windows of ours again at one act of the user's (Show All): each as show() does, and
    // the one the keyboard lands in, of all of them, takes it.
    void showTogether(const QList<QWidget *> &windows);
    // Readies a window that shows itself by no act of the user's and asks nothing of them (a
    // floating panel): it comes without the keyboard and holds keys until a click, and is no
    // window the user is waiting for.
    void comesWithoutKeyboard(QWidget *window);
    // Readies a modal window about to run for what asked it; the caller runs it. It is a
    // question the user's deliberate ask finds again once it lost the keyboard.
    void prepareModal(QWidget *window, Summons summons);
    // Brings a window of ours above the others without the keyboard: a restack, never a raise,
    // which some window managers turn into focus.
    void restack(QWidget *window);
    // Whether a window (a floating panel) that shows or raises itself now may take the keyboard:
    // only where its keys act already, or the user's act asked the keyboard for it a moment ago
    // (a window of ours that closed giving it back to it).
    bool mayTakeKeyboard(const QWidget *window) const;
    // Gives the keyboard to a window that may take it (mayTakeKeyboard); false when it may not.
    bool takeKeyboard(QWidget *window);
    // Asks for the user's attention the desktop's way until the window gets the keyboard.
    // Nothing while a window of ours has it the user's way.
    void askForAttention(QWidget *window);
    // Whether a key reaching the window now acts there.
    bool keysAct(const QWidget *window) const;
    // Whether that key event (a press, its shortcut check or a release) reaching the window acts
    // there: as it would have where the keyboard was as the desktop delivered it, when that was
    // heard (keyArrived).
    bool keyActs(const QWidget *window, const QKeyEvent *key) const;
    // Holds the window's keys until a click in it: keys meant for something it no longer shows.
    // Its owner may end the hold sooner, once the user has acted in it some other way.
    void holdKeysUntilAClick(QWidget *window);
    void endHold(QWidget *window);

    // Windows that came unprompted and still wait, oldest first.
    QList<QWidget *> pendingWindows() const;
    // Asks the keyboard for the window the user is looking for, as they asked for it
    // deliberately: one of ours holding the keyboard, the newest pending one, or the newest
    // question that lost the keyboard. It comes to the user's workspace and above, and its hold
    // ends once the keyboard really is there. False when none waits.
    bool bringPendingForward();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardRouter();

    Clock::time_point now() const { return m_clock(); }
    // When the user made the act the application is dealing with: the server's time of the click
    // or key in ours being handled, and of everything it asks for until the application waits
    // for the next; now otherwise.
    Clock::time_point actedAt() const;
    void heardInput(const QEvent *event);
    KeyboardRule::Window track(QWidget *window);
    QWidget *widget(KeyboardRule::Window window) const;
    // Whether the lines that said keys were held go from windows where keys act now.
    enum class Notices { go, stay };
    void carryOut(const KeyboardRule::Actions &actions, Notices notices = Notices::go);
    void carryOut(const KeyboardRule::Action &action, QWidget *window);
    void acceptKeyboard(QWidget *window, bool accept);
    void whenExposed(QWidget *window, KeyboardRule::Action::Kind kind);
    void exposed(QWidget *window);
    void forget(QWidget *window);
    void scheduleExpiry();
    void handBack(const KeyboardRule::Actions &actions);
    bool pressIsTheUsers(const QEvent *event) const;
    // The lines that said why keys did nothing go from windows where they act now.
    void dropHeldNotices();

    KeyboardRule m_rule;
    ServerClock m_serverClock;
    std::optional<Clock::time_point> m_actedAt;
    std::optional<Desktop> m_desktop;
    std::function<Clock::time_point()> m_clock;
    Summons m_summons = Summons::user;
    QHash<KeyboardRule::Window, QPointer<QWidget>> m_windows;
    // What waits until the window manager has the window on screen.
    QHash<KeyboardRule::Window, QList<KeyboardRule::Action::Kind>> m_onceExposed;
    // The window of ours the user last clicked or typed in, which a question asked now answers.
    QPointer<QWidget> m_lastActedIn;
    std::optional<bool> m_pressNote;
    // The server time of the newest press of the user's that Qt delivered to a window of ours.
    std::optional<quint64> m_deliveredPress;
    // The newest keys the desktop delivered, with whether they acted as they came.
    struct ArrivedKey
    {
        KeyboardRule::Window window = 0;
        bool press = true;
        quint64 time = 0;
        bool acts = false;
    };
    QList<ArrivedKey> m_arrivedKeys;
    // Counts the rule's decisions (the keyboard going nowhere is none), so that a give-back
    // deferred past the hiding is dropped when anything was decided in between.
    quint64 m_decisions = 0;
    bool m_expiryScheduled = false;
    // Windows we told the window manager take no keyboard, as opposed to those made so.
    QSet<KeyboardRule::Window> m_toldNoKeyboard;
};
