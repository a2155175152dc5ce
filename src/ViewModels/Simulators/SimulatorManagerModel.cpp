/*
 * Holds the state of one simulator manager sheet: the catalog, the selection, the busy flags, the
 * status and error lines, and a lifecycle revision. Every setter stores its value, emits its own
 * signal and then `changed()`. A refresh runs from `runRefresh` to `reload`, then `list`, then
 * `applyCatalog`. `list` fetches a catalog from the service, and `applyCatalog` reconciles the
 * store and coordinator before it replaces the catalog and picks a selection. Create, duplicate
 * and delete are handed to `SimulatorCreation` and `SimulatorDeletion` with a guarded pointer,
 * which the coroutines test again after each await.
 */
#include "ViewModels/Simulators/SimulatorManagerModel.h"

#include "Services/ConfigurationStore.h"
#include "Services/SimulatorDestinationLifecycleCoordinating.h"
#include "Services/SimulatorService.h"
#include "ViewModels/Simulators/SimulatorCreation.h"
#include "ViewModels/Simulators/SimulatorDeletion.h"

SimulatorManagerModel::SimulatorManagerModel(
        XcodeInstallation xcode,
        std::optional<QString> preferredPlatform,
        std::optional<QString> initialDeviceIdentifier,
        ConfigurationStore *configurationStore,
        SimulatorManaging *simulatorService,
        SimulatorDestinationLifecycleCoordinating *destinationLifecycleCoordinator,
        std::function<void()> simulatorSetChanged,
        QObject *parent)
    : QObject(parent)
    , m_xcode(std::move(xcode))
    , m_preferredPlatform(std::move(preferredPlatform))
    , m_initialDeviceIdentifier(std::move(initialDeviceIdentifier))
    , m_store(configurationStore)
    , m_simulatorService(simulatorService)
    , m_coordinator(destinationLifecycleCoordinator)
    , m_simulatorSetChanged(std::move(simulatorSetChanged))
{
    // The lambda has `this` as its context object, so the connection ends when the model is
    // destroyed. A change for any simulator, not only a listed one, bumps the revision.
    connect(m_coordinator,
            &SimulatorDestinationLifecycleCoordinating::simulatorDestinationLifecycleChanged,
            this,
            [this] {
                // The counter only grows; views that read it see a new value for each coordinator
                // change.
                ++m_simulatorLifecycleRevision;
                Q_EMIT simulatorLifecycleRevisionChanged();
                Q_EMIT changed();
            });
}

SimulatorManagerModel::~SimulatorManagerModel() = default;

// Unlike the other setters there is no equality guard, so even an unchanged UDID emits both
// signals; each `applyCatalog` therefore announces its selection.
void SimulatorManagerModel::setSelectedDeviceID(const std::optional<QString> &udid)
{
    m_selectedDeviceID = udid;
    Q_EMIT selectedDeviceIDChanged();
    Q_EMIT changed();
}

void SimulatorManagerModel::setErrorMessage(const std::optional<QString> &message)
{
    // Identical values emit nothing; for example, two refusals with the same description notify
    // only once.
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
    Q_EMIT changed();
}

void SimulatorManagerModel::setStatusMessage(const std::optional<QString> &message)
{
    if (m_statusMessage == message)
        return;
    m_statusMessage = message;
    Q_EMIT statusMessageChanged();
    Q_EMIT changed();
}

void SimulatorManagerModel::setCatalog(const SimulatorCatalog &catalog)
{
    if (m_catalog == catalog)
        return;
    m_catalog = catalog;
    Q_EMIT catalogChanged();
    Q_EMIT changed();
}

void SimulatorManagerModel::setLoading(bool isLoading)
{
    if (m_isLoading == isLoading)
        return;
    m_isLoading = isLoading;
    Q_EMIT isLoadingChanged();
    Q_EMIT changed();
}

void SimulatorManagerModel::setWorking(bool isWorking)
{
    if (m_isWorking == isWorking)
        return;
    m_isWorking = isWorking;
    Q_EMIT isWorkingChanged();
    Q_EMIT changed();
}

void SimulatorManagerModel::setRequiresMutationReview(bool requiresMutationReview)
{
    if (m_requiresMutationReview == requiresMutationReview)
        return;
    m_requiresMutationReview = requiresMutationReview;
    Q_EMIT requiresMutationReviewChanged();
    Q_EMIT changed();
}

// An empty callback is skipped, so the owner may pass none.
void SimulatorManagerModel::notifySimulatorSetChanged() const
{
    if (m_simulatorSetChanged)
        m_simulatorSetChanged();
}

// Answers false so callers can write `co_return self->refuse(...)` in one step.
bool SimulatorManagerModel::refuse(const SimulatorManagerError &error)
{
    setErrorMessage(error.description());
    setStatusMessage(std::nullopt);
    return false;
}

bool SimulatorManagerModel::isListed(const QString &udid) const
{
    // A linear scan of the last applied catalog by exact UDID; the fresh listing is not consulted.
    return std::ranges::any_of(m_catalog.devices,
                               [&](const SimulatorDevice &device) { return device.udid == udid; });
}

// Returns a copy of the device; a selected UDID that the current catalog no longer lists yields
// none.
std::optional<SimulatorDevice> SimulatorManagerModel::selectedDevice() const
{
    if (!m_selectedDeviceID)
        return std::nullopt;
    for (const SimulatorDevice &device : m_catalog.devices) {
        if (device.udid == *m_selectedDeviceID)
            return device;
    }
    return std::nullopt;
}

bool SimulatorManagerModel::isUsedByActiveOperation(const SimulatorDevice &device) const
{
    // A null coordinator counts as not in use.
    return m_coordinator && m_coordinator->isSimulatorDestinationInUse(device.udid);
}

QList<RunnerConfiguration> SimulatorManagerModel::affectedConfigurations(
        const SimulatorDevice &device) const
{
    return SimulatorDeletion::affectedConfigurations(*this, device);
}

QString SimulatorManagerModel::deletionMessage(const SimulatorDevice &device) const
{
    return SimulatorDeletion::message(*this, device);
}

std::optional<SimulatorDeviceType> SimulatorManagerModel::suggestedDeviceType(
        const QString &runtimeIdentifier) const
{
    return SimulatorCreation::suggestedDeviceType(*this, runtimeIdentifier);
}

QString SimulatorManagerModel::suggestedDuplicateName(const SimulatorDevice &device) const
{
    // Only the catalog is passed, so the suggestion depends on listed names and not on the
    // selection.
    return SimulatorCreation::suggestedDuplicateName(m_catalog, device);
}

QCoro::Task<bool> SimulatorManagerModel::createSimulator(QString name,
                                                         QString runtimeIdentifier,
                                                         QString deviceTypeIdentifier,
                                                         std::stop_token stopToken)
{
    // `Self(this)` is a `QPointer`, which lets the helper detect that the model was destroyed
    // while it was suspended.
    return SimulatorCreation::create(Self(this),
                                     std::move(name),
                                     std::move(runtimeIdentifier),
                                     std::move(deviceTypeIdentifier),
                                     stopToken);
}

QCoro::Task<bool> SimulatorManagerModel::duplicateSimulator(SimulatorDevice source,
                                                            QString name,
                                                            std::stop_token stopToken)
{
    return SimulatorCreation::duplicate(Self(this), std::move(source), std::move(name), stopToken);
}

QCoro::Task<bool> SimulatorManagerModel::deleteSimulator(SimulatorDevice device,
                                                         std::stop_token stopToken)
{
    return SimulatorDeletion::remove(Self(this), std::move(device), stopToken);
}

QCoro::Task<> SimulatorManagerModel::refresh(std::optional<QString> selectingDeviceIdentifier,
                                             bool userInitiated,
                                             std::stop_token stopToken)
{
    // `runRefresh` is static and holds only the guarded pointer, never a raw `this`, across its
    // awaits.
    return runRefresh(Self(this), std::move(selectingDeviceIdentifier), userInitiated, stopToken);
}

QCoro::Task<> SimulatorManagerModel::runRefresh(Self self,
                                                std::optional<QString> selectingDeviceIdentifier,
                                                bool userInitiated,
                                                std::stop_token stopToken)
{
    // A busy model ignores the request silently: neither the error line nor the status line
    // changes.
    if (!self || self->isBusy())
        co_return;
    // The flag is set before the first suspension, so a refresh or mutation started meanwhile
    // finds the model busy.
    self->setLoading(true);
    self->setErrorMessage(std::nullopt);
    // A background refresh keeps the status line; for example, "Created X." stays visible after an
    // automatic reload.
    if (userInitiated)
        self->setStatusMessage(std::nullopt);

    QCoro::Task<ListingResult> reloading = reload(self, selectingDeviceIdentifier, stopToken);
    const ListingResult reloaded = co_await std::move(reloading);
    // The model may have been destroyed while the listing ran; in that case nothing is touched,
    // including the loading flag.
    if (!self)
        co_return;
    if (reloaded) {
        if (userInitiated) {
            self->setRequiresMutationReview(false);
            self->notifySimulatorSetChanged();
            self->setStatusMessage(QStringLiteral("Simulator list refreshed."));
        }
    } else if (!reloaded.error().isCancellation()) {
        // A cancelled listing leaves both lines as they were cleared above; any other failure
        // replaces the status with the error.
        self->setErrorMessage(reloaded.error().description());
        self->setStatusMessage(std::nullopt);
    }
    // Reached by every path on which the model still exists, so loading always ends.
    self->setLoading(false);
}

QCoro::Task<SimulatorManagerModel::CatalogListing> SimulatorManagerModel::list(
        Self self, std::stop_token stopToken)
{
    // A vanished model is reported as a cancellation, so callers stay quiet.
    if (!self)
        co_return std::unexpected(SimulatorListingError::cancelled());
    // The service pointer is read before the suspension, while `self` is known to be valid.
    SimulatorManaging *service = self->m_simulatorService;
    QCoro::Task<SimulatorManaging::CatalogResult> listing
            = service->simulatorCatalog(self->m_xcode, stopToken);
    SimulatorManaging::CatalogResult listed = co_await std::move(listing);
    // The model is checked again after resuming; the service's answer is discarded if the model is
    // gone.
    if (!self)
        co_return std::unexpected(SimulatorListingError::cancelled());
    if (!listed)
        co_return std::unexpected(SimulatorListingError::listing(listed.error()));
    // A listing that outlived its task is dropped, so a closed sheet's load changes nothing.
    if (stopToken.stop_requested())
        co_return std::unexpected(SimulatorListingError::cancelled());
    // The catalog is moved out of the result because the result is not used again.
    SimulatorCatalog catalog = std::move(*listed);
    co_return catalog;
}

QCoro::Task<SimulatorManagerModel::ListingResult> SimulatorManagerModel::reload(
        Self self, std::optional<QString> selectingDeviceIdentifier, std::stop_token stopToken)
{
    QCoro::Task<CatalogListing> listing = list(self, stopToken);
    const CatalogListing listed = co_await std::move(listing);
    // A listing error is passed on unchanged, whether it is a cancellation or a service failure.
    if (!listed)
        co_return std::unexpected(listed.error());
    if (!self)
        co_return std::unexpected(SimulatorListingError::cancelled());
    // If reconciliation cannot be saved, the catalog and selection on screen stay as they were.
    if (const auto applied = self->applyCatalog(*listed, selectingDeviceIdentifier); !applied)
        co_return std::unexpected(SimulatorListingError::storage(applied.error()));
    co_return ListingResult{};
}

std::expected<void, SimulatorManagerModel::WriteError> SimulatorManagerModel::applyCatalog(
        const SimulatorCatalog &catalog, const std::optional<QString> &selectingDeviceIdentifier)
{
    // Reconciliation runs before the catalog is replaced, so the store and coordinator already
    // match the listing when views redraw.
    const auto reconciled = SimulatorService::reconcileSimulatorDestinations(
            catalog.devices, *m_store, *m_coordinator);
    if (!reconciled)
        return std::unexpected(reconciled.error());
    // Taken after the listing returned, so a simulator picked while it ran stays picked.
    const std::optional<QString> remembered = m_selectedDeviceID;
    // The catalog is set before the `isListed` checks below, because `isListed` reads `m_catalog`.
    setCatalog(catalog);
    std::optional<QString> selection;
    // Example: requested "B" not listed and remembered "A" listed selects A; neither listed
    // selects the first device; an empty catalog selects none.
    if (selectingDeviceIdentifier && isListed(*selectingDeviceIdentifier))
        selection = selectingDeviceIdentifier;
    else if (remembered && isListed(*remembered))
        selection = remembered;
    else if (!catalog.devices.isEmpty())
        selection = catalog.devices.first().udid;
    setSelectedDeviceID(selection);
    return {};
}

// Used after a mutation has already succeeded, so the status line is always set, even when the
// reload fails.
QCoro::Task<> SimulatorManagerModel::reloadAfterMutation(
        Self self,
        std::optional<QString> selectingDeviceIdentifier,
        QString statusMessage,
        std::stop_token stopToken)
{
    QCoro::Task<ListingResult> reloading = reload(self, selectingDeviceIdentifier, stopToken);
    const ListingResult reloaded = co_await std::move(reloading);
    if (!self)
        co_return;
    self->setStatusMessage(statusMessage);
    // A cancelled reload leaves only the status; any other failure adds an error saying the change
    // itself went through.
    if (!reloaded && !reloaded.error().isCancellation())
        self->setErrorMessage(QStringLiteral("The simulator changed successfully, but Quillstem "
                                             "could not refresh the list: ")
                              + reloaded.error().description());
}
