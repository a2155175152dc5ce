#include "KeyboardRouter.h"

#include "WidgetKit/HeldKeysNotice.h"
#include "WidgetKit/RoutedWindows.h"
#include "WidgetKit/WindowPlacement.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

constexpr char instanceName[] = "quillstemKeyboardRouter";

using Action = KeyboardRule::Action;
using RoutedWindows::blockingModal;
using RoutedWindows::isExposed;
using RoutedWindows::isRouted;
using RoutedWindows::routedWindowOf;
using RoutedWindows::widgetOf;

} // namespace

bool KeyboardRouter::routes(const QWidget *window)
{
    return RoutedWindows::isRouted(window);
}

KeyboardRouter *KeyboardRouter::instance()
{
    if (auto *existing = qApp->findChild<KeyboardRouter *>(QLatin1String(instanceName),
                                                           Qt::FindDirectChildrenOnly))
        return existing;
    return new KeyboardRouter;
}

KeyboardRouter::KeyboardRouter()
    : QObject(qApp)
    , m_clock([] { return Clock::now(); })
{
    setObjectName(QLatin1String(instanceName));
    qApp->installEventFilter(this);
    // The act dealt with is done once the application turns to what comes next: it waits for it,
    // or goes through what came meanwhile.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread())) {
        const auto done = [this] {
            m_actedAt.reset();
        };
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, done);
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, done);
    }
}

KeyboardRouter::Clock::time_point KeyboardRouter::actedAt() const
{
    const Clock::time_point current = now();
    return m_actedAt ? std::min(*m_actedAt, current) : current;
}

void KeyboardRouter::heardInput(const QEvent *event)
{
    // Only the desktop's own: its stamp is the server's time.
    if (!m_desktop || !event->spontaneous())
        return;
    const auto *input = static_cast<const QInputEvent *>(event);
    if (const std::optional<Clock::time_point> made
        = m_serverClock.when(ServerClock::Time(input->timestamp())))
        m_actedAt = made;
}

void KeyboardRouter::setDesktop(std::optional<Desktop> desktop)
{
    m_desktop = std::move(desktop);
    m_rule.setTrustsArrivals(!m_desktop);
    m_rule.clockChanged();
    m_actedAt.reset();
    if (!m_desktop)
        return;
    const quintptr foreign
            = m_desktop->foreignWindowWithKeyboard ? m_desktop->foreignWindowWithKeyboard() : 0;
    QWidget *active = QApplication::activeWindow();
    if (foreign != 0)
        keyboardMovedToForeign(foreign);
    else if (isRouted(active))
        keyboardMovedToOurs(active);
}

void KeyboardRouter::setClock(std::function<Clock::time_point()> clock)
{
    m_rule.clockChanged();
    m_clock = clock ? std::move(clock) : [] {
        return Clock::now();
    };
}

void KeyboardRouter::keyboardMovedToOurs(QWidget *window)
{
    // In a window a modal one blocks, the keyboard is on its way: Qt moves it on to the modal
    // (and openbox may move it back and forth between them as it does). No key acts there.
    if (!isRouted(window) || blockingModal(window)) {
        keyboardMovedToNothing();
        return;
    }
    const KeyboardRule::Window handle = track(window);
    carryOut(m_rule.keyboardMoved(KeyboardRule::Place::ours(handle), now()));
    if (!m_rule.giveBackStands())
        return;
    // The user's task bar choice or title bar press may be read just after the window manager
    // gave the keyboard: once every press until now is, one that chose nothing gives it back.
    const auto giveBack = [router = QPointer<KeyboardRouter>(this)] {
        if (router)
            router->carryOut(router->m_rule.giveBackUnchosen());
    };
    if (m_desktop && m_desktop->afterPressesRead)
        m_desktop->afterPressesRead(giveBack);
    else
        giveBack();
}

void KeyboardRouter::keyboardMovedToForeign(quintptr window)
{
    if (window == 0) {
        keyboardMovedToNothing();
        return;
    }
    carryOut(m_rule.keyboardMoved(KeyboardRule::Place::foreign(window), now()));
}

void KeyboardRouter::keyboardMovedToNothing()
{
    // No decision of anyone's: the keyboard on its way (a window closing, a revert), which is
    // what a hand-back waiting to be carried out is for.
    const quint64 decisions = m_decisions;
    carryOut(m_rule.keyboardMoved(KeyboardRule::Place::nothing(), now()));
    m_decisions = decisions;
}

void KeyboardRouter::foreignWindowGone(quintptr window)
{
    m_rule.foreignGone(window);
}

void KeyboardRouter::foreignWindowHidden(quintptr window)
{
    m_rule.foreignHidden(window);
}

void KeyboardRouter::workspaceChanged()
{
    carryOut(m_rule.workspaceChanged());
}

void KeyboardRouter::notePress(bool firstButtonByTheUser)
{
    m_pressNote = firstButtonByTheUser;
}

void KeyboardRouter::keyArrived(QWidget *window, bool press, quint64 time)
{
    if (!isRouted(window))
        return;
    const auto handle = KeyboardRule::Window(window);
    // Keys Qt never delivers (a window gone meanwhile) are not kept for ever.
    constexpr qsizetype kept = 64;
    if (m_arrivedKeys.size() >= kept)
        m_arrivedKeys.removeFirst();
    m_arrivedKeys.append({handle, press, time, m_rule.keyActs(handle)});
}

bool KeyboardRouter::keyActs(const QWidget *window, const QKeyEvent *key) const
{
    const auto handle = KeyboardRule::Window(window);
    const bool press = key->type() != QEvent::KeyRelease;
    const auto arrived = std::find_if(
            m_arrivedKeys.cbegin(), m_arrivedKeys.cend(), [&](const ArrivedKey &each) {
                return each.window == handle && each.press == press
                        && each.time == key->timestamp();
            });
    // Asked of each key more than once (its shortcut check, then the key at the window and
    // again at its widget): the note stays until newer keys push it out.
    return arrived == m_arrivedKeys.cend() ? m_rule.keyActs(handle) : arrived->acts;
}

void KeyboardRouter::userPressedOnFrame(QWidget *window,
                                        bool firstButton,
                                        std::optional<Clock::time_point> madeAt)
{
    if (!isRouted(window))
        return;
    if (firstButton)
        m_lastActedIn = window;
    carryOut(m_rule.pressedOnFrame(track(window), firstButton, madeAt.value_or(now())));
}

void KeyboardRouter::userPressedInWindow(QWidget *window,
                                         quint64 time,
                                         std::optional<Clock::time_point> madeAt)
{
    QWidget *modal = blockingModal(window);
    if (!modal) {
        // Read from the desktop before Qt delivers it, or after: once Qt has, it is told. Before,
        // the window manager's act for it and the keys typed after it, which come in beside it on
        // Qt's connection, are judged after it. The line that said keys were held stays until Qt
        // delivers the press, so that the click lands on what was under the pointer.
        if (!isRouted(window)
            || (m_deliveredPress && qint32(quint32(time) - quint32(*m_deliveredPress)) <= 0))
            return;
        m_deliveredPress = time;
        m_lastActedIn = window;
        carryOut(m_rule.pressed(track(window), true, madeAt.value_or(now())), Notices::stay);
        return;
    }
    // Qt drops the click and activates the modal window: the user's act in the one it blocks.
    m_deliveredPress = time;
    m_lastActedIn = window;
    carryOut(m_rule.pressedBlocked(track(window), track(modal), madeAt.value_or(now())));
}

void KeyboardRouter::keyboardOffered(QWidget *window)
{
    // One hidden or gone meanwhile is offered it all the same: where it is nobody's choice, it
    // goes on.
    if (window && !isRouted(window))
        return;
    carryOut(m_rule.offered(KeyboardRule::Window(window), now()));
    // The user's choice it answers may not be read yet; once every press before it is, an offer
    // still standing is nobody's.
    if (!m_rule.offerStands())
        return;
    const auto unanswered = [router = QPointer<KeyboardRouter>(this)] {
        if (!router)
            return;
        const auto takesKeyboardNow = [router](KeyboardRule::Place place) {
            const std::optional<Desktop> &desktop = router->m_desktop;
            if (!desktop)
                return true;
            if (place.kind == KeyboardRule::Place::Kind::foreign)
                return !desktop->foreignTakesKeyboardNow
                        || desktop->foreignTakesKeyboardNow(place.id);
            QWidget *window = router->widget(place.id);
            return window && (!desktop->shownHere || desktop->shownHere(window));
        };
        router->carryOut(router->m_rule.offerUnanswered(takesKeyboardNow));
    };
    if (m_desktop && m_desktop->afterPressesRead)
        m_desktop->afterPressesRead(unanswered);
    else
        unanswered();
}

void KeyboardRouter::userPressedElsewhere(quint64 time, std::optional<Clock::time_point> madeAt)
{
    // The desktop's reading of a press and Qt's delivery of it come apart: one Qt delivered to a
    // window of ours at that time or later is the newer word.
    if (time != 0 && m_deliveredPress && qint32(quint32(time) - quint32(*m_deliveredPress)) <= 0)
        return;
    // The user went elsewhere after the act last dealt with: whatever is asked now is not that
    // act's (the application went on without waiting, as a test's loop does).
    if (m_actedAt && madeAt && *madeAt > *m_actedAt)
        m_actedAt.reset();
    carryOut(m_rule.pressedElsewhere(madeAt.value_or(Clock::time_point::max())));
}

void KeyboardRouter::chosenInTaskBar(QWidget *window,
                                     std::chrono::milliseconds sinceThePress,
                                     std::optional<Clock::time_point> madeAt)
{
    if (isRouted(window))
        carryOut(m_rule.chosenInTaskBar(track(window), sinceThePress, madeAt.value_or(now())));
}

KeyboardRouter::Summoned::Summoned(Summons summons)
    : m_previous(std::exchange(instance()->m_summons, summons))
{ }

KeyboardRouter::Summoned::~Summoned()
{
    instance()->m_summons = m_previous;
}

void KeyboardRouter::show(QWidget *window, const std::function<void()> &place)
{
    const KeyboardRule::Window handle = track(window);
    if (window->isVisible() && m_rule.isKnown(handle)) {
        const KeyboardRule::Actions actions = m_rule.summonedAgain(handle, m_summons, actedAt());
        // Asked for by the user, it is placed again; one that came unprompted stays where the
        // user may have put it.
        if (place && m_summons != Summons::unprompted)
            place();
        carryOut(actions);
        return;
    }
    const KeyboardRule::Actions actions = m_rule.shown(handle, m_summons, actedAt());
    const bool pending = m_rule.isPending(handle);
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    acceptKeyboard(window, !pending);
    window->show();
    if (place)
        place();
    carryOut(actions);
}

void KeyboardRouter::showTogether(const QList<QWidget *> &windows)
{
    QList<KeyboardRule::Window> shown;
    for (QWidget *window : windows) {
        show(window);
        shown.append(track(window));
    }
    m_rule.requestedTogether(shown, actedAt());
}

void KeyboardRouter::comesWithoutKeyboard(QWidget *window)
{
    const KeyboardRule::Window handle = track(window);
    if (!m_rule.isKnown(handle) || !m_rule.mayTakeKeyboard(handle, now()))
        carryOut(m_rule.cameUnbidden(handle));
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
}

void KeyboardRouter::prepareModal(QWidget *window, Summons summons)
{
    const KeyboardRule::Window handle = track(window);
    // Asked from a window of ours, it answers the user's last act there.
    QWidget *askedFrom = m_lastActedIn && m_lastActedIn->isVisible() ? m_lastActedIn.data()
                                                                     : QApplication::activeWindow();
    const KeyboardRule::Actions actions = m_rule.shown(handle, summons, actedAt());
    m_rule.waitsForAnswer(handle);
    const bool pending = m_rule.isPending(handle);
    acceptKeyboard(window, !pending);
    carryOut(actions);
    if (pending)
        return;
    // Asked from a floating panel (a button of its own), the question is the panel's: the window
    // manager keeps it above the panel. Any other question is not made a panel's, so that no
    // window manager hands the keyboard to the panel as it closes; the panel steps below it.
    if (summons == Summons::user && askedFrom && askedFrom != window
        && WindowPlacement::floatingPanels(window).contains(askedFrom))
        WindowPlacement::raiseOverFloatingPanel(window);
}

void KeyboardRouter::restack(QWidget *window)
{
    carryOut(Action{Action::Kind::restack, track(window)}, window);
}

bool KeyboardRouter::mayTakeKeyboard(const QWidget *window) const
{
    const auto handle = KeyboardRule::Window(window);
    if (!m_rule.isKnown(handle))
        return !m_desktop && QApplication::activeWindow() == window;
    return m_rule.mayTakeKeyboard(handle, now());
}

bool KeyboardRouter::takeKeyboard(QWidget *window)
{
    if (!mayTakeKeyboard(window))
        return false;
    carryOut(Action{Action::Kind::requestKeyboard, track(window)}, window);
    return true;
}

void KeyboardRouter::askForAttention(QWidget *window)
{
    carryOut(m_rule.askForAttention(track(window)));
}

bool KeyboardRouter::keysAct(const QWidget *window) const
{
    return m_rule.keyActs(KeyboardRule::Window(window));
}

void KeyboardRouter::holdKeysUntilAClick(QWidget *window)
{
    m_rule.holdUntilClick(track(window));
}

void KeyboardRouter::endHold(QWidget *window)
{
    m_rule.endHold(KeyboardRule::Window(window));
}

QList<QWidget *> KeyboardRouter::pendingWindows() const
{
    QList<QWidget *> pending;
    for (const KeyboardRule::Window handle : m_rule.pending()) {
        QWidget *window = widget(handle);
        if (window && window->isVisible())
            pending.append(window);
    }
    return pending;
}

bool KeyboardRouter::bringPendingForward()
{
    KeyboardRule::Actions actions;
    const std::optional<KeyboardRule::Window> chosen
            = m_rule.bringPendingForward(actedAt(), actions);
    if (!chosen)
        return false;
    carryOut(actions);
    return true;
}

bool KeyboardRouter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // What the user asks by it (a menu's item on its release, a window a key opens) is asked
        // when they made it.
        heardInput(event);
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        QWidget *window = routedWindowOf(watched);
        if (!window)
            return false;
        if (!keyActs(window, static_cast<const QKeyEvent *>(event))) {
            // Taken as the widget's own, the key triggers no shortcut (a button's mnemonic) and
            // comes back as a key press, dropped here too.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else if (event->type() == QEvent::KeyPress)
                HeldKeysNotice::showOver(window);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            m_rule.keyActed(KeyboardRule::Window(window), actedAt());
            m_lastActedIn = window;
        }
        return false;
    }
    case QEvent::InputMethod: {
        // Text an input method composed (a dead key and a letter, a word of another script) is
        // typed as keys are: where they do not act, neither it nor its preedit does.
        QWidget *window = routedWindowOf(watched);
        if (!window)
            return false;
        if (!m_rule.keyActs(KeyboardRule::Window(window))) {
            HeldKeysNotice::showOver(window);
            return true;
        }
        if (!static_cast<const QInputMethodEvent *>(event)->commitString().isEmpty()) {
            m_rule.keyActed(KeyboardRule::Window(window), now());
            m_lastActedIn = window;
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        QWidget *window = routedWindowOf(watched);
        if (!window) {
            // An item of a menu of ours chosen: what it opens answers that act.
            const auto *widget
                    = watched->isWidgetType() ? static_cast<QWidget *>(watched) : nullptr;
            if (widget && widget->window()->windowType() == Qt::Popup && pressIsTheUsers(event))
                m_rule.actedInOurs(actedAt());
            return false;
        }
        const bool users = pressIsTheUsers(event);
        if (users)
            m_deliveredPress = static_cast<const QMouseEvent *>(event)->timestamp();
        // Where a question asked now comes from, for its place among the floating panels.
        if (static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_lastActedIn = window;
        if (users)
            HeldKeysNotice::dismiss(window);
        const KeyboardRule::Window handle = track(window);
        carryOut(m_rule.pressed(handle, users, actedAt()));
        return false;
    }
    case QEvent::Expose:
        if (watched->isWindowType() && static_cast<QWindow *>(watched)->isExposed()
            && !m_onceExposed.isEmpty()) {
            if (QWidget *window = widgetOf(watched))
                exposed(window);
        }
        return false;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
        // Without a desktop to say where the keyboard went, Qt's word is all there is.
        if (m_desktop || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!isRouted(window))
            return false;
        if (event->type() == QEvent::WindowActivate)
            keyboardMovedToOurs(window);
        else if (m_rule.keyboard() == KeyboardRule::Place::ours(KeyboardRule::Window(window)))
            keyboardMovedToNothing();
        return false;
    }
    case QEvent::WindowStateChange: {
        if (!watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (isRouted(window) && window->isMinimized())
            m_rule.minimized(KeyboardRule::Window(window));
        return false;
    }
    case QEvent::Show:
    case QEvent::Hide: {
        // A window minimized and restored is the same window still up.
        if (!watched->isWidgetType() || event->spontaneous())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!isRouted(window))
            return false;
        const auto handle = KeyboardRule::Window(window);
        if (event->type() == QEvent::Show) {
            // It goes to the window manager taking the keyboard or not by every press the user
            // made until it maps: one in another program since the act that asked for it (the
            // window slow to come) takes the request away before the window manager acts on it.
            if (m_desktop && m_desktop->readPressesNow)
                m_desktop->readPressesNow();
            if (m_rule.isKnown(handle))
                return false;
            track(window);
            // Made so that it takes no keyboard (a floating panel that shows an agent's run),
            // as opposed to told so here before it hid.
            const bool takesKeyboard = !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)
                    || m_toldNoKeyboard.contains(handle);
            const KeyboardRule::Actions actions = m_rule.appeared(handle, actedAt(), takesKeyboard);
            // What the window tells the window manager comes from the rule, whatever it was told
            // before it hid (a window shown again by Show All).
            if (takesKeyboard)
                acceptKeyboard(window, m_rule.state(handle)->acceptsKeyboard);
            carryOut(actions);
            return false;
        }
        m_onceExposed.remove(handle);
        HeldKeysNotice::dismiss(window);
        std::optional<KeyboardRule::Window> modal;
        if (QWidget *left = QApplication::activeModalWidget();
            left && left != window && left->isVisible())
            modal = KeyboardRule::Window(left);
        handBack(m_rule.hidden(handle, now(), modal));
        return false;
    }
    default:
        return false;
    }
}

KeyboardRule::Window KeyboardRouter::track(QWidget *window)
{
    const auto handle = KeyboardRule::Window(window);
    if (!m_windows.contains(handle)) {
        m_windows.insert(handle, window);
        connect(window, &QObject::destroyed, this, [this, handle] {
            m_windows.remove(handle);
            m_onceExposed.remove(handle);
            m_toldNoKeyboard.remove(handle);
            // Gone without hiding first (the application quitting): nothing to give back.
            m_rule.hidden(handle, now());
        });
    }
    return handle;
}

QWidget *KeyboardRouter::widget(KeyboardRule::Window window) const
{
    return m_windows.value(window);
}

void KeyboardRouter::carryOut(const KeyboardRule::Actions &actions, Notices notices)
{
    ++m_decisions;
    if (notices == Notices::go)
        dropHeldNotices();
    for (const Action &action : actions) {
        if (QWidget *window = widget(action.window))
            carryOut(action, window);
        else if (action.kind == Action::Kind::giveToForeign && m_desktop
                 && m_desktop->giveKeyboardToForeignWindow)
            m_desktop->giveKeyboardToForeignWindow(action.window);
    }
}

void KeyboardRouter::carryOut(const Action &action, QWidget *window)
{
    switch (action.kind) {
    case Action::Kind::requestKeyboard:
        scheduleExpiry();
        if (!m_desktop) {
            window->activateWindow();
        } else if (!isExposed(window)) {
            whenExposed(window, action.kind);
        } else {
            // Asked both ways: the window manager may still be taking in that the window now
            // takes the keyboard as the user's request reaches it; Qt's own comes after.
            if (m_desktop->giveKeyboardDeliberately)
                m_desktop->giveKeyboardDeliberately(window);
            window->activateWindow();
        }
        return;
    case Action::Kind::giveToForeign:
        return;
    case Action::Kind::acceptKeyboard:
        acceptKeyboard(window, action.on);
        return;
    case Action::Kind::restack:
        if (!m_desktop) {
            window->raise();
        } else if (!isExposed(window)) {
            whenExposed(window, action.kind);
        } else if (m_desktop->restackAbove) {
            m_desktop->restackAbove(window);
        }
        return;
    case Action::Kind::bringToUser:
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        if (m_desktop && m_desktop->bringToCurrentWorkspace && window->windowHandle())
            m_desktop->bringToCurrentWorkspace(window);
        return;
    case Action::Kind::passKeyboardOn:
        // As the window manager would give it: no request stands, so it acts or holds as the
        // rule says once it lands.
        if (m_desktop && isExposed(window)) {
            if (m_desktop->giveKeyboardDeliberately)
                m_desktop->giveKeyboardDeliberately(window);
            window->activateWindow();
        }
        return;
    case Action::Kind::askForAttention:
        if (!m_desktop || !m_desktop->askForAttention) {
            if (action.on)
                QApplication::alert(window);
        } else if (action.on && !isExposed(window)) {
            whenExposed(window, action.kind);
        } else {
            m_desktop->askForAttention(window, action.on);
        }
        return;
    }
}

void KeyboardRouter::acceptKeyboard(QWidget *window, bool accept)
{
    if (accept)
        m_toldNoKeyboard.remove(KeyboardRule::Window(window));
    else if (!window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        m_toldNoKeyboard.insert(KeyboardRule::Window(window));
    window->setAttribute(Qt::WA_ShowWithoutActivating, !accept);
    if (window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) == !accept)
        return;
    const Qt::WindowFlags flags = accept ? window->windowFlags() & ~Qt::WindowDoesNotAcceptFocus
                                         : window->windowFlags() | Qt::WindowDoesNotAcceptFocus;
    if (!window->isVisible()) {
        window->setWindowFlags(flags);
        return;
    }
    // Set on the shown window itself: the widget's flags set anew would hide it.
    window->overrideWindowFlags(flags);
    if (QWindow *shown = window->windowHandle())
        shown->setFlag(Qt::WindowDoesNotAcceptFocus, !accept);
}

void KeyboardRouter::whenExposed(QWidget *window, Action::Kind kind)
{
    QList<Action::Kind> &waiting = m_onceExposed[KeyboardRule::Window(window)];
    if (!waiting.contains(kind))
        waiting.append(kind);
}

void KeyboardRouter::exposed(QWidget *window)
{
    const auto handle = KeyboardRule::Window(window);
    const QList<Action::Kind> waiting = m_onceExposed.take(handle);
    for (const Action::Kind kind : waiting) {
        // A request that has lapsed or been answered is not carried out late, nor one that stands
        // only as one of windows shown together: the keyboard is asked for the last of them.
        if (kind == Action::Kind::requestKeyboard
            && (!m_rule.requestStands(handle, now()) || m_rule.standsOnlyTogether(handle)))
            continue;
        if (kind == Action::Kind::askForAttention
            && !(m_rule.state(handle) && m_rule.state(handle)->askingForAttention))
            continue;
        carryOut(Action{kind, handle}, window);
    }
}

void KeyboardRouter::scheduleExpiry()
{
    if (m_expiryScheduled)
        return;
    m_expiryScheduled = true;
    QTimer::singleShot(m_rule.requestLifetime() + std::chrono::milliseconds(100), this, [this] {
        m_expiryScheduled = false;
        carryOut(m_rule.expire(now()));
    });
}

void KeyboardRouter::handBack(const KeyboardRule::Actions &actions)
{
    if (actions.isEmpty())
        return;
    ++m_decisions;
    // Once the hiding is done: Qt and the window manager deal with the closed window's focus
    // first. Anything the rule decided in between (another window shown, the user's click)
    // comes after and holds.
    QTimer::singleShot(0, this, [this, actions, decision = m_decisions] {
        const bool decidedSince = decision != m_decisions;
        for (const Action &action : actions) {
            QWidget *window = widget(action.window);
            switch (action.kind) {
            case Action::Kind::requestKeyboard:
                // The way back is asked for while the rule says its request stands, whatever
                // came in between: a request the rule counts on and nobody made would let the
                // window take keys the next time the keyboard lands there by chance.
                if (window && m_rule.requestStands(action.window, now()))
                    carryOut(action, window);
                continue;
            case Action::Kind::giveToForeign:
                // Where anything since put the keyboard (the user's click, a window of ours the
                // window manager chose) it stays; and where the act that closed it opened another
                // window of ours meanwhile (the walkthrough's last Return), it goes there.
                if (decidedSince || m_rule.standingRequest(now()))
                    continue;
                if (m_desktop && m_desktop->giveKeyboardToForeignWindow)
                    m_desktop->giveKeyboardToForeignWindow(action.window);
                continue;
            case Action::Kind::acceptKeyboard:
                // What the window tells the window manager is the rule's word now.
                if (window && m_rule.state(action.window))
                    acceptKeyboard(window, m_rule.state(action.window)->acceptsKeyboard);
                continue;
            default:
                if (window && !decidedSince)
                    carryOut(action, window);
                continue;
            }
        }
    });
}

void KeyboardRouter::dropHeldNotices()
{
    for (const QPointer<QWidget> &window : std::as_const(m_windows)) {
        if (m_rule.keyActs(KeyboardRule::Window(window.data())))
            HeldKeysNotice::dismiss(window);
    }
}

bool KeyboardRouter::pressIsTheUsers(const QEvent *event) const
{
    const auto *press = static_cast<const QMouseEvent *>(event);
    if (press->button() != Qt::LeftButton)
        return false;
    // The desktop tells a press the user made from one another client sent; without it, every
    // first-button press counts.
    return !m_desktop || m_pressNote.value_or(false);
}
