#include "ConfigurationStore.h"

#include "Models/StandardOrder.h"

#include <algorithm>

namespace {

const QString errorPropertyKey = QStringLiteral("error");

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
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_file(paths.configurationsFile(), std::move(dataWriter), m_clock)
{
    connect(&m_file,
            &ConfigurationFile::persistenceStateChanged,
            this,
            &ConfigurationStore::persistenceStateChanged);
    load();
}

ConfigurationStore::~ConfigurationStore()
{
    // While the store is whole: the write's end may still tell of a changed persistence state.
    m_file.waitForWrites();
}

void ConfigurationStore::load()
{
    std::optional<Snapshot> loaded = m_file.read();
    if (!loaded)
        return;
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
    m_file.requestWrite(m_snapshot);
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
    m_file.requestWrite(m_snapshot);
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
    m_file.requestWrite(m_snapshot);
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
    if (auto written = m_file.writeAndWait(m_snapshot); !written)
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
    if (auto written = m_file.writeBeforePublishing(changed, [&] { publish(std::move(changed)); });
        !written)
        return std::unexpected(written.error());
    return cleared;
}

void ConfigurationStore::publish(Snapshot snapshot)
{
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged(m_snapshot);
}

std::expected<void, ConfigurationStore::WriteError> ConfigurationStore::retryPendingWrite()
{
    if (!m_file.hasPendingPersistence())
        return {};
    return m_file.writeAndWait(m_snapshot);
}
