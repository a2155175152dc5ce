#include "CoalescingFileWriter.h"

#include "Platform/PrivateFiles.h"

CoalescingFileWriter::CoalescingFileWriter(QString path)
    : m_path(std::move(path))
{ }

void CoalescingFileWriter::write(Content content)
{
    bool wasWaiting = false;
    {
        const std::lock_guard lock(m_next->mutex);
        wasWaiting = bool(m_next->content);
        m_next->content = std::move(content);
    }
    // A write that has not started yet takes the new content instead.
    if (wasWaiting)
        return;
    m_queue.post([next = m_next, path = m_path] {
        Content content;
        {
            const std::lock_guard lock(next->mutex);
            content = std::exchange(next->content, nullptr);
        }
        if (content)
            (void)PrivateFiles::writeFile(path, content());
    });
}

void CoalescingFileWriter::discard()
{
    const std::lock_guard lock(m_next->mutex);
    m_next->content = nullptr;
}
