#pragma once

#include "Platform/PrivateFiles.h"
#include "Platform/SerialWorkQueue.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>

// Keeps one file up to date from a thread of its own: each write replaces the whole file
// atomically (user-only, see PrivateFiles), so a crash leaves the previous content or the new
// one, never a mix. Writes asked for while one is in flight collapse into one: only the latest
// content is written next. The content is made on the writer's thread, so the caller hands
// over what it has (cheap to copy) and the work of putting the bytes together is not its own.
class CoalescingFileWriter
{
public:
    using Content = std::function<QByteArray()>;
    using Result = std::expected<void, PrivateFiles::WriteError>;
    // Each write asked for has a number, counting from 1; a write that ends carries the number
    // of the latest request whose content it wrote (and so every earlier one's).
    struct Ended
    {
        quint64 request = 0;
        Result result;
    };
    // Told on the writer's thread as each write ends.
    using Written = std::function<void(const Ended &ended)>;
    // Puts the content in the file, on the writer's thread; the default is PrivateFiles::writeFile.
    using FileWrite = std::function<Result(const QString &path, const QByteArray &data)>;

    explicit CoalescingFileWriter(QString path, Written written = {}, FileWrite fileWrite = {});
    // Writes what was asked for last before it ends.
    ~CoalescingFileWriter() = default;
    CoalescingFileWriter(const CoalescingFileWriter &) = delete;
    CoalescingFileWriter &operator=(const CoalescingFileWriter &) = delete;

    QString path() const { return m_path; }
    // Returns the request's number.
    quint64 write(Content content);
    // Forgets a write that has not started; one in flight still ends.
    void discard();
    // Blocks until every write asked for has ended.
    void waitUntilIdle() { m_queue.waitUntilIdle(); }
    // The last write that ended; request 0 before any.
    Ended lastEnded() const;

private:
    struct State
    {
        mutable std::mutex mutex;
        Content next;
        quint64 nextRequest = 0;
        quint64 requests = 0;
        Ended lastEnded;
    };

    QString m_path;
    Written m_written;
    FileWrite m_fileWrite;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    // Last: destroyed first, running what is queued while the rest lives.
    SerialWorkQueue m_queue;
};
