#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <coroutine>

// The key-ups of one shortcut as an asynchronous sequence: the listener pushes, one consumer
// takes them in order. Nothing is lost while the consumer is busy: key-ups wait here until taken.
class KeyUpEventSequence : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Listener side.
    void push();
    void finish();

    // Consumer side: true for the next key-up, false once the sequence has ended. One consumer
    // at a time; keep the sequence alive while a call is pending.
    QCoro::Task<bool> next();
    // The consumer stops listening: what waits is dropped and a pending next() ends.
    void cancel();

    int bufferedCount() const { return m_buffered; }
    bool hasEnded() const { return m_ended; }

private:
    struct Arrival;
    // The waiting consumer goes on from the event loop, never inside push(): a listener's event
    // handler must not run the application's actions.
    void wakeConsumer();
    void resumeConsumer();

    int m_buffered = 0;
    bool m_ended = false;
    std::coroutine_handle<> m_consumer;
};
