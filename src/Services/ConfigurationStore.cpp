/*
 * Keeps the run configurations and simulator invalidations in memory. Each change follows one
 * pattern: wait for any worker read through waitUntilLoaded, copy m_snapshot, edit the copy, pass
 * it to publish, then give m_snapshot to m_file to write. publish stores the copy and signals only
 * when it differs. The file is decoded and normalized either inside the constructor or on a
 * worker, whose result a child QFutureWatcher hands back through waitUntilLoaded.
 * applyingInvalidations is the one rule that makes a configuration agree with the invalidation
 * map, and it is used on load, on save and on invalidation.
 */
#include "ConfigurationStore.h"

#include "Models/StandardOrder.h"

#include <QFutureWatcher>

#include <algorithm>
#include <utility>

namespace {

// Key in a destination's properties where the invalidation message is mirrored, next to
// ineligibilityReason.
const QString errorPropertyKey = QStringLiteral("error");

// Needs both a platform text containing "Simulator" in any case and an exact identifier match, so
// a destination with that identifier on another platform is never matched.
bool isOnSimulator(const RunnerConfiguration &configuration, const QString &udid)
{
    return configuration.destination.platform.contains(QLatin1String("Simulator"),
                                                       Qt::CaseInsensitive)
            && configuration.destination.identifier == udid;
}

// One comparator for the sort check and both binary searches below, so all of them order names the
// same way.
bool nameLess(const RunnerConfiguration &a, const RunnerConfiguration &b)
{
    return StandardOrder::lessThan(a.name, b.name);
}

// Sorts the list by name, stably, after the configuration at `changed` was replaced or
// appended. Usually everything else is in order already, and the one that changed moves to
// where a stable sort would put it, without comparing every name again.
void placeInNameOrder(ConfigurationList &configurations, qsizetype changed)
{
    // Checks every adjacent pair except the two that touch the changed slot, then checks that its
    // two neighbours are in order with each other. Example: A, B, Z, C with changed = 2: the pairs
    // around Z are skipped, A before B holds, and C is not less than B, so only Z has to move,
    // landing after C.
    const auto isSorted = [&] {
        for (qsizetype index = 1; index < configurations.size(); ++index) {
            if (index != changed && index - 1 != changed
                && nameLess(configurations.at(index), configurations.at(index - 1)))
                return false;
        }
        // At the first or last slot the only pair touching it was already skipped, so nothing more
        // is checked.
        return changed < 1 || changed + 1 >= configurations.size()
                || !nameLess(configurations.at(changed + 1), configurations.at(changed - 1));
    };
    // Any other disorder, such as a loaded file kept in its own order, is handled by sortByName
    // over the whole list.
    if (!isSorted()) {
        configurations.sortByName();
        return;
    }
    const RunnerConfiguration &moving = configurations.at(changed);
    const auto place = configurations.cbegin() + changed;
    // Among equal names a stable sort keeps the earlier places first: it goes after the equal
    // names before it, or before the equal names after it.
    if (changed > 0 && nameLess(moving, configurations.at(changed - 1))) {
        // upper_bound returns the first earlier name greater than the moving one. Example: A, C,
        // C, E, B with changed = 4 gives index 1, so B moves there and the list becomes A, B, C,
        // C, E.
        const auto upper = std::upper_bound(configurations.cbegin(), place, moving, nameLess);
        configurations.move(changed, upper - configurations.cbegin());
    } else if (changed + 1 < configurations.size()
               && nameLess(configurations.at(changed + 1), moving)) {
        // lower_bound returns the first later name not less than the moving one, so the moving
        // entry lands before equal names.
        const auto lower = std::lower_bound(place + 1, configurations.cend(), moving, nameLess);
        // Counted among the others, which close up behind it as it leaves.
        configurations.move(changed, lower - configurations.cbegin() - 1);
    }
}

// The stored state as this version keeps it, each configuration against the invalidations.
ConfigurationFile::Content normalized(ConfigurationFile::Content content)
{
    // Content without a snapshot is returned as it came.
    if (!content.snapshot)
        return content;
    ConfigurationStoreSnapshot &snapshot = *content.snapshot;
    snapshot.version = ConfigurationStoreSnapshot::currentVersion;
    ConfigurationList &configurations = snapshot.configurations;
    for (qsizetype index = 0; index < configurations.size(); ++index) {
        RunnerConfiguration configuration = ConfigurationStore::applyingInvalidations(
                configurations.at(index), snapshot.simulatorDestinationInvalidations);
        // Only entries the rules actually alter are replaced.
        if (configuration != configurations.at(index))
            configurations.replace(index, std::move(configuration));
    }
    return content;
}

} // namespace

// m_clock is declared before m_file, so it is already set when m_file receives it. An empty clock
// falls back to the current UTC time.
ConfigurationStore::ConfigurationStore(
        const AppPaths &paths, QObject *parent, DataWriter dataWriter, Clock clock, Loading loading)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_file(paths.configurationsFile(), std::move(dataWriter), m_clock)
{
    // Forwards the file's persistence signal, so listeners only need the store.
    connect(&m_file,
            &ConfigurationFile::persistenceStateChanged,
            this,
            &ConfigurationStore::persistenceStateChanged);
    // Decodes, normalizes and adopts before returning. m_loading stays empty, so isLoaded is true
    // from the start.
    if (loading == Loading::atOnce) {
        adopt(normalized(ConfigurationFile::decode(m_file.path())));
        return;
    }
    // Launch::Async runs the decode on another thread. The lambda captures only the path, so the
    // worker never touches the store.
    m_loading = QtFuture::makeReadyFuture().then(QtFuture::Launch::Async, [path = m_file.path()] {
        return normalized(ConfigurationFile::decode(path));
    });
    // A child: what the worker ends after the store is gone is told to nobody.
    auto *watcher = new QFutureWatcher<ConfigurationFile::Content>(this);
    // When the read ends, this runs waitUntilLoaded on the store's thread. If a change already
    // called it, m_loading is empty and the call returns at once.
    connect(watcher, &QFutureWatcherBase::finished, this, &ConfigurationStore::waitUntilLoaded);
    watcher->setFuture(*m_loading);
}

// A read still running is neither waited for nor adopted here.
ConfigurationStore::~ConfigurationStore()
{
    // Whoever still awaits the read is let go; the store stays as it is.
    for (QPromise<void> &promise : m_awaitingLoad)
        promise.finish();
    // While the store is whole: the write's end may still tell of a changed persistence state.
    m_file.waitForWrites();
}

// takeIn may return a snapshot, and only then is anything published and signalled.
void ConfigurationStore::adopt(ConfigurationFile::Content content)
{
    std::optional<Snapshot> stored = m_file.takeIn(std::move(content));
    if (stored)
        publish(std::move(*stored));
}

// Gives each caller its own promise, started at once. It is finished before returning when loading
// is done, and otherwise is kept until waitUntilLoaded or the destructor finishes it.
QFuture<void> ConfigurationStore::loaded()
{
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    if (isLoaded())
        promise.finish();
    else
        m_awaitingLoad.push_back(std::move(promise));
    return future;
}

// Can be called any number of times: after the first call m_loading is empty and it returns at
// once.
void ConfigurationStore::waitUntilLoaded()
{
    if (!m_loading)
        return;
    // Taken first: whoever hears the snapshot published may change the store again.
    QFuture<ConfigurationFile::Content> loading = *std::exchange(m_loading, std::nullopt);
    // Blocks the caller when a change arrives before the worker has finished.
    loading.waitForFinished();
    adopt(loading.takeResult());
    // The list is emptied before finishing, so the destructor never finishes the same promises
    // again.
    for (QPromise<void> &promise : std::exchange(m_awaitingLoad, {}))
        promise.finish();
}

// Returns a copy, because the snapshot's pointer points into m_snapshot, which publish replaces.
std::optional<RunnerConfiguration> ConfigurationStore::activeConfiguration() const
{
    const RunnerConfiguration *active = m_snapshot.activeConfiguration();
    if (!active)
        return std::nullopt;
    return *active;
}

// The uninstall flag is cleared only for non-simulator kinds, and a simulator keeps it. A
// simulator missing from the map comes back unchanged.
RunnerConfiguration ConfigurationStore::applyingInvalidations(
        RunnerConfiguration configuration,
        const QMap<QString, SimulatorDestinationInvalidationKind> &invalidations)
{
    RunDestination &destination = configuration.destination;
    if (destination.kind() != RunDestinationKind::simulator) {
        configuration.uninstallSimulatorAppBeforeRun = false;
        return configuration;
    }
    const auto kind = invalidations.constFind(destination.identifier);
    if (kind == invalidations.constEnd())
        return configuration;
    const QString message = invalidationMessage(*kind);
    // Recognizes messages this store wrote by comparing text with both invalidation messages. Any
    // other reason counts as set elsewhere and is kept.
    const bool markedByUs = destination.ineligibilityReason
            && (*destination.ineligibilityReason
                        == invalidationMessage(SimulatorDestinationInvalidationKind::deleted)
                || *destination.ineligibilityReason
                        == invalidationMessage(
                                SimulatorDestinationInvalidationKind::deletionUnconfirmed));
    // Because the store's own messages are recognized, a kind that changes from
    // deletionUnconfirmed to deleted rewrites the message.
    if (destination.isEligible || markedByUs) {
        destination.isEligible = false;
        destination.ineligibilityReason = message;
        // Overwrites any "error" value the listing gave.
        destination.properties.insert(errorPropertyKey, message);
    }
    return configuration;
}

bool ConfigurationStore::activateConfiguration(const QUuid &id)
{
    waitUntilLoaded();
    const auto it = std::find_if(m_snapshot.configurations.cbegin(),
                                 m_snapshot.configurations.cend(),
                                 [&](const RunnerConfiguration &c) { return c.id == id; });
    // Only the first configuration with that id is checked.
    if (it == m_snapshot.configurations.cend() || !it->destination.isRunnable())
        return false;
    if (m_snapshot.activeConfigurationID == id)
        return true;
    Snapshot changed = m_snapshot;
    changed.activeConfigurationID = id;
    publish(std::move(changed));
    // The write carries m_snapshot after publish, which is the same state the signal reported.
    m_file.requestWrite(m_snapshot);
    return true;
}

RunnerConfiguration ConfigurationStore::save(const RunnerConfiguration &configuration,
                                             bool activate)
{
    waitUntilLoaded();
    Snapshot changed = m_snapshot;
    const RunnerConfiguration normalized
            = applyingInvalidations(configuration, changed.simulatorDestinationInvalidations);
    ConfigurationList &configurations = changed.configurations;
    // place equals size() when the id is absent, which is the index append uses. Example: three
    // stored and a new id give place 3, appended at index 3, so placeInNameOrder gets the right
    // slot either way.
    const qsizetype place
            = std::find_if(configurations.cbegin(),
                           configurations.cend(),
                           [&](const RunnerConfiguration &c) { return c.id == normalized.id; })
            - configurations.cbegin();
    if (place < configurations.size())
        configurations.replace(place, normalized);
    else
        configurations.append(normalized);
    placeInNameOrder(configurations, place);
    // A configuration that cannot run never becomes active, even with activate set. With nothing
    // active, any runnable save takes the active slot: in an empty store, a runnable save with
    // activate false still becomes active.
    if ((activate || !changed.activeConfigurationID) && normalized.destination.isRunnable())
        changed.activeConfigurationID = normalized.id;
    publish(std::move(changed));
    m_file.requestWrite(m_snapshot);
    // May differ from the argument in eligibility, its error property or the uninstall flag.
    return normalized;
}

void ConfigurationStore::removeConfiguration(const QUuid &id)
{
    waitUntilLoaded();
    Snapshot changed = m_snapshot;
    changed.configurations.removeIf([&](const RunnerConfiguration &c) { return c.id == id; });
    if (changed.activeConfigurationID == id) {
        // The replacement is chosen by position alone, with no isRunnable check.
        changed.activeConfigurationID = changed.configurations.isEmpty()
                ? std::nullopt
                : std::optional(changed.configurations.constFirst().id);
    }
    publish(std::move(changed));
    m_file.requestWrite(m_snapshot);
}

// Answers from the map alone and never looks at the configurations.
std::optional<QString> ConfigurationStore::simulatorDestinationInvalidationMessage(
        const QString &udid) const
{
    const auto kind = m_snapshot.simulatorDestinationInvalidations.constFind(udid);
    if (kind == m_snapshot.simulatorDestinationInvalidations.constEnd())
        return std::nullopt;
    return invalidationMessage(*kind);
}

std::expected<QList<QUuid>, ConfigurationStore::WriteError>
ConfigurationStore::invalidateSimulatorDestination(const QString &udid,
                                                   SimulatorDestinationInvalidationKind kind)
{
    waitUntilLoaded();
    // Read once, so every configuration changed in this call gets the same updatedAt.
    const QDateTime now = m_clock();
    Snapshot changed = m_snapshot;
    changed.simulatorDestinationInvalidations.insert(udid, kind);
    QList<QUuid> ids;
    ConfigurationList &configurations = changed.configurations;
    for (qsizetype index = 0; index < configurations.size(); ++index) {
        const RunnerConfiguration &configuration = configurations.at(index);
        if (!isOnSimulator(configuration, udid))
            continue;
        // Every matching id is collected, including those whose destination applyingInvalidations
        // leaves as it was.
        ids.append(configuration.id);
        RunnerConfiguration normalized
                = applyingInvalidations(configuration, changed.simulatorDestinationInvalidations);
        // Compares only the destination, so updatedAt moves only when the mark was applied or
        // changed.
        if (normalized.destination != configuration.destination) {
            normalized.updatedAt = now;
            configurations.replace(index, std::move(normalized));
        }
    }
    publish(std::move(changed));
    // Unlike save, this waits for the write. On failure the change stays published and the error
    // is returned.
    if (auto written = m_file.writeAndWait(m_snapshot); !written)
        return std::unexpected(written.error());
    return ids;
}

std::expected<QSet<QString>, ConfigurationStore::WriteError>
ConfigurationStore::reconcileSimulatorDestinationInvalidations(const QSet<QString> &existingUDIDs)
{
    waitUntilLoaded();
    QSet<QString> cleared;
    const auto &invalidations = m_snapshot.simulatorDestinationInvalidations;
    // Only deletionUnconfirmed marks whose UDID appears in the listing are cleared. Deleted marks
    // stay whatever the listing holds.
    for (auto it = invalidations.constBegin(); it != invalidations.constEnd(); ++it) {
        if (it.value() == SimulatorDestinationInvalidationKind::deletionUnconfirmed
            && existingUDIDs.contains(it.key()))
            cleared.insert(it.key());
    }
    if (cleared.isEmpty()) {
        // Nothing changed: the listing is the moment to retry a write that failed earlier.
        if (hasPendingPersistence()) {
            if (auto written = m_file.writeAndWait(m_snapshot); !written)
                return std::unexpected(written.error());
        }
        return cleared;
    }

    const QDateTime now = m_clock();
    const QString unconfirmed
            = invalidationMessage(SimulatorDestinationInvalidationKind::deletionUnconfirmed);
    Snapshot changed = m_snapshot;
    for (const QString &udid : std::as_const(cleared)) {
        changed.simulatorDestinationInvalidations.remove(udid);
        ConfigurationList &configurations = changed.configurations;
        for (qsizetype index = 0; index < configurations.size(); ++index) {
            const RunnerConfiguration &stored = configurations.at(index);
            // Restores a configuration only if it is ineligible with exactly the unconfirmed
            // message. One made ineligible for another reason stays as it is.
            if (!isOnSimulator(stored, udid) || stored.destination.isEligible
                || stored.destination.ineligibilityReason != unconfirmed)
                continue;
            RunnerConfiguration configuration = stored;
            RunDestination &destination = configuration.destination;
            destination.isEligible = true;
            destination.ineligibilityReason.reset();
            // A different "error" value, for example one from the listing, is kept.
            if (destination.properties.value(errorPropertyKey) == unconfirmed)
                destination.properties.remove(errorPropertyKey);
            configuration.updatedAt = now;
            configurations.replace(index, std::move(configuration));
        }
    }
    // Only a written change is published: the next listing tries again. What was asked before
    // ends first, so a failure here leaves the outcome of the last write as it was.
    if (auto written = m_file.writeBeforePublishing(changed, [&] { publish(std::move(changed)); });
        !written)
        return std::unexpected(written.error());
    return cleared;
}

void ConfigurationStore::publish(Snapshot snapshot)
{
    // Equal snapshots are dropped, so snapshotChanged fires only on real changes and a write
    // request after an unchanged edit still goes ahead.
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged(m_snapshot);
}

std::expected<void, ConfigurationStore::WriteError> ConfigurationStore::retryPendingWrite()
{
    waitUntilLoaded();
    if (!m_file.hasPendingPersistence())
        return {};
    return m_file.writeAndWait(m_snapshot);
}
