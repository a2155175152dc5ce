/*
 * Calls a tick callback every 500 ms through an event filter on the view. On Hide it stops the
 * timer; on Show it ticks once at once, then restarts.
 */
#include "RunProgressTimeline.h"

#include <QEvent>
#include <QWidget>

RunProgressTimeline::RunProgressTimeline(QWidget *view, std::function<void()> tick)
    : QObject(view)
    , m_view(view)
    , m_tick(std::move(tick))
{
    m_timer.setInterval(periodMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_tick(); });
    view->installEventFilter(this);
    // A view already on screen gets no Show event, so the timer starts here.
    if (view->isVisible())
        m_timer.start();
}

bool RunProgressTimeline::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Show) {
            // The first drawing after a pause shows the time as it is now.
            m_tick();
            m_timer.start();
        } else if (event->type() == QEvent::Hide) {
            m_timer.stop();
        }
    }
    return QObject::eventFilter(watched, event);
}
