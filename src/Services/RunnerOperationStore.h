#pragma once

#include "Models/RunnerOperationRecord.h"
#include "Platform/AppPaths.h"
#include "Platform/PrivateFiles.h"
#include "Services/RunHistoryError.h"
#include "Services/UnreadableFile.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>

struct RunnerConfiguration;

// The operation history: one record per build or run, newest first, at most 100 after every
// begin, kept in "operations.json" beside "last-run.log". Every change is written at once; a failed
// write keeps the history in memory, stays pending with its error, and is repaired by the next
// write.
// Records that an earlier exit left unfinished are ended as failed when the store is made; the
// message says so when the launched app of such a record still runs.
class RunnerOperationStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<RunnerOperationRecord> records READ records NOTIFY recordsChanged)

public:
    static constexpr int maximumRecordCount = 100;
    using Clock = std::function<QDateTime()>;

    // Reads the history file of the application folder and recovers unfinished records.
    explicit RunnerOperationStore(const AppPaths &paths, QObject *parent = nullptr, Clock clock = {});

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
    bool updateRecord(const QUuid &operationID, const std::function<void(RunnerOperationRecord &)> &change);
    // Writes the whole history; a failure is kept as the pending write's error.
    void save();
    // True while the history in memory is not on disk because its last write failed.
    bool hasPendingPersistence() const { return m_lastWriteError.has_value(); }
    std::optional<PrivateFiles::WriteError> lastWriteError() const { return m_lastWriteError; }
    // Writes the history again when its last write failed; nothing pending is success.
    [[nodiscard]] std::expected<void, PrivateFiles::WriteError> retryPendingWrite();
    // Removes the file and empties the history; refused while a record is active.
    [[nodiscard]] std::expected<void, RunHistoryError> clearHistory();

    static RunnerOperationStageOutcome initialStageOutcome(RunnerOperationStage stage,
                                                           const RunnerOperation &operation,
                                                           const RunnerConfiguration &configuration);

Q_SIGNALS:
    void recordsChanged();
    // hasPendingPersistence or lastWriteError changed.
    void persistenceStateChanged();

private:
    void load();
    void recoverInterruptedOperations();
    qsizetype indexOf(const QUuid &operationID) const;
    [[nodiscard]] std::expected<void, PrivateFiles::WriteError> write();

    QString m_filePath;
    Clock m_clock;
    QList<RunnerOperationRecord> m_records;
    UnreadableFile m_unreadableFile;
    std::optional<PrivateFiles::WriteError> m_lastWriteError;
};
