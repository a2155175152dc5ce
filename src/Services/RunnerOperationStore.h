#pragma once

#include "Models/RunnerOperationRecord.h"
#include "Platform/AppPaths.h"
#include "Platform/CoalescingFileWriter.h"
#include "Platform/PrivateFiles.h"
#include "Services/RunHistoryError.h"
#include "Services/UnreadableFile.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>

struct RunnerConfiguration;

// The operation history: one record per build or run, newest first, at most 100 after every
// begin, kept in "operations.json" beside "last-run.log". Every change is written; a failed
// write keeps the history in memory, stays pending with its error, and is repaired by the next
// write. Records that an earlier exit left unfinished are ended as failed when the store is
// made; the message says so when the launched app of such a record still runs.
//
// The file is written off the main thread: the saves of one pass of the event loop make one
// write, a write asked for while one is in flight waits for it and takes the latest history,
// and each record's file form is kept until the record changes, so a write encodes only what
// changed. Every write replaces the file atomically: a crash loses at most the last one.
class RunnerOperationStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<RunnerOperationRecord> records READ records NOTIFY recordsChanged)

public:
    static constexpr int maximumRecordCount = 100;
    using Clock = std::function<QDateTime()>;

    // Reads the history file of the application folder and recovers unfinished records.
    explicit RunnerOperationStore(const AppPaths &paths,
                                  QObject *parent = nullptr,
                                  Clock clock = {});
    // Writes what a save asked for and waits for it.
    ~RunnerOperationStore() override;

    QString filePath() const { return m_filePath; }
    const QList<RunnerOperationRecord> &records() const { return m_records; }
    // The first record of that operation (the newest, should a foreign file hold duplicates).
    std::optional<RunnerOperationRecord> record(const QUuid &operationID) const;
    // The newest record without an outcome.
    std::optional<RunnerOperationRecord> activeRecord() const;

    // Adds the operation's record at the front (preparing running, the other stages pending or
    // skipped for the kind and destination), keeps the newest 100 and saves.
    void begin(const RunnerOperation &operation, const RunnerConfiguration &configuration);
    // The runtime stage begins ("App is running") and the process identifier is stored, also
    // on a record that has ended; saves after each of the two changes.
    void markRunning(const QUuid &operationID, std::optional<qint32> processIdentifier);
    // An active record becomes "stopping"; saves also when nothing changed.
    void markStopping(const QUuid &operationID);
    // The run coordinator's changes: applies the change to the first record of the operation and
    // saves, also when the change left the record as it was. False, writing nothing, when no
    // record has that id.
    bool updateRecord(const QUuid &operationID,
                      const std::function<void(RunnerOperationRecord &)> &change);
    // Writes the whole history once this pass of the event loop is done; a failure is kept as
    // the pending write's error.
    void save();
    // True while the history in memory is not on disk yet: its write is still to come, or it
    // failed.
    bool hasPendingPersistence() const
    {
        return m_endedWrite < m_requestedWrite || m_saveTimer.isActive() || m_lastWriteError;
    }
    std::optional<PrivateFiles::WriteError> lastWriteError() const { return m_lastWriteError; }
    // Writes the history again when its last write failed, waits for what is still to come, and
    // answers how the last write ended; nothing pending is success.
    [[nodiscard]] std::expected<void, PrivateFiles::WriteError> retryPendingWrite();
    // Blocks until the history of the last save is on disk (or could not be written): for
    // retries, tests and a child that must not lose it.
    void waitForWrites();
    // Removes the file and empties the history; refused while a record is active.
    [[nodiscard]] std::expected<void, RunHistoryError> clearHistory();

    // "operations.json" as it is written for these records, each in the form `encodedRecord`
    // gives: an indented JSON array.
    static QByteArray historyDocument(const QList<QByteArray> &encodedRecords);
    static QByteArray encodedRecord(const RunnerOperationRecord &record);

    static RunnerOperationStageOutcome initialStageOutcome(
            RunnerOperationStage stage,
            const RunnerOperation &operation,
            const RunnerConfiguration &configuration);

Q_SIGNALS:
    void recordsChanged();
    // hasPendingPersistence or lastWriteError changed.
    void persistenceStateChanged();

private:
    void load();
    qsizetype indexOf(const QUuid &operationID) const;
    // Encodes the records that changed and hands the history to the writer.
    void write();
    // Takes in how a write ended; on the main thread.
    void writeEnded(const CoalescingFileWriter::Ended &ended);
    void setPersistenceState(std::optional<PrivateFiles::WriteError> error);

    QString m_filePath;
    Clock m_clock;
    QList<RunnerOperationRecord> m_records;
    // Beside m_records: each record's file form, null while it must be encoded again.
    QList<QByteArray> m_encoded;
    UnreadableFile m_unreadableFile;
    QTimer m_saveTimer;
    quint64 m_requestedWrite = 0;
    quint64 m_endedWrite = 0;
    std::optional<PrivateFiles::WriteError> m_lastWriteError;
    bool m_wasPending = false;
    // Last: destroyed first, it writes what is still queued while the rest lives.
    CoalescingFileWriter m_writer;
};
