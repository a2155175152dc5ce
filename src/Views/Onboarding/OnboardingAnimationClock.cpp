/*
 * Repaints a widget on a QTimer only while the widget can be seen, and keeps an elapsed-time count
 * for its animation. It filters events on the widget for show and hide, on its top-level window
 * for minimising, and on that window's native handle for exposure. Each of these leads to
 * updateTicking, which starts or stops the timer.
 */
#include "OnboardingAnimationClock.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

OnboardingAnimationClock::OnboardingAnimationClock(QWidget *widget,
                                                   int framesPerSecond,
                                                   Start start,
                                                   bool reduceMotion)
    : QObject(widget)
    , m_widget(widget)
    , m_start(start)
    , m_reduceMotion(reduceMotion)
    , m_keepsTimeOnly(framesPerSecond <= keepsTimeOnly)
{
    // The interval is in whole milliseconds: 60 frames per second gives 16 ms. A time-only clock
    // of 0 still gets a valid 1000 ms interval, but its timer is never started.
    m_timer.setInterval(1000 / std::max(framesPerSecond, 1));
    // A frame a few milliseconds late shows nothing; a coarse timer lets the system group wake-ups.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_repaintsWidget)
            m_widget->update();
        Q_EMIT ticked();
    });
    if (m_start == Start::atCreation)
        m_began.start();
    m_widget->installEventFilter(this);
}

double OnboardingAnimationClock::elapsedSeconds() const
{
    if (!m_began.isValid())
        return 0;
    return std::max<qint64>(m_began.nsecsElapsed(), 0) / 1e9;
}

bool OnboardingAnimationClock::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        if (event->type() == QEvent::Show) {
            // A clock that started at creation, or on an earlier show, keeps its count; only
            // atEveryShow restarts it.
            if (m_start == Start::atEveryShow || !m_began.isValid())
                m_began.start();
            // The window is looked up again on every show, since the widget may have been placed
            // in another window after it was built.
            watchWindow();
            updateTicking();
        } else if (event->type() == QEvent::Hide) {
            m_timer.stop();
        }
    }
    if ((watched == m_widget || watched == m_window) && event->type() == QEvent::WindowStateChange)
        updateTicking();
    if (watched == m_windowHandle && event->type() == QEvent::Expose) {
        // Told before the window handles the event, so the handle already knows.
        m_exposed = m_windowHandle->isExposed();
        updateTicking();
    }
    return QObject::eventFilter(watched, event);
}

void OnboardingAnimationClock::watchWindow()
{
    QWidget *window = m_widget->window();
    if (window != m_window) {
        // When the widget is its own window it already carries this filter, so it is neither
        // filtered twice nor stripped of the filter.
        if (m_window && m_window != m_widget)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window != m_widget)
            window->installEventFilter(this);
    }
    QWindow *handle = window->windowHandle();
    if (handle != m_windowHandle) {
        if (m_windowHandle)
            m_windowHandle->removeEventFilter(this);
        m_windowHandle = handle;
        m_exposed = true;
        if (handle)
            handle->installEventFilter(this);
    }
}

bool OnboardingAnimationClock::isSeen() const
{
    if (!m_widget->isVisible() || !m_exposed)
        return false;
    return !m_window || !m_window->isMinimized();
}

void OnboardingAnimationClock::updateTicking()
{
    if (m_reduceMotion || m_keepsTimeOnly || !isSeen()) {
        m_timer.stop();
        return;
    }
    // The timer is started only when idle, because starting an active QTimer would restart its
    // interval and delay the next frame.
    if (!m_timer.isActive())
        m_timer.start();
}
