#include "PanelBelowModalWindows.h"

#include "WidgetKit/PanelsBelowWhileShown.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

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
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != m_panel && !isPanelsOwn(modal) && m_panel->windowHandle()) {
                m_modalUnder = modal;
                m_panel->windowHandle()->installEventFilter(this);
            }
        } else if (event->type() == QEvent::Hide) {
            watchApplication(false);
            m_modalUnder = nullptr;
        }
        return false;
    }
    if (watched == m_panel->windowHandle()) {
        if (event->type() == QEvent::Expose && m_panel->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            if (m_modalUnder && m_modalUnder->isVisible() && m_panel->isVisible()) {
                stepBelow(m_modalUnder);
                m_modalUnder->raise();
            }
            m_modalUnder = nullptr;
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

void PanelBelowModalWindows::stepBelow(QWidget *modal)
{
    new PanelsBelowWhileShown(modal, {m_panel});
}
