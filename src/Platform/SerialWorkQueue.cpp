/*
 * Runs posted jobs on one lazily started thread under a single mutex. The worker drains the deque
 * and signals when it is idle, and the destructor waits for that drain.
 */
#include "SerialWorkQueue.h"

SerialWorkQueue::~SerialWorkQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so the worker cannot miss it between its predicate check and its
        // wait.
        m_stopping = true;
    }
    m_jobsArrived.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialWorkQueue::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_jobsArrived.notify_one();
}

void SerialWorkQueue::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_becameIdle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void SerialWorkQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_jobsArrived.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) {
            // Stopping, and everything posted has run.
            return;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Marked busy before the lock is released, so waitUntilIdle does not return while this job
        // runs with an already empty queue.
        m_busy = true;
        lock.unlock();
        job();
        // Whatever the job held (a large buffer, say) goes now, not with the next job.
        job = nullptr;
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_becameIdle.notify_all();
    }
}
