#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class KeysWaitForAClick;
class QWidget;

// Where the keyboard goes, decided here for every window of ours as it shows and as it closes,
// from what brought the window up. Keys typed for another program, or for another window or
// field of ours, must never act in a window the user did not send them to: a Space there presses
// Stop, a Return Try Again or Build and Run, a Tab and a Space tick "don't ask again".
//
// - The user's own click or key in a window of ours: the window answers it and takes the
//   keyboard.
// - The status item: the user's click there leaves the keyboard in the program they were in. A
//   window it brings up (a question, the configuration window) answers that click and takes the
//   keyboard; a floating panel it starts a run with does not.
// - A global shortcut, pressed wherever the user types, or nothing at all (a failure, a run that
//   cannot start): the window comes above without the keyboard, asks for attention, and waits for
//   a click before any key acts on it (KeysWaitForAClick). Such a window is pending until then:
//   the status item's click or the shortcut pressed again brings it forward with the keyboard,
//   as deliberate acts of the user's.
//
// When a window of ours that has the keyboard closes, the keyboard goes back where the user was
// before it came, chosen here and not left to the window manager (which hands it to the closing
// window's owner, the failed panel among them): to the window of ours that had it, or, when the
// user was in another program, to that program's window, explicitly, and to no window of ours.
// A question asked over a floating panel is made the panel's (kept above it by the window
// manager) only when the user asked it from that panel; any other steps the panel below it.
//
// The desktop's side (which window of another program has the keyboard, handing it back there,
// the urgency hint) is given by the application (`Desktop`); without it (the offscreen platform)
// the rest still holds. One for the application, made by instance(). Main thread only.
class KeyboardRouter final : public QObject
{
    Q_OBJECT

public:
    // What brought a window up.
    enum class Summons { user, statusItem, unprompted };

    // What Qt does not reach of the desktop. Each may be empty.
    struct Desktop
    {
        // Another program's window that has the keyboard now; 0 when none or one of ours has it.
        std::function<quintptr()> foreignWindowWithKeyboard;
        // Gives that window of another program the keyboard; false when it is gone or unmapped.
        std::function<bool(quintptr window)> giveKeyboardToForeignWindow;
        // Gives a window of ours the keyboard as the user's own deliberate act (a click on the
        // status item, the shortcut pressed again), which window managers grant without a fresh
        // event of theirs.
        std::function<void(QWidget *window)> giveKeyboardDeliberately;
        // Brings a window of ours above the others as the user's own request: some window
        // managers keep a window that came without the keyboard below the one that has it.
        std::function<void(QWidget *window)> raiseDeliberately;
        // Asks for the user's attention to a window, or stops asking: the demands-attention
        // state, and the urgency hint, which every window manager shows, also those that keep
        // that state off a window in full view. Without it, Qt's own alert.
        std::function<void(QWidget *window, bool ask)> askForAttention;
    };

    // Made on first use, a child of the application object.
    static KeyboardRouter *instance();
    void setDesktop(Desktop desktop);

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

    // Shows a window of ours, placed by `place` once shown, as the current summons says: in
    // front with the keyboard, or above without it, asking for attention, until a click. One
    // already up keeps the keyboard it has; one up without it is raised and asks for attention.
    void show(QWidget *window, const std::function<void()> &place = {});
    // Readies a modal window about to run for what asked it; the caller runs it.
    void prepareModal(QWidget *window, Summons summons);
    // Whether a window (a floating panel) that shows or raises itself now may take the keyboard:
    // only when it has it already, or a window of ours that closed is giving it back to it.
    bool mayTakeKeyboard(const QWidget *window) const;
    // Asks for the user's attention the desktop's way until the window gets the keyboard: the
    // demands-attention state and the urgency hint. Nothing while a window of ours has it.
    void askForAttention(QWidget *window);

    // Windows that came unprompted and still wait for a click, oldest first.
    QList<QWidget *> pendingWindows() const;
    // Brings the newest pending window above with the keyboard, as the user asked for it
    // deliberately; false when none is pending. When it closes, the keyboard goes back where the
    // user was as they asked.
    bool bringPendingForward();

Q_SIGNALS:
    void pendingWindowsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardRouter();

    // Where the keyboard was as a window came.
    struct CameFrom
    {
        // The window of ours that had it, while it lives.
        QPointer<QWidget> window;
        // No window of ours had it: the user was in another program.
        bool elsewhere = false;
        // That program's window, when the desktop names it.
        quintptr foreignWindow = 0;
    };

    CameFrom whereTheKeyboardIs(const QWidget *coming) const;
    static bool isHoldingKeys(const QWidget *window);
    bool oursHasTheKeyboard() const;
    void holdKeys(QWidget *window);
    void releaseKeys(QWidget *window);
    void activate(QWidget *window);
    void giveKeyboardBack(QPointer<QWidget> closed, CameFrom cameFrom, quint64 generation);
    void stopAskingForAttention(QWidget *window);

    Desktop m_desktop;
    Summons m_summons = Summons::user;
    // For each window of ours up, where the keyboard was when it came.
    QHash<QWidget *, CameFrom> m_cameFrom;
    // The window of ours that had the keyboard last, while it has it and after it lost it.
    QPointer<QWidget> m_lastWithKeyboard;
    // The window of ours the user last clicked or typed in.
    QPointer<QWidget> m_lastActedIn;
    // Windows that came unprompted, each with its hold on keys, while it holds.
    QList<QPointer<KeysWaitForAClick>> m_holds;
    // Windows that ask for attention, until they get the keyboard or go.
    QList<QPointer<QWidget>> m_asking;
    // Windows that ask for attention once the window manager has them on screen.
    QList<QPointer<QWidget>> m_attentionOnceMapped;
    // Windows given the keyboard deliberately once the window manager has them on screen.
    QList<QPointer<QWidget>> m_keyboardOnceMapped;
    // Where a window that just closed is giving the keyboard back, until it has.
    std::optional<CameFrom> m_handingBack;
    // Counts the keyboard given by us: a window given it after another closed keeps it.
    quint64 m_keyboardGiven = 0;
};
