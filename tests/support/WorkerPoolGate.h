#pragma once

#include <QSemaphore>
#include <QThreadPool>

// Holds the worker threads our background jobs run on (Qt's global pool) until it is opened:
// a job queued meanwhile waits behind it, so a test can act in the moment before that job ran.
// Closing the gate first lets whatever already runs there end.
class WorkerPoolGate
{
public:
    WorkerPoolGate()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->waitForDone();
        pool->setMaxThreadCount(1);
        pool->start([this] { m_gate.acquire(); });
    }
    ~WorkerPoolGate()
    {
        open();
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->waitForDone();
        pool->setMaxThreadCount(m_threads);
    }
    WorkerPoolGate(const WorkerPoolGate &) = delete;
    WorkerPoolGate &operator=(const WorkerPoolGate &) = delete;

    void open()
    {
        if (m_isOpen)
            return;
        m_isOpen = true;
        m_gate.release();
    }

private:
    const int m_threads = QThreadPool::globalInstance()->maxThreadCount();
    QSemaphore m_gate;
    bool m_isOpen = false;
};
