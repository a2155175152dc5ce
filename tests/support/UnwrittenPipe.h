#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A named pipe that nobody writes to: opening it for reading blocks until a writer comes. A test
// that must never open it keeps a rescue: should the test still be running when the limit
// passes, a writer opens and closes the pipe once, so a blocked open and read end, and rescued()
// tells the test that it had hung instead of leaving it to the test's time limit.
class UnwrittenPipe
{
public:
    explicit UnwrittenPipe(QString path, std::chrono::seconds limit = std::chrono::seconds(20));
    ~UnwrittenPipe();

    UnwrittenPipe(const UnwrittenPipe &) = delete;
    UnwrittenPipe &operator=(const UnwrittenPipe &) = delete;

    bool isValid() const { return m_isValid; }
    QString path() const { return m_path; }
    bool rescued() const;

private:
    void watch(std::chrono::seconds limit);

    QString m_path;
    bool m_isValid = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_isReleased = false;
    bool m_rescued = false;
    std::thread m_watcher;
};
