#include "KeyboardRouter.h"

#include "WidgetKit/KeysWaitForAClick.h"
#include "WidgetKit/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

constexpr char instanceName[] = "quillstemKeyboardRouter";

// The windows whose keyboard is ours to decide: not menus, tool tips or the tray's own window.
bool isRouted(const QWidget *window)
{
    if (!window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
        return false;
    return !window->windowFlags().testAnyFlags(Qt::BypassWindowManagerHint
                                               | Qt::X11BypassWindowManagerHint);
}

QWidget *widgetOf(const QObject *handle)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->windowHandle() == handle)
            return window;
    }
    return nullptr;
}

// Takes the window out of the list; true when it was there.
bool takeFrom(QList<QPointer<QWidget>> &windows, const QWidget *window)
{
    const qsizetype before = windows.size();
    windows.removeIf([window](const QPointer<QWidget> &each) { return !each || each == window; });
    return windows.size() != before;
}

} // namespace

KeyboardRouter *KeyboardRouter::instance()
{
    if (auto *existing = qApp->findChild<KeyboardRouter *>(QLatin1String(instanceName),
                                                           Qt::FindDirectChildrenOnly))
        return existing;
    return new KeyboardRouter;
}

KeyboardRouter::KeyboardRouter()
    : QObject(qApp)
{
    setObjectName(QLatin1String(instanceName));
    qApp->installEventFilter(this);
}

void KeyboardRouter::setDesktop(Desktop desktop)
{
    m_desktop = std::move(desktop);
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
    const bool wasVisible = window->isVisible();
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (m_summons == Summons::unprompted) {
        if (wasVisible) {
            // Up already: where the user types in it, it keeps the keyboard; else it comes above
            // and asks to be seen, and takes no keyboard until clicked.
            window->raise();
            if (m_desktop.raiseDeliberately && !oursHasTheKeyboard())
                m_desktop.raiseDeliberately(window);
            askForAttention(window);
            return;
        }
        holdKeys(window);
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        if (place)
            place();
        window->raise();
        m_attentionOnceMapped.append(window);
        return;
    }
    releaseKeys(window);
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    window->show();
    if (place)
        place();
    window->raise();
    activate(window);
}

void KeyboardRouter::prepareModal(QWidget *window, Summons summons)
{
    if (summons == Summons::unprompted) {
        holdKeys(window);
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        m_attentionOnceMapped.append(window);
        return;
    }
    ++m_keyboardGiven;
    if (summons == Summons::statusItem) {
        // The user's click on the status item left the keyboard in the program they were in,
        // where it goes back as the question closes; the question takes it as it shows.
        m_keyboardOnceMapped.append(window);
        return;
    }
    // It answers the user's last act in a window of ours, and gives the keyboard back there.
    QWidget *askedFrom = m_lastActedIn && m_lastActedIn->isVisible() ? m_lastActedIn.data()
                                                                     : QApplication::activeWindow();
    if (!askedFrom || !askedFrom->isVisible() || askedFrom == window)
        return;
    CameFrom cameFrom;
    cameFrom.window = askedFrom;
    m_cameFrom.insert(window, cameFrom);
    // Kept until it hides; one that never shows (the application quitting first) leaves no
    // record behind for another window made where it was.
    connect(window, &QObject::destroyed, this, [this, window] { m_cameFrom.remove(window); });
    // Asked from a floating panel (its Try Again), the question is the panel's: the window
    // manager keeps it above the panel, and gives the panel the keyboard back as it closes,
    // where the user was. Any other question is not made a panel's, so that no window manager
    // hands the keyboard to the panel as it closes; the panel steps below it.
    if (WindowPlacement::floatingPanels(window).contains(askedFrom))
        WindowPlacement::raiseOverFloatingPanel(window);
}

bool KeyboardRouter::mayTakeKeyboard(const QWidget *window) const
{
    if (m_handingBack)
        return m_handingBack->window == window;
    return QApplication::activeWindow() == window;
}

void KeyboardRouter::askForAttention(QWidget *window)
{
    if (oursHasTheKeyboard() || !window->windowHandle())
        return;
    if (!m_desktop.askForAttention) {
        QApplication::alert(window);
        return;
    }
    takeFrom(m_asking, window);
    m_asking.append(window);
    m_desktop.askForAttention(window, true);
}

QList<QWidget *> KeyboardRouter::pendingWindows() const
{
    QList<QWidget *> pending;
    for (const QPointer<KeysWaitForAClick> &hold : m_holds) {
        if (!hold || !hold->isHolding())
            continue;
        auto *window = qobject_cast<QWidget *>(hold->parent());
        if (window && window->isVisible())
            pending.append(window);
    }
    return pending;
}

bool KeyboardRouter::bringPendingForward()
{
    const QList<QWidget *> pending = pendingWindows();
    if (pending.isEmpty())
        return false;
    QWidget *window = pending.constLast();
    // It goes back, once closed, where the user is as they ask for it.
    m_cameFrom.insert(window, whereTheKeyboardIs(window));
    releaseKeys(window);
    window->raise();
    activate(window);
    if (m_desktop.raiseDeliberately)
        m_desktop.raiseDeliberately(window);
    if (m_desktop.giveKeyboardDeliberately)
        m_desktop.giveKeyboardDeliberately(window);
    return true;
}

bool KeyboardRouter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose) {
        // Mapped: what a window asks of the window manager once it is managed.
        if (!watched->isWindowType() || !static_cast<QWindow *>(watched)->isExposed())
            return false;
        if (m_attentionOnceMapped.isEmpty() && m_keyboardOnceMapped.isEmpty())
            return false;
        QWidget *window = widgetOf(watched);
        if (!window)
            return false;
        if (takeFrom(m_attentionOnceMapped, window)) {
            if (m_desktop.raiseDeliberately)
                m_desktop.raiseDeliberately(window);
            askForAttention(window);
        }
        if (takeFrom(m_keyboardOnceMapped, window) && m_desktop.giveKeyboardDeliberately)
            m_desktop.giveKeyboardDeliberately(window);
        return false;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) {
        // The user's last act in a window of ours, which a question asked now answers.
        if (watched->isWidgetType()) {
            QWidget *window = static_cast<QWidget *>(watched)->window();
            if (isRouted(window))
                m_lastActedIn = window;
        }
        return false;
    }
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!isRouted(window))
        return false;
    // A window minimized and restored is the same window still up.
    if (type != QEvent::WindowActivate && event->spontaneous())
        return false;
    if (type == QEvent::WindowActivate) {
        // Qt names a window that takes no keyboard active as the window manager offers it the
        // focus, which it does not take: keys still go where the user types.
        if (isHoldingKeys(window))
            return false;
        m_lastWithKeyboard = window;
        stopAskingForAttention(window);
        return false;
    }
    if (type == QEvent::Show) {
        // A window shown again while up keeps where it came from.
        if (!m_cameFrom.contains(window))
            m_cameFrom.insert(window, whereTheKeyboardIs(window));
        return false;
    }
    const CameFrom cameFrom = m_cameFrom.take(window);
    takeFrom(m_attentionOnceMapped, window);
    takeFrom(m_keyboardOnceMapped, window);
    stopAskingForAttention(window);
    const auto *hold
            = window->findChild<KeysWaitForAClick *>(QString(), Qt::FindDirectChildrenOnly);
    if (hold && hold->isHolding())
        Q_EMIT pendingWindowsChanged();
    // Closed by the user, from the keyboard or a click in it, it had the keyboard; Qt lets it go
    // as it hides, before this hears of it, and the X server hands it to no window of another
    // program. One closed while the user is in another program leaves the keyboard there.
    QWidget *active = QApplication::activeWindow();
    const bool hadKeyboard = active == window
            || (active == nullptr && m_lastWithKeyboard == window
                && !(m_desktop.foreignWindowWithKeyboard
                     && m_desktop.foreignWindowWithKeyboard() != 0));
    if (!hadKeyboard)
        return false;
    m_handingBack = cameFrom;
    // Once the hiding is done: the application's modal windows then lack it.
    QTimer::singleShot(
            0,
            this,
            [this, closed = QPointer<QWidget>(window), cameFrom, generation = m_keyboardGiven] {
                giveKeyboardBack(closed, cameFrom, generation);
            });
    return false;
}

bool KeyboardRouter::isHoldingKeys(const QWidget *window)
{
    const QList<KeysWaitForAClick *> holds
            = window->findChildren<KeysWaitForAClick *>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(holds.cbegin(), holds.cend(), [](const KeysWaitForAClick *hold) {
        return hold->isHolding();
    });
}

bool KeyboardRouter::oursHasTheKeyboard() const
{
    const QWidget *active = QApplication::activeWindow();
    if (!active || isHoldingKeys(active))
        return false;
    // The desktop knows better than Qt, which may still name a window of ours active that the
    // user has left.
    return !m_desktop.foreignWindowWithKeyboard || m_desktop.foreignWindowWithKeyboard() == 0;
}

KeyboardRouter::CameFrom KeyboardRouter::whereTheKeyboardIs(const QWidget *coming) const
{
    // A window that closed is giving the keyboard back: that is where the user was.
    if (m_handingBack)
        return *m_handingBack;
    QWidget *active = QApplication::activeWindow();
    CameFrom cameFrom;
    if (active && active != coming && active->isVisible() && !isHoldingKeys(active)) {
        cameFrom.window = active;
        return cameFrom;
    }
    // Qt may name a window that holds keys active while the keyboard stays in the one of ours
    // the user types in.
    const bool namedActiveWithoutIt = active && (active == coming || isHoldingKeys(active));
    if (namedActiveWithoutIt && m_lastWithKeyboard && m_lastWithKeyboard != coming
        && m_lastWithKeyboard->isVisible()
        && (!m_desktop.foreignWindowWithKeyboard || m_desktop.foreignWindowWithKeyboard() == 0)) {
        cameFrom.window = m_lastWithKeyboard;
        return cameFrom;
    }
    cameFrom.elsewhere = true;
    if (m_desktop.foreignWindowWithKeyboard)
        cameFrom.foreignWindow = m_desktop.foreignWindowWithKeyboard();
    return cameFrom;
}

void KeyboardRouter::holdKeys(QWidget *window)
{
    const QList<KeysWaitForAClick *> holds
            = window->findChildren<KeysWaitForAClick *>(QString(), Qt::FindDirectChildrenOnly);
    for (KeysWaitForAClick *hold : holds) {
        if (hold->isHolding())
            return;
        delete hold;
    }
    auto *hold = new KeysWaitForAClick(window);
    connect(hold, &KeysWaitForAClick::released, this, [this, window = QPointer<QWidget>(window)] {
        // Named active while it held keys, it has the keyboard from now on without a new
        // activation to tell.
        if (window && QApplication::activeWindow() == window)
            m_lastWithKeyboard = window;
        Q_EMIT pendingWindowsChanged();
    });
    m_holds.removeIf([](const QPointer<KeysWaitForAClick> &each) { return !each; });
    m_holds.append(hold);
    Q_EMIT pendingWindowsChanged();
}

void KeyboardRouter::releaseKeys(QWidget *window)
{
    const QList<KeysWaitForAClick *> holds
            = window->findChildren<KeysWaitForAClick *>(QString(), Qt::FindDirectChildrenOnly);
    for (KeysWaitForAClick *hold : holds)
        hold->release();
}

void KeyboardRouter::activate(QWidget *window)
{
    ++m_keyboardGiven;
    window->activateWindow();
    if (m_summons == Summons::statusItem)
        m_keyboardOnceMapped.append(window);
}

void KeyboardRouter::giveKeyboardBack(QPointer<QWidget> closed,
                                      CameFrom cameFrom,
                                      quint64 generation)
{
    m_handingBack.reset();
    if (closed && closed->isVisible())
        return;
    // A window of ours was given the keyboard since (the next question, a window shown): it
    // keeps it.
    if (generation != m_keyboardGiven)
        return;
    QWidget *below = QApplication::activeModalWidget();
    if (below == closed || (below && !below->isVisible()))
        below = nullptr;
    if (!below && cameFrom.window && cameFrom.window->isVisible())
        below = cameFrom.window;
    if (below) {
        // Asked even when Qt already names it active: the window manager may have left its
        // focus on the closed window, or given it to another of ours.
        below->activateWindow();
        return;
    }
    // The user was in another program: the keyboard goes back to its window, and to none of
    // ours, whatever the window manager chose as the window closed.
    if (cameFrom.elsewhere && cameFrom.foreignWindow && m_desktop.giveKeyboardToForeignWindow)
        m_desktop.giveKeyboardToForeignWindow(cameFrom.foreignWindow);
}

void KeyboardRouter::stopAskingForAttention(QWidget *window)
{
    if (takeFrom(m_asking, window) && m_desktop.askForAttention)
        m_desktop.askForAttention(window, false);
}
