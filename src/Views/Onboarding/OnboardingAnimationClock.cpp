#include "OnboardingAnimationClock.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

OnboardingAnimationClock::OnboardingAnimationClock(QWidget *widget,
                                                   int framesPerSecond,
                                                   Start start,
                                                   bool reduceMotion)
    : QObject(widget)
    , m_widget(widget)
    , m_start(start)
    , m_reduceMotion(reduceMotion)
{
    m_timer.setInterval(1000 / std::max(framesPerSecond, 1));
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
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
            if (m_start == Start::atEveryShow || !m_began.isValid())
                m_began.start();
            if (!m_reduceMotion)
                m_timer.start();
        } else if (event->type() == QEvent::Hide) {
            m_timer.stop();
        }
    }
    return QObject::eventFilter(watched, event);
}
