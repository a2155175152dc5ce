#include "ConfigurationStore.h"

#include "Models/StandardOrder.h"
#include "Platform/OwnFiles.h"
#include "Platform/SystemLog.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <climits>

namespace {

const QString errorPropertyKey = QStringLiteral("error");
// A file beyond this is not ours: thousands of configurations stay far below it.
constexpr qint64 maximumFileSize = 16 * 1024 * 1024;

// An object that names neither our configurations nor our version is some other file.
bool hasStoreShape(const QJsonObject &object)
{
    return object.contains(QStringLiteral("configurations"))
            || object.contains(QStringLiteral("version"));
}

int storedVersion(const QJsonObject &object)
{
    const QJsonValue version = object.value(QStringLiteral("version"));
    return version.isDouble() ? version.toInt(INT_MAX) : 1;
}

void reportNewerVersion(int version)
{
    // Newer builds may keep what this one cannot read: the file is kept aside whole, never
    // rewritten in our older form.
    SystemLog::write(
            QStringLiteral("Quillstem could not use its configurations file: it was written "
                           "by a newer Quillstem (version %1; this one writes version %2). "
                           "It starts without configurations and keeps the file aside "
                           "before it saves any.")
                    .arg(version)
                    .arg(ConfigurationStoreSnapshot::currentVersion));
}

bool isOnSimulator(const RunnerConfiguration &configuration, const QString &udid)
{
    return configuration.destination.platform.contains(QLatin1String("Simulator"),
                                                       Qt::CaseInsensitive)
            && configuration.destination.identifier == udid;
}

bool nameLess(const RunnerConfiguration &a, const RunnerConfiguration &b)
{
    return StandardOrder::lessThan(a.name, b.name);
}

// Sorts the list by name, stably, after the configuration at `changed` was replaced or
// appended. Usually everything else is in order already, and the one that changed moves to
// where a stable sort would put it, without comparing every name again.
void placeInNameOrder(QList<RunnerConfiguration> &configurations, qsizetype changed)
{
    const auto isSorted = [&] {
        for (qsizetype index = 1; index < configurations.size(); ++index) {
            if (index != changed && index - 1 != changed
                && nameLess(configurations.at(index), configurations.at(index - 1)))
                return false;
        }
        return changed < 1 || changed + 1 >= configurations.size()
                || !nameLess(configurations.at(changed + 1), configurations.at(changed - 1));
    };
    if (!isSorted()) {
        StandardOrder::sortBy(configurations,
                              [](const RunnerConfiguration &c) { return QStringView(c.name); });
        return;
    }
    RunnerConfiguration moving = configurations.takeAt(changed);
    const auto lower
            = std::lower_bound(configurations.cbegin(), configurations.cend(), moving, nameLess);
    const auto upper = std::upper_bound(lower, configurations.cend(), moving, nameLess);
    // Among equal names a stable sort keeps the earlier places first.
    const qsizetype place = std::clamp(changed,
                                       qsizetype(lower - configurations.cbegin()),
                                       qsizetype(upper - configurations.cbegin()));
    configurations.insert(place, std::move(moving));
}

} // namespace

ConfigurationStore::ConfigurationStore(const AppPaths &paths,
                                       QObject *parent,
                                       DataWriter dataWriter,
                                       Clock clock)
    : QObject(parent)
    , m_filePath(paths.configurationsFile())
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_writer(
              m_filePath,
              [self = QPointer(this)](const Ended &ended) {
                  QMetaObject::invokeMethod(
                          self,
                          [self, ended] {
                              if (self)
                                  self->writeEnded(ended);
                          },
                          Qt::QueuedConnection);
              },
              [dataWriter = std::move(dataWriter)](
                      const QString &path, const QByteArray &data) -> CoalescingFileWriter::Result {
                  if (auto folder = PrivateFiles::ensureFolder(QFileInfo(path).absolutePath());
                      !folder)
                      return folder;
                  return dataWriter ? dataWriter(data, path) : PrivateFiles::writeFile(path, data);
              })
{
    load();
}

ConfigurationStore::~ConfigurationStore()
{
    waitForWrites();
    for (auto &[request, promise] : m_waiting) {
        promise.addResult(m_lastWriteError);
        promise.finish();
    }
}

void ConfigurationStore::load()
{
    const auto data = OwnFiles::read(m_filePath, maximumFileSize);
    if (!data && data.error().kind == OwnFiles::ReadError::Kind::missing)
        return;
    std::optional<Snapshot> loaded;
    if (data) {
        if (auto object = Json::parseObject(*data); object && hasStoreShape(*object)) {
            if (const int version = storedVersion(*object); version > Snapshot::currentVersion)
                reportNewerVersion(version);
            else if (auto snapshot = Snapshot::fromJson(*object))
                loaded = std::move(*snapshot);
        }
    }
    if (!loaded) {
        // Start empty as if there were no file, but keep it aside before it is first written over.
        m_unreadableFile.remember(m_filePath);
        // Whatever is not a file at all would stall or refuse every later read and write.
        if (!data && data.error().kind == OwnFiles::ReadError::Kind::notRegular)
            (void)m_unreadableFile.keepAside(m_clock());
        return;
    }
    loaded->version = Snapshot::currentVersion;
    for (RunnerConfiguration &configuration : loaded->configurations)
        configuration = applyingInvalidations(std::move(configuration),
                                              loaded->simulatorDestinationInvalidations);
    m_snapshot = std::move(*loaded);
}

std::optional<RunnerConfiguration> ConfigurationStore::activeConfiguration() const
{
    const RunnerConfiguration *active = m_snapshot.activeConfiguration();
    if (!active)
        return std::nullopt;
    return *active;
}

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
    const bool markedByUs = destination.ineligibilityReason
            && (*destination.ineligibilityReason
                        == invalidationMessage(SimulatorDestinationInvalidationKind::deleted)
                || *destination.ineligibilityReason
                        == invalidationMessage(
                                SimulatorDestinationInvalidationKind::deletionUnconfirmed));
    if (destination.isEligible || markedByUs) {
        destination.isEligible = false;
        destination.ineligibilityReason = message;
        destination.properties.insert(errorPropertyKey, message);
    }
    return configuration;
}

bool ConfigurationStore::activateConfiguration(const QUuid &id)
{
    const auto it = std::find_if(m_snapshot.configurations.cbegin(),
                                 m_snapshot.configurations.cend(),
                                 [&](const RunnerConfiguration &c) { return c.id == id; });
    if (it == m_snapshot.configurations.cend() || !it->destination.isRunnable())
        return false;
    if (m_snapshot.activeConfigurationID == id)
        return true;
    Snapshot changed = m_snapshot;
    changed.activeConfigurationID = id;
    publish(std::move(changed));
    requestWrite(m_snapshot);
    return true;
}

RunnerConfiguration ConfigurationStore::save(const RunnerConfiguration &configuration,
                                             bool activate)
{
    Snapshot changed = m_snapshot;
    const RunnerConfiguration normalized
            = applyingInvalidations(configuration, changed.simulatorDestinationInvalidations);
    const auto existing
            = std::find_if(changed.configurations.begin(),
                           changed.configurations.end(),
                           [&](const RunnerConfiguration &c) { return c.id == normalized.id; });
    qsizetype place = existing - changed.configurations.begin();
    if (existing != changed.configurations.end())
        *existing = normalized;
    else
        changed.configurations.append(normalized);
    placeInNameOrder(changed.configurations, place);
    if ((activate || !changed.activeConfigurationID) && normalized.destination.isRunnable())
        changed.activeConfigurationID = normalized.id;
    publish(std::move(changed));
    requestWrite(m_snapshot);
    return normalized;
}

void ConfigurationStore::removeConfiguration(const QUuid &id)
{
    Snapshot changed = m_snapshot;
    changed.configurations.removeIf([&](const RunnerConfiguration &c) { return c.id == id; });
    if (changed.activeConfigurationID == id) {
        changed.activeConfigurationID = changed.configurations.isEmpty()
                ? std::nullopt
                : std::optional(changed.configurations.constFirst().id);
    }
    publish(std::move(changed));
    requestWrite(m_snapshot);
}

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
    const QDateTime now = m_clock();
    Snapshot changed = m_snapshot;
    changed.simulatorDestinationInvalidations.insert(udid, kind);
    QList<QUuid> ids;
    for (RunnerConfiguration &configuration : changed.configurations) {
        if (!isOnSimulator(configuration, udid))
            continue;
        ids.append(configuration.id);
        RunnerConfiguration normalized
                = applyingInvalidations(configuration, changed.simulatorDestinationInvalidations);
        if (normalized.destination != configuration.destination) {
            normalized.updatedAt = now;
            configuration = std::move(normalized);
        }
    }
    publish(std::move(changed));
    if (auto written = persistCurrent(); !written)
        return std::unexpected(written.error());
    return ids;
}

std::expected<QSet<QString>, ConfigurationStore::WriteError>
ConfigurationStore::reconcileSimulatorDestinationInvalidations(const QSet<QString> &existingUDIDs)
{
    QSet<QString> cleared;
    const auto &invalidations = m_snapshot.simulatorDestinationInvalidations;
    for (auto it = invalidations.constBegin(); it != invalidations.constEnd(); ++it) {
        if (it.value() == SimulatorDestinationInvalidationKind::deletionUnconfirmed
            && existingUDIDs.contains(it.key()))
            cleared.insert(it.key());
    }
    if (cleared.isEmpty()) {
        // Nothing changed: the listing is the moment to retry a write that failed earlier.
        if (hasPendingPersistence()) {
            if (auto written = persistCurrent(); !written)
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
        for (RunnerConfiguration &configuration : changed.configurations) {
            RunDestination &destination = configuration.destination;
            if (!isOnSimulator(configuration, udid) || destination.isEligible
                || destination.ineligibilityReason != unconfirmed)
                continue;
            destination.isEligible = true;
            destination.ineligibilityReason.reset();
            if (destination.properties.value(errorPropertyKey) == unconfirmed)
                destination.properties.remove(errorPropertyKey);
            configuration.updatedAt = now;
        }
    }
    // Only a written change is published: the next listing tries again. What was asked before
    // ends first, so a failure here leaves the outcome of the last write as it was.
    waitForWrites();
    if (auto kept = m_unreadableFile.keepAside(m_clock()); !kept)
        return std::unexpected(kept.error());
    m_heldBack.reset();
    m_requestedWrite = handToWriter(changed);
    m_writer.waitUntilIdle();
    const Ended ended = m_writer.lastEnded();
    if (!ended.result) {
        m_endedWrite = ended.request;
        return std::unexpected(ended.result.error());
    }
    publish(std::move(changed));
    writeEnded(ended);
    return cleared;
}

void ConfigurationStore::publish(Snapshot snapshot)
{
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged(m_snapshot);
}

void ConfigurationStore::requestWrite(const Snapshot &snapshot)
{
    // The unreadable file is moved aside before anything is written over it; while it cannot be,
    // nothing is written and the state waits in memory.
    if (auto kept = m_unreadableFile.keepAside(m_clock()); !kept) {
        m_heldBack = kept.error();
        if (m_endedWrite == m_requestedWrite)
            settle(m_heldBack);
        return;
    }
    m_heldBack.reset();
    m_requestedWrite = handToWriter(snapshot);
}

quint64 ConfigurationStore::handToWriter(const Snapshot &snapshot)
{
    // The snapshot is shared, not copied: the writer's thread only reads it.
    return m_writer.write([encoder = m_encoder, snapshot] { return encoder->encode(snapshot); });
}

void ConfigurationStore::waitForWrites()
{
    if (m_endedWrite == m_requestedWrite)
        return;
    m_writer.waitUntilIdle();
    // Taken in now: the call that would bring it to the main thread has not come yet.
    writeEnded(m_writer.lastEnded());
}

std::expected<void, ConfigurationStore::WriteError> ConfigurationStore::persistCurrent()
{
    requestWrite(m_snapshot);
    waitForWrites();
    if (m_lastWriteError)
        return std::unexpected(*m_lastWriteError);
    return {};
}

void ConfigurationStore::writeEnded(const Ended &ended)
{
    // Told twice at most (here after a wait, and by the call from the writer's thread), and an
    // older end never undoes a newer one.
    if (ended.request <= m_endedWrite)
        return;
    m_endedWrite = ended.request;
    settle(ended.result ? m_heldBack : std::optional(ended.result.error()));
}

void ConfigurationStore::settle(const std::optional<WriteError> &error)
{
    setPersistenceState(error);
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->first > m_endedWrite) {
            ++it;
            continue;
        }
        it->second.addResult(error);
        it->second.finish();
        it = m_waiting.erase(it);
    }
}

QFuture<std::optional<ConfigurationStore::WriteError>> ConfigurationStore::written()
{
    QPromise<std::optional<WriteError>> promise;
    QFuture<std::optional<WriteError>> future = promise.future();
    promise.start();
    if (m_endedWrite == m_requestedWrite) {
        promise.addResult(m_lastWriteError);
        promise.finish();
        return future;
    }
    m_waiting.emplace_back(m_requestedWrite, std::move(promise));
    return future;
}

bool ConfigurationStore::hasPendingPersistence()
{
    waitForWrites();
    return m_hasPendingPersistence;
}

std::optional<ConfigurationStore::WriteError> ConfigurationStore::lastWriteError()
{
    waitForWrites();
    return m_lastWriteError;
}

std::expected<void, ConfigurationStore::WriteError> ConfigurationStore::retryPendingWrite()
{
    waitForWrites();
    if (!m_hasPendingPersistence)
        return {};
    return persistCurrent();
}

void ConfigurationStore::setPersistenceState(std::optional<WriteError> error)
{
    const bool pending = error.has_value();
    if (pending == m_hasPendingPersistence && error == m_lastWriteError)
        return;
    m_hasPendingPersistence = pending;
    m_lastWriteError = std::move(error);
    Q_EMIT persistenceStateChanged();
}
