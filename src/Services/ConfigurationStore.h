#pragma once

#include "Models/RunnerConfiguration.h"
#include "Platform/AppPaths.h"
#include "Services/ConfigurationFile.h"
#include "Services/ConfigurationStoreSnapshot.h"
#include "Services/SimulatorDestinationInvalidationKind.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>
#include <vector>

// The user's saved run configurations, which one is active, and the simulators that were deleted
// or whose deletion is unconfirmed: the only owner of that state and of "configurations.json".
// Every change replaces the snapshot as a whole and writes the whole file again, user-only and
// atomically. A failed write keeps the new state published, leaves hasPendingPersistence set
// with the error beside it, and is repaired by the next write or by retryPendingWrite().
//
// The file is its ConfigurationFile's: encoded and written off the main thread, since at
// thousands of configurations that is what held the loop for a frame or more at every change.
// Changes asked for while a write is in flight make one write of the latest state, and each
// configuration's file form is kept until it changes, so a write encodes only what changed.
// Whoever must not go on before a change is on disk (a command's answer, a run from the editor)
// awaits written(); hasPendingPersistence() and lastWriteError() answer at once from the writes
// that have ended, so that the editor can ask them at every redraw.
//
// The application's store reads its file on a worker thread while the rest starts: it is empty
// until then, and publishes what it read with snapshotChanged. A change asked for earlier waits
// for the read first, so it is made over what is stored, never in its place.
class ConfigurationStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConfigurationStoreSnapshot snapshot READ snapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool hasPendingPersistence READ hasPendingPersistence NOTIFY persistenceStateChanged)

public:
    using Snapshot = ConfigurationStoreSnapshot;
    using WriteError = ConfigurationFile::WriteError;
    using DataWriter = ConfigurationFile::DataWriter;
    using Clock = ConfigurationFile::Clock;
    enum class Loading {
        atOnce,
        onWorker,
    };

    // Reads "configurations.json" of the application folder, at once or on a worker thread;
    // writes nothing.
    explicit ConfigurationStore(const AppPaths &paths,
                                QObject *parent = nullptr,
                                DataWriter dataWriter = {},
                                Clock clock = {},
                                Loading loading = Loading::atOnce);
    // Writes what a change asked for and waits for it.
    ~ConfigurationStore() override;

    QString filePath() const { return m_file.path(); }
    const Snapshot &snapshot() const { return m_snapshot; }
    std::optional<RunnerConfiguration> activeConfiguration() const;

    // False while the file is still being read on a worker thread.
    bool isLoaded() const { return !m_loading; }
    // Ends on the main thread once what the file holds is published; at once when it is.
    QFuture<void> loaded();
    // Blocks until the file is read, and publishes what it holds.
    void waitUntilLoaded();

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

    // True while the state is not on disk because the last write that ended failed. Never waits:
    // a write in flight tells its end with persistenceStateChanged.
    bool hasPendingPersistence() const { return m_file.hasPendingPersistence(); }
    // The error of that failed write; none while nothing is pending. Never waits.
    std::optional<WriteError> lastWriteError() const { return m_file.lastWriteError(); }
    // Ends, on the main thread and without holding it, once every change made so far is written
    // or its write failed, with that failure (then the change waits in memory, pending).
    QFuture<std::optional<WriteError>> written() { return m_file.written(); }
    // Blocks until every change made so far is written or its write failed.
    void waitForWrites() { m_file.waitForWrites(); }
    // Writes the current state again when its last write failed; nothing pending is success.
    // Waits for the file to be read first.
    [[nodiscard]] std::expected<void, WriteError> retryPendingWrite();
    // Where an unreadable file found at start was kept before it was first written over.
    QString unreadableFileKeptPath() const { return m_file.unreadableFileKeptPath(); }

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
    // Takes in what the file held as the store started.
    void adopt(ConfigurationFile::Content content);
    void publish(Snapshot snapshot);

    Clock m_clock;
    // The read of the file while it runs on a worker thread, and those awaiting it.
    std::optional<QFuture<ConfigurationFile::Content>> m_loading;
    std::vector<QPromise<void>> m_awaitingLoad;
    Snapshot m_snapshot;
    ConfigurationFile m_file;
};
