#pragma once

#include "Platform/CoalescingFileWriter.h"
#include "Platform/OwnFiles.h"
#include "Platform/PrivateFiles.h"
#include "Services/ConfigurationFileEncoder.h"
#include "Services/ConfigurationStoreSnapshot.h"
#include "Services/UnreadableFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// "configurations.json" on disk, for the configuration store: reading it once at start, keeping
// a file it cannot use aside before anything is written over it, and writing snapshots off the
// main thread while keeping count of which writes have ended and how. It holds no state of its
// own beyond the file's: the store decides what is written and when it is published.
//
// Writes asked for while one is in flight make one write of the latest snapshot; the outcome of
// each is taken in on the main thread. hasPendingPersistence() and lastWriteError() answer at once
// from the writes that have ended, so that asking them never holds the loop; whoever must know
// that a change is on disk awaits written().
class ConfigurationFile : public QObject
{
    Q_OBJECT

public:
    using Snapshot = ConfigurationStoreSnapshot;
    using WriteError = PrivateFiles::WriteError;
    // Writes the encoded file; the default replaces it atomically with user-only permissions.
    using DataWriter = std::function<std::expected<void, WriteError>(const QByteArray &data,
                                                                     const QString &path)>;
    using Clock = std::function<QDateTime()>;

    // Touches nothing until read() or a write.
    ConfigurationFile(QString path, DataWriter dataWriter, Clock clock, QObject *parent = nullptr);
    // Writes what was asked for and waits for it; those awaiting written() are told.
    ~ConfigurationFile() override;

    QString path() const { return m_path; }

    // What the file held, read and decoded. Touches nothing but the file, so it runs on any
    // thread: at thousands of configurations the decode outlasts many frames.
    struct Content
    {
        // The stored state; none when the file is missing or cannot be used.
        std::optional<Snapshot> snapshot;
        // Why the file could not be read at all; none when it was read, decoded or not.
        std::optional<OwnFiles::ReadError::Kind> readFailure;
        // The version of a file written by a newer Quillstem, which this one leaves undecoded.
        std::optional<int> newerVersion;
    };
    [[nodiscard]] static Content decode(const QString &path);

    // The snapshot as stored; none when there is no file or it cannot be used (not ours, written
    // by a newer version, undecodable). A file that cannot be used is remembered, and kept aside
    // before the first write over it (at once when it is not a regular file at all).
    std::optional<Snapshot> read() { return takeIn(decode(m_path)); }
    // The same for a file decoded elsewhere, on the main thread.
    std::optional<Snapshot> takeIn(Content content);

    // Hands the snapshot to the writer; the outcome comes in later on the main thread. While an
    // unreadable file cannot be kept aside, nothing is written and the failure is the outcome.
    void requestWrite(const Snapshot &snapshot);
    // Writes the snapshot and waits for it; answers how that write ended.
    [[nodiscard]] std::expected<void, WriteError> writeAndWait(const Snapshot &snapshot);
    // Waits for what was asked before, then writes the snapshot and waits for it. Only when it
    // was written is `written` called, before its outcome is taken in; a failure leaves the
    // outcome of the earlier writes as it was.
    [[nodiscard]] std::expected<void, WriteError> writeBeforePublishing(
            const Snapshot &snapshot, const std::function<void()> &written);

    // True while the state is not on disk because the last write that ended failed (or could not
    // be made). A write still in flight changes it only once it ends, with
    // persistenceStateChanged.
    bool hasPendingPersistence() const { return m_hasPendingPersistence; }
    // The error of that failed write; none while nothing is pending.
    std::optional<WriteError> lastWriteError() const { return m_lastWriteError; }
    // Ends, on the main thread and without holding it, once every write asked for so far has
    // ended, with its failure if it failed.
    QFuture<std::optional<WriteError>> written();
    // Blocks until every write asked for so far has ended.
    void waitForWrites();
    // Where an unreadable file found by read() was kept before it was first written over.
    QString unreadableFileKeptPath() const { return m_unreadableFile.keptPath(); }

Q_SIGNALS:
    // hasPendingPersistence or lastWriteError changed.
    void persistenceStateChanged();

private:
    using Ended = CoalescingFileWriter::Ended;

    // Returns the request's number.
    quint64 handToWriter(const Snapshot &snapshot);
    // Takes in how a write ended; on the main thread.
    void writeEnded(const Ended &ended);
    // Records the outcome of the writes ended so far and tells those awaiting them.
    void settle(const std::optional<WriteError> &error);
    void setPersistenceState(std::optional<WriteError> error);

    QString m_path;
    Clock m_clock;
    bool m_hasPendingPersistence = false;
    std::optional<WriteError> m_lastWriteError;
    UnreadableFile m_unreadableFile;
    // Why the latest snapshot was not handed to the writer at all (its unreadable file could not
    // be kept aside); none once one was.
    std::optional<WriteError> m_heldBack;
    // Used on the writer's thread only, one write at a time.
    std::shared_ptr<ConfigurationFileEncoder> m_encoder
            = std::make_shared<ConfigurationFileEncoder>();
    quint64 m_requestedWrite = 0;
    quint64 m_endedWrite = 0;
    // Those awaiting written(), with the request that must end first.
    std::vector<std::pair<quint64, QPromise<std::optional<WriteError>>>> m_waiting;
    // Last: destroyed first, it writes what is still queued while the rest lives.
    CoalescingFileWriter m_writer;
};
