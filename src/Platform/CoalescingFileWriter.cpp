/*
 * Each write() stores its content as the pending one under the shared state's lock, and posts a
 * task to the serial queue only when nothing was pending. That task takes whatever is pending when
 * it runs, so requests made in between collapse into it. The task captures the state and callbacks
 * by value, so it keeps its own share of the state.
 */
#include "CoalescingFileWriter.h"

// Without a FileWrite of its own, the writer uses PrivateFiles::writeFile.
CoalescingFileWriter::CoalescingFileWriter(QString path, Written written, FileWrite fileWrite)
    : m_path(std::move(path))
    , m_written(std::move(written))
    , m_fileWrite(fileWrite ? std::move(fileWrite)
                            : FileWrite([](const QString &path, const QByteArray &data) {
                                  return PrivateFiles::writeFile(path, data);
                              }))
{ }

quint64 CoalescingFileWriter::write(Content content)
{
    bool wasWaiting = false;
    quint64 request = 0;
    {
        const std::lock_guard lock(m_state->mutex);
        // Pending content means a posted task has not taken it yet. Example: requests 1 and 2 come
        // before the task runs; 2 only replaces the content, and the task writes 2's content and
        // reports request 2.
        wasWaiting = bool(m_state->next);
        m_state->next = std::move(content);
        request = ++m_state->requests;
        m_state->nextRequest = request;
    }
    // A write that has not started yet takes the new content instead.
    if (wasWaiting)
        return request;
    m_queue.post([state = m_state, path = m_path, written = m_written, fileWrite = m_fileWrite] {
        Content content;
        quint64 request = 0;
        {
            const std::lock_guard lock(state->mutex);
            // Taking the content empties `next`, so a write() after this posts a new task.
            content = std::exchange(state->next, nullptr);
            request = state->nextRequest;
        }
        // Empty after discard(), and for a task whose content an earlier task already took.
        if (!content)
            return;
        // Runs outside the lock, so write() does not wait for the file.
        Ended ended{request, fileWrite(path, content())};
        {
            const std::lock_guard lock(state->mutex);
            state->lastEnded = ended;
        }
        if (written)
            written(ended);
    });
    return request;
}

void CoalescingFileWriter::discard()
{
    const std::lock_guard lock(m_state->mutex);
    m_state->next = nullptr;
}

CoalescingFileWriter::Ended CoalescingFileWriter::lastEnded() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->lastEnded;
}
