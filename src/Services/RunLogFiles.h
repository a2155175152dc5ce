#pragma once

#include "Platform/OwnFiles.h"
#include "Platform/PrivateFiles.h"
#include "Platform/SerialWorkQueue.h"

#include <QByteArray>
#include <QFileInfo>
#include <QFuture>
#include <QString>
#include <QStringView>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The run log's files, written on a queue of their own so that the main thread never waits for
// a disk. The open operation's log is appended to as its text grows, so a crash loses at most
// what was still queued; finishing a log only completes that file and copies it to
// "last-run.log". Every job runs in the order it was asked for, reads included, so a read sees
// every write asked for before it. Failures are not reported: a file that could not be written
// is written whole from the text when the log is finished.
class RunLogFiles
{
public:
    RunLogFiles();
    ~RunLogFiles();
    RunLogFiles(const RunLogFiles &) = delete;
    RunLogFiles &operator=(const RunLogFiles &) = delete;

    // Appended text goes to this file from now on; it starts empty, user-only.
    void openOperationLog(const QString &path);
    // Appended text goes nowhere until the next open.
    void closeOperationLog();
    bool hasOpenOperationLog() const { return m_isOpen; }
    void append(QStringView text);

    // Makes "last-run.log", and the operation's log when there is one, hold `text`, before it
    // returns. The operation's log already holds what was appended: once the queue has written
    // the rest, "last-run.log" becomes a second name of that file, so no large file is written
    // here. A file that could not follow the text is written whole from it instead. Each file is
    // written whatever became of the other; the operation's log's error is answered first, so an
    // error about "last-run.log" means the operation's own log was written.
    [[nodiscard]] std::expected<void, PrivateFiles::WriteError> finish(
            const QString &lastRunPath,
            const std::optional<QString> &operationLogPath,
            const QString &text);
    // Keeps the newest `kept` entries of the folder by modification date.
    void prune(const QString &folder, int kept);
    // The file's bytes, empty when it cannot be read.
    QFuture<QByteArray> read(const QString &path);
    // The same file opened instead of read; none when it cannot be read.
    QFuture<std::optional<OwnFiles::OpenFile>> open(const QString &path);
    QFuture<bool> exists(const QString &path);
    // Whether the file can be read as a log: opened on the terms read() reads it on, then closed.
    QFuture<std::expected<void, OwnFiles::ReadError>> check(const QString &path);

    // Blocks until every job asked for has run.
    void waitUntilIdle() { m_queue.waitUntilIdle(); }

    // Removes a file, or a folder with its content; a link, not what it points to.
    static bool removeEntry(const QFileInfo &entry);

private:
    // What the main thread hands over between two writes.
    struct Pending
    {
        std::mutex mutex;
        QString text;
        bool isScheduled = false;
    };

    // The rest runs on the queue only.
    void writePending(Pending &pending);
    void writeToOperationLog(QString text);
    void closeDescriptor();
    bool isStillAtItsPath() const;

    bool m_isOpen = false; // main thread
    // The text for the file open now; each file gets a buffer of its own.
    std::shared_ptr<Pending> m_pending = std::make_shared<Pending>();
    int m_descriptor = -1;
    QString m_operationLogPath;
    // False once a write to the operation's log failed: its file no longer follows the text.
    bool m_isWhole = false;
    // A high surrogate that ended the last write, kept until its pair arrives.
    QString m_heldBack;
    // Last, so that it is destroyed first: its thread runs what is queued while the rest lives.
    SerialWorkQueue m_queue;
};
