#pragma once

#include "WidgetKit/DesktopFacts.h"
#include "WidgetKit/KeyboardRouter.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>

namespace QuillstemTest {

// How a window manager deals with the keyboard where the user did not say: the habits of the
// ones our users have, each seen to give a window the keyboard that nobody sent it there.
struct WindowManagerHabits
{
    // As the window with the keyboard closes or is minimized.
    enum class AfterClose {
        // Another window of the same application (openbox, metacity: the failed panel as our
        // question closes).
        sameApplication,
        // The topmost window left on the workspace.
        topmost,
        // None.
        nothing,
    };
    // As the user switches workspaces.
    enum class AfterSwitch { topmost, nothing };
    // How it carries out a request for the keyboard.
    enum class Activation {
        // At once.
        atOnce,
        // Some time later, whatever happened in between.
        late,
    };

    AfterClose afterClose = AfterClose::sameApplication;
    AfterSwitch afterSwitch = AfterSwitch::topmost;
    Activation activation = Activation::atOnce;
    // A window that raises itself gets the keyboard (xfwm4).
    bool focusOnRaise = false;
    // A press of any button in a window gives it the keyboard, not only the first's.
    bool focusOnAnyButton = true;
    // Focus-stealing prevention (metacity): of the requests for a window of ours that no press
    // of the user's came with, every third is refused.
    bool refusesSomeRequests = false;
    // As the task bar minimizes the window with the keyboard: the keyboard given to the window
    // below before the minimized one is told unmapped (xfwm4), or after (openbox).
    bool focusBeforeUnmap = false;
    // The status item's icon docked in the task bar's own panel, as most panels lay them out;
    // otherwise in a tray panel of its own.
    bool trayInTaskBar = true;
    // As another program's window with the keyboard closes or is minimized, a window of ours
    // that takes no keyboard but is up (a panel) is the one the window manager looks at first:
    // it offers it the keyboard and, as the window takes none, leaves the keyboard nowhere
    // (openbox, metacity).
    bool offersOurPanelFirst = false;
};

// How a press is read, as the X server tells it: by the pointer the application follows or another,
// and where the pointer was as it was made, unless its way no longer reaches back to the press.
struct PressReading
{
    bool usersPointer = true;
    bool placeLost = false;
    // What happens on the desktop, or to the application, between the press and its reading.
    std::function<void()> meanwhile;
};

// A desktop without X: workspaces, the windows of other programs (ids reused once closed) and of
// ours, stacked, and which one has the keyboard, kept by a window manager with the habits given.
// It is the KeyboardRouter's desktop and tells it where the keyboard goes, as the X server would;
// it, not offscreen Qt (which names every shown window active), says where a key typed goes.
class ModelDesktop
{
public:
    // A window on the desktop: another program's (`program` > 0) or ours (`ours` set).
    struct Window
    {
        quintptr id = 0;
        int program = 0;
        QPointer<QWidget> ours;
        int workspace = 0;
        bool minimized = false;
        // Another program's window that takes no keyboard at all (a clock).
        bool takesInput = true;
        // Had the keyboard since it opened.
        bool hadKeyboard = false;
    };
    // Where the keyboard is: a window's id, or 0.
    using Id = quintptr;

    explicit ModelDesktop(WindowManagerHabits habits)
        : m_habits(habits)
        , m_facts([this](Id topLevel, QPoint point) { return landing(topLevel, point); })
    {
        KeyboardRouter::Desktop desktop;
        desktop.foreignWindowWithKeyboard = [this] {
            const Window *focused = find(m_focus);
            return focused && !focused->ours ? m_focus : Id(0);
        };
        desktop.giveKeyboardToForeignWindow = [this](quintptr id) {
            ++m_foreignGiven;
            const Window *window = find(id);
            if (!window || window->ours || !isViewable(*window))
                return false;
            // Where the keyboard goes on from a window of ours, it goes where the user was:
            // never to a window that never had it, nor to one that takes none.
            if (!window->hadKeyboard || !window->takesInput)
                m_strayGifts.append(describe(id));
            if (!window->takesInput)
                return false;
            activate(id);
            return true;
        };
        desktop.foreignTakesKeyboardNow = [this](quintptr id) {
            const Window *window = find(id);
            return window && !window->ours && isViewable(*window) && window->takesInput;
        };
        desktop.shownHere = [this](QWidget *widget) {
            const Window *window = findOurs(widget);
            return window && isViewable(*window);
        };
        // Waits until every press made until now is read, however far behind the reading is.
        desktop.readPressesNow = [this] {
            readPresses();
        };
        desktop.afterPressesRead = [this](std::function<void()> read) {
            m_unread.append(std::move(read));
            if (!m_holdsPresses)
                readPresses();
        };
        desktop.giveKeyboardDeliberately = [this](QWidget *widget) {
            if (const Window *window = findOurs(widget)) {
                m_lastRequested = window->id;
                if (m_habits.refusesSomeRequests && !m_userPressing && ++m_requests % 3 == 0) {
                    ++m_refused;
                    return;
                }
                activate(window->id);
            }
        };
        desktop.restackAbove = [this](QWidget *widget) {
            if (const Window *window = findOurs(widget))
                raise(window->id, false);
        };
        desktop.bringToCurrentWorkspace = [this](QWidget *widget) {
            if (Window *window = findOurs(widget))
                window->workspace = m_workspace;
        };
        desktop.askForAttention = [](QWidget *, bool) {
        };
        KeyboardRouter::instance()->setDesktop(desktop);
    }

    ~ModelDesktop()
    {
        KeyboardRouter *router = KeyboardRouter::instance();
        // What the router knew of this desktop's windows goes with it.
        for (const Window &window : std::as_const(m_windows)) {
            if (!window.ours)
                router->foreignWindowGone(window.id);
        }
        for (Id id : std::as_const(m_freeIds))
            router->foreignWindowGone(id);
        router->setDesktop(std::nullopt);
    }

    ModelDesktop(const ModelDesktop &) = delete;
    ModelDesktop &operator=(const ModelDesktop &) = delete;

    const WindowManagerHabits &habits() const { return m_habits; }
    Id focus() const { return m_focus; }
    // How many times the keyboard moved: away and back counts.
    quint64 focusChanges() const { return m_focusChanges; }
    // Our windows the keyboard landed on since the last call, in order: a step may carry it
    // through one on its way elsewhere.
    QList<QWidget *> takeOursReached() { return std::exchange(m_oursReached, {}); }
    // Every window the keyboard landed on since the last call, in order; 0 for nothing.
    QList<Id> takeLandings() { return std::exchange(m_landings, {}); }
    bool hasLateRequests() const { return !m_late.isEmpty(); }
    int refused() const { return m_refused; }
    // How many times another program's window got the keyboard.
    quint64 foreignVisits() const { return m_foreignVisits; }
    int workspace() const { return m_workspace; }
    const Window *find(Id id) const
    {
        const auto found = std::find_if(
                m_windows.cbegin(), m_windows.cend(), [id](const auto &w) { return w.id == id; });
        return found == m_windows.cend() ? nullptr : &*found;
    }
    Window *find(Id id) { return const_cast<Window *>(std::as_const(*this).find(id)); }
    Window *findOurs(const QWidget *widget)
    {
        const auto found = std::find_if(
                m_windows.begin(), m_windows.end(), [widget](auto &w) { return w.ours == widget; });
        return found == m_windows.end() ? nullptr : &*found;
    }
    bool isViewable(const Window &window) const
    {
        return !window.minimized && window.workspace == m_workspace;
    }
    // Other programs' windows the user can type in (a clock takes no keyboard), bottom first;
    // every one of them with `evenWithoutInput`.
    QList<Id> foreignWindows(bool evenWithoutInput = false) const
    {
        QList<Id> ids;
        for (const Window &window : m_windows) {
            if (!window.ours && (window.takesInput || evenWithoutInput))
                ids.append(window.id);
        }
        return ids;
    }
    QList<Id> viewableForeignWindows(bool evenWithoutInput = false) const
    {
        QList<Id> ids;
        for (const Window &window : m_windows) {
            if (!window.ours && isViewable(window) && (window.takesInput || evenWithoutInput))
                ids.append(window.id);
        }
        return ids;
    }
    QWidget *oursWithKeyboard() const
    {
        const Window *window = find(m_focus);
        return window ? window->ours.data() : nullptr;
    }
    // How many times the router gave another program's window the keyboard.
    int foreignGiven() const { return m_foreignGiven; }
    // The windows of other programs the router gave the keyboard that never had it, taken.
    QStringList takeStrayGifts() { return std::exchange(m_strayGifts, {}); }
    // For each offer of the keyboard to a panel of ours since the last call, the window the
    // window manager would have given it to without the panel (0 for none), taken.
    QList<Id> takeOffersInstead() { return std::exchange(m_offeredInstead, {}); }
    // While held, presses are not read yet when the router asks: readPresses() reads them.
    void holdPresses(bool hold) { m_holdsPresses = hold; }
    void readPresses()
    {
        for (const std::function<void()> &read : std::exchange(m_unread, {}))
            read();
    }
    // The window of ours the router last asked the keyboard for, taken.
    Id takeLastRequested() { return std::exchange(m_lastRequested, 0); }
    Id idOf(const QWidget *widget) const
    {
        for (const Window &window : m_windows) {
            if (window.ours == widget)
                return window.id;
        }
        return 0;
    }

    // Another program opens a window, which the window manager gives the keyboard; its id is
    // one a closed window had, where there is one.
    Id open(int program)
    {
        Window window;
        window.program = program;
        window.workspace = m_workspace;
        if (!m_freeIds.isEmpty()) {
            window.id = m_freeIds.takeFirst();
        } else {
            window.id = m_nextForeign++;
        }
        m_windows.append(window);
        carryOut(window.id);
        return window.id;
    }

    // Another program opens a window the window manager does not give the keyboard: one kept
    // above the others (`above`) or below them, or one that takes no keyboard at all (a clock).
    Id openUnfocused(int program, bool above, bool takesInput)
    {
        Window window;
        window.program = program;
        window.workspace = m_workspace;
        window.takesInput = takesInput;
        window.id = m_freeIds.isEmpty() ? m_nextForeign++ : m_freeIds.takeFirst();
        if (above)
            m_windows.append(window);
        else
            m_windows.prepend(window);
        return window.id;
    }

    // A window of another program closes, or is minimized.
    void close(Id id, bool minimize)
    {
        Window *window = find(id);
        if (!window || window->ours)
            return;
        // Minimized, it is the same window still: only a closed one is gone.
        if (minimize)
            KeyboardRouter::instance()->foreignWindowHidden(id);
        else
            KeyboardRouter::instance()->foreignWindowGone(id);
        const bool hadFocus = m_focus == id;
        const int program = window->program;
        if (minimize) {
            window->minimized = true;
        } else {
            m_windows.removeIf([id](const Window &each) { return each.id == id; });
            m_freeIds.append(id);
        }
        if (hadFocus)
            chooseAfterClose(program);
    }

    // The user's click in another program's window (restoring it if minimized). The window
    // manager deals with what it was asked before it, first.
    void click(Id id, const PressReading &reading = PressReading())
    {
        userPress(insideOf(id), 1, reading);
        carryOutLateRequests();
        Window *window = find(id);
        if (!window)
            return;
        window->minimized = false;
        window->workspace = m_workspace;
        carryOut(id);
    }

    void switchWorkspace(int workspace)
    {
        if (workspace == m_workspace)
            return;
        m_workspace = workspace;
        KeyboardRouter::instance()->workspaceChanged();
        setFocus(0);
        if (m_habits.afterSwitch == WindowManagerHabits::AfterSwitch::topmost)
            setFocus(topmost());
    }

    // Follows our windows as Qt shows, hides and minimizes them: mapped windows are managed, and
    // the window manager gives a new one the keyboard where it takes it. Windows that went are
    // dealt with first, as a window manager does that gets to a new window's map after the unmap
    // of the one that closed (openbox, as the walkthrough's last page opens the configuration
    // window): where the keyboard goes as one closes is chosen without the new one.
    void followOurWindows(const QList<QWidget *> &ours)
    {
        for (QWidget *widget : ours) {
            if (findOurs(widget))
                followShownWindow(widget);
        }
        for (QWidget *widget : ours) {
            if (findOurs(widget) || !widget->isVisible())
                continue;
            Window mapped;
            mapped.id = m_nextOurs++;
            mapped.ours = widget;
            mapped.workspace = m_workspace;
            m_windows.append(mapped);
            if (takesKeyboard(widget))
                carryOut(mapped.id);
        }
    }

    // One of ours the desktop manages: hidden, minimized or restored since.
    void followShownWindow(QWidget *widget)
    {
        Window *window = findOurs(widget);
        const Id id = window->id;
        if (!widget->isVisible()) {
            const bool hadFocus = m_focus == id;
            m_windows.removeIf([id](const Window &each) { return each.id == id; });
            if (hadFocus)
                chooseAfterClose(0);
            return;
        }
        const bool minimized = widget->isMinimized();
        if (minimized == window->minimized)
            return;
        window->minimized = minimized;
        if (minimized && m_focus == id)
            chooseAfterClose(0);
    }

    // Requests carried out late, as the window manager gets round to them.
    void carryOutLateRequests()
    {
        const QList<Id> late = std::exchange(m_late, {});
        for (Id id : late)
            carryOut(id);
    }

    // A press in one of our windows as the window manager sees it: click to focus.
    void pressedInOurs(QWidget *widget, bool firstButton)
    {
        carryOutLateRequests();
        const Window *window = findOurs(widget);
        if (!window || (!firstButton && !m_habits.focusOnAnyButton))
            return;
        if (takesKeyboard(widget))
            carryOut(window->id);
    }

    // The user's first-button press on the frame of a window of ours (its title bar): the window
    // manager raises it and gives it the keyboard where it takes it; the application hears of
    // the press from the X server, not as a press in its window.
    void pressedOnFrame(QWidget *widget)
    {
        carryOutLateRequests();
        const Window *window = findOurs(widget);
        if (!window)
            return;
        const Id id = window->id;
        // The window manager's answer may come before our application has read the press; the
        // press is read all the same before anything waiting for the presses until then.
        const bool windowManagerFirst = (m_presses++ % 2) == 0;
        const bool held = std::exchange(m_holdsPresses, true);
        if (windowManagerFirst)
            focusOrOffer(id);
        m_userPressing = true;
        userPress(titleBarOf(widget));
        m_userPressing = false;
        m_holdsPresses = held;
        if (!held)
            readPresses();
        if (!windowManagerFirst)
            focusOrOffer(id);
    }

    // The user's click on the task bar entry of a window of ours: the window manager activates
    // it at once, as the user's own choice.
    void taskBarClicked(QWidget *widget)
    {
        carryOutLateRequests();
        userPress(taskBarEntry());
        // The task bar asks the window manager for the window, a request the root's listeners
        // hear too.
        m_facts.activationAsked(widget);
        if (Window *window = findOurs(widget)) {
            window->minimized = false;
            window->workspace = m_workspace;
            if (widget->isMinimized())
                widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
            focusOrOffer(window->id);
        }
    }

    // The window manager's own switcher (Alt+Tab) gives the keyboard to that window; its keys
    // are grabbed, no press is seen.
    void switchTo(Id id)
    {
        carryOutLateRequests();
        carryOut(id);
    }

    // Whether the user's press is under way: the window manager grants requests made at it.
    void setUserPressing(bool pressing) { m_userPressing = pressing; }

    // A window of ours raised itself, as a window manager that focuses raised windows sees it.
    void raisedItself(QWidget *widget)
    {
        if (const Window *window = findOurs(widget))
            raise(window->id, m_habits.focusOnRaise);
    }

    // The user presses a mouse button there: the X server tells the application of every press
    // of every pointer, with no place, and it asks the pointer where it is as it reads it.
    void userPress(QPoint at, int button = 1, const PressReading &reading = PressReading())
    {
        syncStack();
        m_serverTime += 10;
        m_facts.pressed(m_serverTime, button, reading.usersPointer);
        if (reading.meanwhile)
            reading.meanwhile();
        syncStack();
        m_facts.pressRead(reading.placeLost ? std::nullopt : std::optional<QPoint>(at));
    }

    // The task bar minimizes the window with the keyboard at a press on its entry, and the
    // window manager gives the keyboard to the window below in its own order.
    void minimizeFromTaskBar(Id id)
    {
        userPress(taskBarEntry());
        Window *window = find(id);
        if (!window || window->ours)
            return;
        if (!m_habits.focusBeforeUnmap) {
            close(id, true);
            return;
        }
        const bool hadFocus = m_focus == id;
        window->minimized = true;
        if (hadFocus)
            chooseAfterClose(window->program);
        KeyboardRouter::instance()->foreignWindowHidden(id);
    }

    // One of our windows moves under the point (a question mapping where the user clicks), and
    // back to a place of its own once the click is done: the user puts it where they can reach
    // its title bar.
    void moveOursTo(QWidget *widget, QPoint point)
    {
        if (const Window *window = findOurs(widget)) {
            m_moved.append({window->id, rectOf(window->id)});
            m_rects[window->id] = QRect(point - QPoint(50, 50), QSize(100, 100));
            raise(window->id, false);
        }
    }
    void moveBack()
    {
        for (const auto &[id, rect] : std::exchange(m_moved, {}))
            m_rects[id] = rect;
    }

    DesktopFacts &facts() { return m_facts; }
    DesktopFacts::Time lastPressTime() const { return m_serverTime; }
    void setClock(std::function<KeyboardRule::Clock::time_point()> clock)
    {
        m_facts.setClock(std::move(clock));
    }
    QPoint insideOf(Id id) { return rectOf(id).center() + QPoint(0, 10); }
    QPoint titleBarOf(const QWidget *widget)
    {
        const Window *window = findOurs(widget);
        return window ? rectOf(window->id).topLeft() + QPoint(50, 5) : QPoint();
    }
    QPoint taskBarEntry() const { return taskBar.topLeft() + QPoint(40, 15); }
    QPoint trayIcon() const { return trayIconRect().center(); }

    QString describe(Id id) const
    {
        if (id == 0)
            return QStringLiteral("nothing");
        const Window *window = find(id);
        if (!window)
            return QStringLiteral("gone %1").arg(id);
        if (window->ours)
            return window->ours->objectName();
        return QStringLiteral("program %1 window %2").arg(window->program).arg(id);
    }

private:
    static constexpr Id taskBarId = 0x50;
    static constexpr Id trayPanelId = 0x51;
    static constexpr QRect taskBar{0, 2000, 1600, 30};
    QRect trayIconRect() const
    {
        return m_habits.trayInTaskBar ? QRect(1560, 2000, 30, 30) : QRect(0, 2040, 30, 30);
    }

    // Each window in a place of its own, so that a click finds the one it means: ours keep theirs
    // as they are mapped again, other programs' go with the id a new window takes.
    QRect rectOf(Id id)
    {
        if (!m_rects.contains(id)) {
            const Window *window = find(id);
            const auto key = window && window->ours ? quintptr(window->ours.data()) : id;
            if (!m_tiles.contains(key))
                m_tiles.insert(
                        key,
                        QRect((m_tiles.size() % 16) * 120, (m_tiles.size() / 16) * 120, 100, 100));
            m_rects.insert(id, m_tiles.value(key));
        }
        return m_rects.value(id);
    }

    // The top-level windows as the X server stacks them now, bottom first.
    void syncStack()
    {
        QList<TopLevelStack::TopLevel> stacked;
        for (const Window &window : std::as_const(m_windows))
            stacked.append({window.id, rectOf(window.id), isViewable(window)});
        stacked.append({taskBarId, taskBar, true});
        if (!m_habits.trayInTaskBar)
            stacked.append({trayPanelId, trayIconRect(), true});
        m_facts.stack().reset(stacked);
    }

    DesktopFacts::Landing landing(Id topLevel, QPoint point)
    {
        using Kind = DesktopFacts::Landing::Kind;
        if (topLevel == taskBarId || topLevel == trayPanelId)
            return {trayIconRect().contains(point) ? Kind::ours : Kind::panel, nullptr};
        const Window *window = find(topLevel);
        if (!window || !window->ours)
            return {};
        const bool titleBar = point.y() < rectOf(topLevel).top() + 10;
        return {titleBar ? Kind::frame : Kind::client, window->ours};
    }

    static bool takesKeyboard(const QWidget *widget)
    {
        const QWindow *handle = widget->windowHandle();
        const Qt::WindowFlags flags = handle ? handle->flags() : widget->windowFlags();
        return !flags.testFlag(Qt::WindowDoesNotAcceptFocus);
    }

    void activate(Id id)
    {
        if (m_habits.activation == WindowManagerHabits::Activation::late && find(id)
            && find(id)->ours) {
            m_late.append(id);
            return;
        }
        carryOut(id);
    }

    // The window manager focuses the window the user chose; one that told it it takes no
    // keyboard is offered it instead (the globally active model Qt's windows follow).
    void focusOrOffer(Id id)
    {
        const Window *window = find(id);
        if (window && window->ours && !takesKeyboard(window->ours) && isViewable(*window)) {
            QWidget *const offered = window->ours;
            raise(id, false);
            // Taking the keyboard offered is granted as the user's press is.
            const bool pressing = std::exchange(m_userPressing, true);
            KeyboardRouter::instance()->keyboardOffered(offered);
            m_userPressing = pressing;
            return;
        }
        carryOut(id);
    }

    // An activation as the window manager carries it out: not on another workspace (which it
    // does not switch to), not for a window that takes no keyboard.
    void carryOut(Id id)
    {
        Window *window = find(id);
        if (window && window->ours)
            window->minimized = window->ours->isMinimized();
        if (!window || !isViewable(*window) || !window->takesInput)
            return;
        if (window->ours && !takesKeyboard(window->ours))
            return;
        raise(id, false);
        setFocus(id);
    }

    void raise(Id id, bool focus)
    {
        const auto found = std::find_if(
                m_windows.begin(), m_windows.end(), [id](const auto &w) { return w.id == id; });
        if (found == m_windows.end())
            return;
        const Window window = *found;
        m_windows.erase(found);
        m_windows.append(window);
        if (focus && isViewable(window) && (!window.ours || takesKeyboard(window.ours)))
            setFocus(id);
    }

    Id topmost(int program = -1) const
    {
        for (auto each = m_windows.crbegin(); each != m_windows.crend(); ++each) {
            if (!isViewable(*each) || (program >= 0 && each->program != program))
                continue;
            if (each->ours && !takesKeyboard(each->ours))
                continue;
            // The window manager goes back along the windows it focused: one it never did (kept
            // above or below the others, or taking no keyboard) is not among them.
            if (!each->ours && !each->hadKeyboard)
                continue;
            return each->id;
        }
        return 0;
    }

    void chooseAfterClose(int program)
    {
        setFocus(0);
        if (program > 0 && m_habits.offersOurPanelFirst) {
            // The topmost of ours that takes no keyboard, offered it: the search ends there.
            for (auto each = m_windows.crbegin(); each != m_windows.crend(); ++each) {
                if (!each->ours || !isViewable(*each) || takesKeyboard(each->ours)
                    || !KeyboardRouter::routes(each->ours))
                    continue;
                m_offeredInstead.append(topmost(program) != 0 ? topmost(program) : topmost());
                KeyboardRouter::instance()->keyboardOffered(each->ours);
                return;
            }
        }
        switch (m_habits.afterClose) {
        case WindowManagerHabits::AfterClose::sameApplication:
            setFocus(topmost(program) != 0 ? topmost(program) : topmost());
            return;
        case WindowManagerHabits::AfterClose::topmost:
            setFocus(topmost());
            return;
        case WindowManagerHabits::AfterClose::nothing:
            return;
        }
    }

    void setFocus(Id id)
    {
        if (id == m_focus)
            return;
        m_focus = id;
        ++m_focusChanges;
        m_landings.append(id);
        KeyboardRouter *router = KeyboardRouter::instance();
        Window *window = find(id);
        if (window)
            window->hadKeyboard = true;
        if (window && !window->ours)
            ++m_foreignVisits;
        if (!window)
            router->keyboardMovedToNothing();
        else if (window->ours) {
            m_oursReached.append(window->ours);
            router->keyboardMovedToOurs(window->ours);
        } else
            router->keyboardMovedToForeign(id);
    }

    WindowManagerHabits m_habits;
    DesktopFacts m_facts;
    QHash<Id, QRect> m_rects;
    QList<std::pair<Id, QRect>> m_moved;
    QHash<quintptr, QRect> m_tiles;
    DesktopFacts::Time m_serverTime = 1000;
    // Bottom first.
    QList<Window> m_windows;
    QList<Id> m_freeIds;
    QList<Id> m_late;
    QStringList m_strayGifts;
    QList<Id> m_offeredInstead;

    QList<std::function<void()>> m_unread;
    bool m_holdsPresses = false;
    QList<QWidget *> m_oursReached;
    QList<Id> m_landings;
    bool m_userPressing = false;
    int m_requests = 0;
    int m_refused = 0;
    int m_presses = 0;
    Id m_focus = 0;
    Id m_nextForeign = 0x100;
    Id m_nextOurs = 0x10000;
    Id m_lastRequested = 0;
    int m_workspace = 0;
    int m_foreignGiven = 0;
    quint64 m_focusChanges = 0;
    quint64 m_foreignVisits = 0;
};

} // namespace QuillstemTest
