/*
 * Makes a named pipe and a watcher thread that waits up to the limit for the destructor's release.
 * Unreleased, it opens the pipe for writing without blocking, then closes it. This ends a reader's
 * blocked open and records the rescue.
 */
#include "UnwrittenPipe.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

UnwrittenPipe::UnwrittenPipe(QString path, std::chrono::seconds limit)
    : m_path(std::move(path))
{
    // When mkfifo fails, for example because the path exists, no watcher is started.
    m_isValid = ::mkfifo(QFile::encodeName(m_path).constData(), 0644) == 0;
    if (m_isValid)
        m_watcher = std::thread([this, limit] { watch(limit); });
}

UnwrittenPipe::~UnwrittenPipe()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex, so the watcher's predicate sees it whether it is already waiting or
        // not.
        m_isReleased = true;
    }
    m_released.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
}

bool UnwrittenPipe::rescued() const
{
    const std::lock_guard lock(m_mutex);
    return m_rescued;
}

void UnwrittenPipe::watch(std::chrono::seconds limit)
{
    std::unique_lock lock(m_mutex);
    // True when released before the limit.
    if (m_released.wait_for(lock, limit, [this] { return m_isReleased; }))
        return;
    // Without a reader this open fails at once: then nobody was blocked on the pipe.
    const int writer
            = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0)
        return;
    m_rescued = true;
    ::close(writer);
}
