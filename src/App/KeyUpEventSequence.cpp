#include "KeyUpEventSequence.h"

#include <QMetaObject>

#include <utility>

// Suspends the consumer until something arrives or the sequence ends.
struct KeyUpEventSequence::Arrival
{
    KeyUpEventSequence *sequence;

    bool await_ready() const noexcept { return sequence->m_buffered > 0 || sequence->m_ended; }
    void await_suspend(std::coroutine_handle<> consumer) noexcept
    {
        sequence->m_consumer = consumer;
    }
    void await_resume() const noexcept { }
};

void KeyUpEventSequence::push()
{
    if (m_ended)
        return;
    ++m_buffered;
    wakeConsumer();
}

void KeyUpEventSequence::finish()
{
    if (m_ended)
        return;
    m_ended = true;
    wakeConsumer();
}

void KeyUpEventSequence::cancel()
{
    m_buffered = 0;
    finish();
}

QCoro::Task<bool> KeyUpEventSequence::next()
{
    while (m_buffered == 0 && !m_ended)
        co_await Arrival{this};
    if (m_buffered == 0)
        co_return false;
    --m_buffered;
    co_return true;
}

void KeyUpEventSequence::wakeConsumer()
{
    if (!m_consumer)
        return;
    // Posted to this object, so it is dropped if the sequence goes first; several posts for one
    // wait resume it once.
    QMetaObject::invokeMethod(this, &KeyUpEventSequence::resumeConsumer, Qt::QueuedConnection);
}

void KeyUpEventSequence::resumeConsumer()
{
    if (const std::coroutine_handle<> consumer = std::exchange(m_consumer, {}))
        consumer.resume();
}
