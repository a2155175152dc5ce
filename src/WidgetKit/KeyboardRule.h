#pragma once

#include <QHash>
#include <QList>

#include <chrono>
#include <functional>
#include <optional>

// Whether a key that reaches a window of ours acts there, and where the keyboard goes as our
// windows come and go: decided from what the desktop says happened, never from what we asked of
// it. A window of ours acts on keys only when the user sent the keyboard there:
//
// - a press of the first button in it, made by the user (not another client's event) and delivered
//   to it by the X server; or one on its frame (title bar, borders) or on its task bar entry (the
//   task bar asking for exactly that window), when the window manager's act that follows at once
//   gives it the keyboard: a press we only infer never asks for the keyboard itself;
// - the user's own act that asked for exactly that window (a click or key in a window of ours
//   that opens it, a deliberate act elsewhere that asks for it, as the application names them),
//   when the keyboard lands there within the request's lifetime and the user has not gone to
//   another program or workspace since;
// - the keyboard coming back to the window of ours the user was in, as the window of ours they
//   answered closes.
//
// Any other way the keyboard reaches a window of ours (the window manager's choice after another
// window closed or was minimized, a raise it turns into focus, a desktop switch or exposure, a
// request that landed late or on another workspace) leaves that window holding keys until a
// press of the first button in it. A request never takes keys from the window the user types in:
// they stop acting there only when the keyboard really leaves it. A window that never takes the
// keyboard (a floating panel that shows what an agent runs) takes nothing from anyone, and its
// coming answers no act of the user's. A window that came without the user's act is pending: it
// tells the window manager it takes no keyboard, asks for attention, and waits for a click or
// for the user to ask for it deliberately (bringPendingForward).
//
// As a window of ours whose keys act closes, the keyboard goes back to where the user was just
// before the keyboard came to it their way: a window of ours still up, or another program's window
// while it is the same window (not one gone, whose id another window may take) and the user has
// not switched workspaces since; otherwise to nothing of ours. Where the window manager puts the
// keyboard meanwhile, before that request lands, is not the user going there.
//
// Nothing here touches Qt's windows or the desktop: every event comes in with the time it happened
// and every effect goes out as an action, so the rule can be read in one place and walked through
// any sequence of events without a desktop. Without a desktop to say where the keyboard is (the
// offscreen platform), arrivals are trusted and only pending windows hold.
class KeyboardRule
{
public:
    using Clock = std::chrono::steady_clock;
    // One of our windows: an opaque handle, never 0.
    using Window = quintptr;

    // How long a request for the keyboard made at the user's act may take to land: a window
    // manager answers at once; much later, the user may be somewhere else entirely.
    static constexpr std::chrono::milliseconds standardRequestLifetime{3000};
    std::chrono::milliseconds requestLifetime() const { return m_requestLifetime; }
    // How soon after a window of ours closed the window manager's own choice of where the
    // keyboard goes comes (before it carries out a request for another): at once, give or take a
    // loaded desktop; no person's act elsewhere comes that soon after the key that closed it. The
    // same moment bounds a choice read just after the window manager's answer to it.
    static constexpr std::chrono::milliseconds windowManagersMoment{1000};
    // How soon after the user's press on a panel a task bar's request for a window is its answer
    // to that press: at once, give or take the button's release and a loaded desktop.
    static constexpr std::chrono::milliseconds taskBarAnswersAPress{1000};
    void setRequestLifetime(std::chrono::milliseconds lifetime) { m_requestLifetime = lifetime; }
    // Time is counted on another clock from now on (a test's): the user's newest press elsewhere
    // was made on the last one.
    void clockChanged() { m_elsewhereAt.reset(); }

    // What brought a window up.
    enum class Summons {
        // A click or key of the user's in a window of ours, or the application starting.
        user,
        // The user's deliberate act outside our windows, asking for this one: a first-button
        // click or a menu item of the application's own elsewhere on the desktop.
        userElsewhere,
        // Nothing the user did for it: a global shortcut pressed wherever they type, a failure.
        unprompted,
    };

    // Where the keyboard is.
    struct Place
    {
        enum class Kind { nothing, ours, foreign };
        Kind kind = Kind::nothing;
        // Our window's handle, or the other program's window id.
        quintptr id = 0;

        static Place nothing() { return {}; }
        static Place ours(Window window) { return {Kind::ours, window}; }
        static Place foreign(quintptr window) { return {Kind::foreign, window}; }
        bool operator==(const Place &) const = default;
    };

    struct Action
    {
        enum class Kind {
            // Ask the desktop to give our window the keyboard as the user's act; it may land
            // late or never.
            requestKeyboard,
            // Give the keyboard back to another program's window.
            giveToForeign,
            // Tell the window manager whether the window takes the keyboard (`on`).
            acceptKeyboard,
            // Above the other windows without the keyboard: a restack, which no window manager
            // turns into focus.
            restack,
            // Restored if minimized, and moved to the workspace the user is on.
            bringToUser,
            // Ask for the user's attention (`on`), or stop asking.
            askForAttention,
            // Give our window the keyboard as the window manager's own choice would: no act of
            // the user's asked for it, so it acts or holds as the rule says where it lands. The
            // window manager's search for a window stopped at one of ours that takes none, and
            // this is the window the user was in before.
            passKeyboardOn,
        };
        Kind kind;
        quintptr window = 0;
        bool on = true;
        bool operator==(const Action &) const = default;
    };
    using Actions = QList<Action>;

    // What the rule knows of one window of ours.
    struct WindowState
    {
        Summons summons = Summons::user;
        // Came without the user's act and waits for a click or a deliberate ask.
        bool pending = false;
        // Got the keyboard the user's way: keys reaching it act.
        bool keysAct = false;
        // Holds keys until a click whatever brought the keyboard: they were meant for something
        // it no longer shows.
        bool held = false;
        bool askingForAttention = false;
        // What the window manager was told: whether the window takes the keyboard.
        bool acceptsKeyboard = true;
        // Made so that it never takes the keyboard: nothing here changes that.
        bool neverTakesKeyboard = false;
        // A question the user is to answer.
        bool waitsForAnswer = false;
        // Minimized by the user since the keyboard was last there: it has nothing to hand back.
        bool putAway = false;
        // The keyboard has been there since it came up.
        bool reached = false;
        // Asked for by an act of the user's that a press of theirs in another program overtook
        // before the keyboard reached it: where the window manager gives it the keyboard all the
        // same as it comes, that is no choice of the user's.
        bool overtaken = false;
        // The user's act asked the keyboard for it at that time.
        std::optional<Clock::time_point> requestedAt;
        // Where the user was just before the keyboard came here their way.
        Place cameFrom;
        // Shown order, for the newest pending window.
        quint64 order = 0;
    };

    // Without a desktop, Qt's own activation is all there is to go by: trusted.
    void setTrustsArrivals(bool trusts) { m_trustsArrivals = trusts; }

    // A window of ours comes up for that reason (or is readied to, as a modal window is before it
    // runs). The caller shows it with the keyboard unless `pending(window)`.
    Actions shown(Window window, Summons summons, Clock::time_point now);
    // Windows shown at one act of the user's (Show All): the keyboard landing in any of them
    // within the request's lifetime answers it, wherever the window manager ends up putting it.
    // The last of them is the one the keyboard is asked for; the user's next act in one of them
    // ends the others' requests.
    void requestedTogether(const QList<Window> &windows, Clock::time_point now);
    // A request that stands only as one of windows shown together, not asked for itself.
    bool standsOnlyTogether(Window window) const
    {
        return m_together.contains(window) && window != m_together.constLast();
    }
    // A window that is up is asked for again.
    Actions summonedAgain(Window window, Summons summons, Clock::time_point now);
    // A window of ours shown by the toolkit without being asked here (a file dialog, a
    // message box, a window shown again): it answers the user's act in ours only when that act
    // was a moment ago and it takes the keyboard at all.
    Actions appeared(Window window, Clock::time_point now, bool takesKeyboard = true);
    // The window is a question the user is to answer: once it has lost the keyboard, the user's
    // deliberate ask finds it again (bringPendingForward).
    void waitsForAnswer(Window window);
    // Keys reaching it stop acting until a press of the first button in it, or endHold().
    void holdUntilClick(Window window);
    void endHold(Window window);
    // The window was minimized: the keyboard it had is not its to hand back as it hides later.
    void minimized(Window window);
    // A window of ours comes up by no act of the user's and asks nothing of them (a floating
    // panel): above without the keyboard, keys held until a click, but not waiting for them.
    Actions cameUnbidden(Window window);
    // A window of ours hides or closes.
    // A modal window left up takes the keyboard back where the closed window had it.
    Actions hidden(Window window,
                   Clock::time_point now,
                   std::optional<Window> modalLeftUp = std::nullopt);

    // The desktop says the keyboard is there now.
    Actions keyboardMoved(Place to, Clock::time_point now);
    // A mouse button the X server delivered to a window of ours: the first button by the user, or
    // anything else (another button, the wheel, an event another client sent).
    Actions pressed(Window window, bool firstButtonByTheUser, Clock::time_point now);
    // The user's press on the frame of a window of ours (its title bar, a border), read from the
    // desktop rather than delivered: it asks nothing of the keyboard, but the window manager's own
    // act that follows at once (the keyboard landing there, or offered to a window that takes
    // none) is the user's for that window. Another button only comes after any act before.
    Actions pressedOnFrame(Window window, bool firstButton, Clock::time_point now);
    // A task bar asked the window manager for that window of ours, `sinceThePress` after the
    // user's own first-button press on a panel: where that is at once, what the window manager
    // does for that window a moment later is the user's choice; later, it is another program's
    // wish.
    Actions chosenInTaskBar(Window window,
                            std::chrono::milliseconds sinceThePress,
                            Clock::time_point now);
    // The user's first-button press on a window of ours that a modal one of ours blocks: their act
    // in that window, which the modal answers first; as it closes, the keyboard goes there.
    Actions pressedBlocked(Window window, Window modal, Clock::time_point now);
    // The window manager offers the keyboard to a window of ours that told it it takes none: after
    // the user's press on its frame or its choice on the task bar, that is the user's act, as a
    // click in it would be; otherwise nobody's.
    Actions offered(Window window, Clock::time_point now);
    // An offer no choice of the user's answered yet: checked once every press the user made
    // before it has been read (the press and the offer come on different connections).
    bool offerStands() const { return m_offered.has_value(); }
    // Whether the window there can take the keyboard now as the desktop has it: shown on the
    // workspace the user is on and, another program's, taking input.
    using TakesKeyboardNow = std::function<bool(Place place)>;
    // Every press before the offer is read and none chose the window: where the window manager
    // left the keyboard nowhere (its search for a window as the one with the keyboard went
    // stopped at ours), it goes on to the window the user was in last of those that can take it
    // now, and nowhere otherwise. Never to a window the user's keys did not go to. Also when the
    // offered window went meanwhile.
    Actions offerUnanswered(const TakesKeyboardNow &takesKeyboardNow = {});
    // A window the user's press in another program overtook got the keyboard as it came, by no
    // choice of theirs yet: checked once every press the user made before it has been read.
    bool giveBackStands() const { return m_givingBack.has_value(); }
    // Every press before it is read, and none chose the window: the keyboard goes back to the
    // program the user went to, where it is still up.
    Actions giveBackUnchosen();
    // The user's first button pressed on another program's window at `madeAt`: the newest act,
    // whatever the keyboard does (it may be there already), than anything before it. Told late
    // (the application busy), it takes nothing from an act of the user's that came after it; an
    // act of theirs in ours made before it and told after it asks for nothing.
    Actions pressedElsewhere(Clock::time_point madeAt = Clock::time_point::max());
    // A key acted in a window of ours: the user's act there.
    void keyActed(Window window, Clock::time_point now);
    // The user's act in something of ours the rule does not route (an item of a menu of ours).
    void actedInOurs(Clock::time_point now) { m_lastActInOurs = now; }
    // Another program's window was destroyed: its id may be another window's next.
    void foreignGone(quintptr window);
    // Another program's window was unmapped (minimized, on a workspace left, the desktop shown):
    // the keyboard is not there, but the window is where the user may go back to.
    void foreignHidden(quintptr window);
    // The user went to another workspace: the programs they were in are not where they are, but
    // where they typed stays known for their way back.
    Actions workspaceChanged();
    // The window the user looks for, asked for deliberately (as the application names such
    // acts): one of ours holding the keyboard, else the newest pending one, else the newest
    // question that lost the keyboard; none when there is none.
    std::optional<Window> bringPendingForward(Clock::time_point now, Actions &actions);
    // A window asks for attention: only while no window of ours has the user's keyboard.
    Actions askForAttention(Window window);
    // Requests that have not landed lapse.
    Actions expire(Clock::time_point now);

    // Whether a key that reaches that window now acts there.
    bool keyActs(Window window) const;
    // Whether the window may take the keyboard as it shows or raises itself now: its keys act
    // where it has it, or a request for it still stands.
    bool mayTakeKeyboard(Window window, Clock::time_point now) const;
    bool isPending(Window window) const;
    // Pending windows, oldest first.
    QList<Window> pending() const;
    bool isKnown(Window window) const { return m_windows.contains(window); }
    std::optional<Clock::time_point> requestedAt(Window window) const;
    bool requestStands(Window window, Clock::time_point now) const;
    // The window a request made at the user's act stands for, if any.
    std::optional<Window> standingRequest(Clock::time_point now) const;
    const WindowState *state(Window window) const;
    Place keyboard() const { return m_keyboard; }
    // Whether a window of ours has the keyboard the user's way.
    bool oursHasTheKeyboard() const;

private:
    WindowState &add(Window window, Summons summons);
    Actions holdUntilAsked(Window window);
    // Above without the keyboard, asking to be seen, holding keys until the user asks for it.
    Actions comeUnprompted(Window window);
    // The user asked for it by name: to their workspace, above, and the keyboard asked for.
    Actions askedForDeliberately(Window window, Clock::time_point now);
    Actions accept(Window window, bool accepts);
    Actions keysActIn(Window window);
    Actions request(Window window, Clock::time_point now);
    Actions dropRequests();
    // Requests made before that time lapse; later ones stand.
    Actions dropRequestsBefore(Clock::time_point time);
    void forget(Place place);
    Actions stopAskingForAttention(WindowState &state, Window window);
    bool isUp(Place place) const;

    QHash<Window, WindowState> m_windows;
    Place m_keyboard;
    // Where the keyboard was before it went to nothing (a window closing, a revert).
    Place m_beforeNothing;
    // The last place where the user's keys went: another program's window, or one of ours while
    // its keys act.
    Place m_user;
    // Where the user's keys went, the newest last; a window leaves it as it is destroyed or
    // closed, not as it is unmapped. Only what the user chose is here: never a window the keyboard
    // reached on its own.
    QList<Place> m_trail;
    // The user's newest first-button press on another program's window: an act of theirs in ours
    // made before it asks for nothing, however late it is told.
    std::optional<Clock::time_point> m_elsewhereAt;
    bool overtaken(Clock::time_point at) const { return m_elsewhereAt && at < *m_elsewhereAt; }
    void userIsIn(Place place);
    std::optional<Clock::time_point> m_lastActInOurs;
    // The window the user's press on its frame, or their task bar choice, chose, and when: the
    // window manager's act that follows is theirs, for that window only.
    struct Choice
    {
        Window window = 0;
        Clock::time_point at;
    };
    std::optional<Choice> m_chosen;
    // The window manager's last offer of the keyboard to a window of ours that chose nobody yet.
    std::optional<Choice> m_offered;
    // A window overtaken as it came, which the keyboard reached by the window manager's choice.
    std::optional<Window> m_givingBack;
    // Windows shown together at one act of the user's, the one asked for last.
    QList<Window> m_together;
    bool isChosen(Window window, Clock::time_point now) const;
    Actions choose(Window window, Clock::time_point now);
    // A window of ours with the keyboard closed then: the window manager may give the keyboard
    // to a window of its own choosing before it carries out a request for another of ours.
    std::optional<Clock::time_point> m_closedWithKeyboardAt;
    quint64 m_shownCount = 0;
    bool m_trustsArrivals = true;
    std::chrono::milliseconds m_requestLifetime = standardRequestLifetime;
};
