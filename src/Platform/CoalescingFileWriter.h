#pragma once

#include "Platform/SerialWorkQueue.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// Keeps one file up to date from a thread of its own: each write replaces the whole file
// atomically (user-only, see PrivateFiles), so a crash leaves the previous content or the new
// one, never a mix. Writes asked for while one is in flight collapse into one: only the latest
// content is written next. The content is made on the writer's thread, so the caller hands
// over what it has (cheap to copy) and the work of putting the bytes together is not its own.
// Failures are not reported; the next write tries again.
class CoalescingFileWriter
{
public:
    using Content = std::function<QByteArray()>;

    explicit CoalescingFileWriter(QString path);
    // Writes what was asked for last before it ends.
    ~CoalescingFileWriter() = default;
    CoalescingFileWriter(const CoalescingFileWriter &) = delete;
    CoalescingFileWriter &operator=(const CoalescingFileWriter &) = delete;

    QString path() const { return m_path; }
    void write(Content content);
    // Forgets a write that has not started; one in flight still ends.
    void discard();
    // Blocks until every write asked for has ended.
    void waitUntilIdle() { m_queue.waitUntilIdle(); }

private:
    struct Next
    {
        std::mutex mutex;
        Content content;
    };

    QString m_path;
    std::shared_ptr<Next> m_next = std::make_shared<Next>();
    // Last: destroyed first, running what is queued while the rest lives.
    SerialWorkQueue m_queue;
};
