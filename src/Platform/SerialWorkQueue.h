#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread that runs jobs one after another in the order they were posted: the
// serial background queue that keeps file writes off the main thread and in order. Jobs must
// not throw. The destructor runs what was posted before it, then ends the thread, so nothing
// posted is lost on a normal exit.
class SerialWorkQueue
{
public:
    SerialWorkQueue() = default;
    ~SerialWorkQueue();
    SerialWorkQueue(const SerialWorkQueue &) = delete;
    SerialWorkQueue &operator=(const SerialWorkQueue &) = delete;

    void post(std::function<void()> job);
    // Blocks until every job posted before the call has run. For the rare callers that must see
    // the files as the queue leaves them (clearing, shutting down) and for tests.
    void waitUntilIdle();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_jobsArrived;
    std::condition_variable m_becameIdle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    // Started with the first job: a store that never writes costs no thread.
    std::thread m_thread;
};
