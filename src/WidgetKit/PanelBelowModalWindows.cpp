#include "PanelBelowModalWindows.h"

#include "WidgetKit/KeyboardRouter.h"
#include "WidgetKit/PanelsBelowWhileShown.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

PanelBelowModalWindows::PanelBelowModalWindows(QWidget *panel)
    : QObject(panel)
    , m_panel(panel)
{
    panel->installEventFilter(this);
}

PanelBelowModalWindows::~PanelBelowModalWindows()
{
    watchApplication(false);
}

bool PanelBelowModalWindows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel) {
        if (event->type() == QEvent::Show) {
            watchApplication(true);
            m_modalsOver.clear();
            for (QWidget *modal : modalWindowsUp())
                m_modalsOver.append(modal);
            if (!m_modalsOver.isEmpty() && m_panel->windowHandle())
                m_panel->windowHandle()->installEventFilter(this);
        } else if (event->type() == QEvent::Hide) {
            watchApplication(false);
            m_modalsOver.clear();
        }
        return false;
    }
    if (watched == m_panel->windowHandle()) {
        if (event->type() == QEvent::Expose && m_panel->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            const QList<QPointer<QWidget>> modals = std::exchange(m_modalsOver, {});
            if (m_panel->isVisible()) {
                for (const QPointer<QWidget> &modal : modals) {
                    if (modal && modal->isVisible())
                        stepBelow(modal);
                }
                // Raised outermost first, each inner one ends above the window it belongs to.
                // One the user is not in is restacked instead: some window managers (xfwm4) turn
                // a raise into focus, and the keys typed in another program would go to it.
                for (const QPointer<QWidget> &modal : modals) {
                    if (!modal || !modal->isVisible())
                        continue;
                    if (KeyboardRouter::instance()->keysAct(modal))
                        modal->raise();
                    else
                        KeyboardRouter::instance()->restack(modal);
                }
            }
        }
        return false;
    }
    // A window's show event comes before the window system shows it: the panel has stepped
    // below by the time the window manager places the modal window.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        if (window != m_panel && window->isWindow() && window->isModal() && !isPanelsOwn(window))
            stepBelow(window);
    }
    return false;
}

void PanelBelowModalWindows::watchApplication(bool watch)
{
    if (watch == m_watchesApplication || !qApp)
        return;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    m_watchesApplication = watch;
}

bool PanelBelowModalWindows::isPanelsOwn(const QWidget *window) const
{
    if (window->parentWidget() && window->parentWidget()->window() == m_panel)
        return true;
    const QWindow *panel = m_panel->windowHandle();
    for (const QWindow *parent
         = window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
         parent;
         parent = parent->transientParent()) {
        if (parent == panel)
            return true;
    }
    return false;
}

QList<QWidget *> PanelBelowModalWindows::modalWindowsUp() const
{
    QList<QWidget *> modals;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != m_panel && window->isVisible() && window->isModal() && !isPanelsOwn(window))
            modals.append(window);
    }
    // A modal window opened from another (an open panel's warning) lies further from the top
    // of its chain of parents.
    const auto depth = [](const QWidget *window) {
        int count = 0;
        for (const QWidget *parent = window->parentWidget(); parent;
             parent = parent->parentWidget())
            ++count;
        for (const QWindow *parent
             = window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
             parent;
             parent = parent->transientParent())
            ++count;
        return count;
    };
    std::stable_sort(modals.begin(), modals.end(), [&](const QWidget *a, const QWidget *b) {
        return depth(a) < depth(b);
    });
    return modals;
}

void PanelBelowModalWindows::stepBelow(QWidget *modal)
{
    new PanelsBelowWhileShown(modal, {m_panel});
}
