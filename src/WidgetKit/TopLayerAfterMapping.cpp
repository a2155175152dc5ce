#include "TopLayerAfterMapping.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

TopLayerAfterMapping::TopLayerAfterMapping(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

bool TopLayerAfterMapping::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *handle = m_window->windowHandle();
    if (watched == m_window) {
        // The window's handle is made as it is first shown, and kept after.
        if (event->type() == QEvent::Show && handle) {
            m_awaitsMapping = true;
            handle->removeEventFilter(this);
            handle->installEventFilter(this);
        }
        return false;
    }
    if (watched == handle && m_awaitsMapping && event->type() == QEvent::Expose
        && handle->isExposed()) {
        m_awaitsMapping = false;
        // Asked for again, the window manager handles the request as one for a window it
        // manages. Held below a modal window, the panel's layer is that window's to give back.
        if (m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)
            && handle->flags().testFlag(Qt::WindowStaysOnTopHint)) {
            handle->setFlag(Qt::WindowStaysOnTopHint, false);
            handle->setFlag(Qt::WindowStaysOnTopHint, true);
        }
    }
    return false;
}
