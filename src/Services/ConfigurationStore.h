#pragma once

#include "Models/RunnerConfiguration.h"
#include "Platform/AppPaths.h"
#include "Platform/CoalescingFileWriter.h"
#include "Platform/PrivateFiles.h"
#include "Services/ConfigurationFileEncoder.h"
#include "Services/ConfigurationStoreSnapshot.h"
#include "Services/SimulatorDestinationInvalidationKind.h"
#include "Services/UnreadableFile.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The user's saved run configurations, which one is active, and the simulators that were deleted
// or whose deletion is unconfirmed: the only owner of that state and of "configurations.json".
// Every change replaces the snapshot as a whole and writes the whole file again, user-only and
// atomically. A failed write keeps the new state published, leaves hasPendingPersistence set
// with the error beside it, and is repaired by the next write or by retryPendingWrite().
//
// The file is encoded and written off the main thread: at thousands of configurations that is
// what held the loop for a frame or more at every change. Changes asked for while a write is in
// flight make one write of the latest state, and each configuration's file form is kept until it
// changes, so a write encodes only what changed. Whoever must not go on before a change is on
// disk (a command's answer) awaits written(); asking hasPendingPersistence() or lastWriteError()
// waits for the write in flight, so their answer is always about the file.
class ConfigurationStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConfigurationStoreSnapshot snapshot READ snapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool hasPendingPersistence READ hasPendingPersistence NOTIFY persistenceStateChanged)

public:
    using Snapshot = ConfigurationStoreSnapshot;
    using WriteError = PrivateFiles::WriteError;
    // Writes the encoded file; the default replaces it atomically with user-only permissions.
    using DataWriter = std::function<std::expected<void, WriteError>(const QByteArray &data,
                                                                     const QString &path)>;
    using Clock = std::function<QDateTime()>;

    // Reads "configurations.json" of the application folder at once; writes nothing.
    explicit ConfigurationStore(const AppPaths &paths,
                                QObject *parent = nullptr,
                                DataWriter dataWriter = {},
                                Clock clock = {});
    // Writes what a change asked for and waits for it.
    ~ConfigurationStore() override;

    QString filePath() const { return m_filePath; }
    const Snapshot &snapshot() const { return m_snapshot; }
    std::optional<RunnerConfiguration> activeConfiguration() const;

    // True when that configuration is now active; false for an unknown id or a destination that
    // cannot run. Activating the active one writes nothing.
    bool activateConfiguration(const QUuid &id);
    // Stores the configuration normalized against the invalidations, keeps the list in name
    // order, and makes it active when asked or when nothing is active, if its destination can
    // run. Returns the configuration as stored.
    RunnerConfiguration save(const RunnerConfiguration &configuration, bool activate);
    // Removes every configuration with that id; the first remaining one becomes active when the
    // active one went. Writes the file also when nothing had the id.
    void removeConfiguration(const QUuid &id);

    std::optional<QString> simulatorDestinationInvalidationMessage(const QString &udid) const;
    // Marks the simulator and the configurations on it; returns their ids (also those already
    // marked). A failed write keeps the change published and is returned.
    [[nodiscard]] std::expected<QList<QUuid>, WriteError> invalidateSimulatorDestination(
            const QString &udid, SimulatorDestinationInvalidationKind kind);
    // After a simulator listing: clears the unconfirmed marks of simulators that exist and
    // makes their configurations eligible again; returns the cleared identifiers. With nothing
    // to clear, a pending failed write is tried again.
    [[nodiscard]] std::expected<QSet<QString>, WriteError>
    reconcileSimulatorDestinationInvalidations(const QSet<QString> &existingUDIDs);

    // True while the current state is not on disk because its last write failed. Waits for a
    // write in flight.
    bool hasPendingPersistence();
    // The error of that failed write; none while nothing is pending. Waits for a write in flight.
    std::optional<WriteError> lastWriteError();
    // Ends, on the main thread and without holding it, once every change made so far is written
    // or its write failed, with that failure (then the change waits in memory, pending).
    QFuture<std::optional<WriteError>> written();
    // Blocks until every change made so far is written or its write failed.
    void waitForWrites();
    // Writes the current state again when its last write failed; nothing pending is success.
    [[nodiscard]] std::expected<void, WriteError> retryPendingWrite();
    // Where an unreadable file found at start was kept before it was first written over.
    QString unreadableFileKeptPath() const { return m_unreadableFile.keptPath(); }

    // Normalizes one configuration: the simulator-only uninstall flag is cleared for other
    // destinations, and a destination on an invalidated simulator becomes ineligible with the
    // invalidation's message (unless it is already ineligible for another reason).
    static RunnerConfiguration applyingInvalidations(
            RunnerConfiguration configuration,
            const QMap<QString, SimulatorDestinationInvalidationKind> &invalidations);

Q_SIGNALS:
    void snapshotChanged(const ConfigurationStoreSnapshot &snapshot);
    // hasPendingPersistence or lastWriteError changed.
    void persistenceStateChanged();

private:
    using Ended = CoalescingFileWriter::Ended;

    void load();
    void publish(Snapshot snapshot);
    // Hands the snapshot to the writer; the outcome comes in through writeEnded().
    void requestWrite(const Snapshot &snapshot);
    // Returns the request's number.
    quint64 handToWriter(const Snapshot &snapshot);
    // Writes the current state and waits for it; answers how that write ended.
    std::expected<void, WriteError> persistCurrent();
    // Takes in how a write ended; on the main thread.
    void writeEnded(const Ended &ended);
    // Records the outcome of the writes ended so far and tells those awaiting them.
    void settle(const std::optional<WriteError> &error);
    void setPersistenceState(std::optional<WriteError> error);

    QString m_filePath;
    Clock m_clock;
    Snapshot m_snapshot;
    bool m_hasPendingPersistence = false;
    std::optional<WriteError> m_lastWriteError;
    UnreadableFile m_unreadableFile;
    // Why the latest change was not handed to the writer at all (its unreadable file could not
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
