// Creating, duplicating and deleting simulators, and settling what an uncertain answer of simctl
// left behind.

#include "Services/ConfigurationStore.h"
#include "Services/SimulatorDestinationInvalidationKind.h"
#include "Services/SimulatorDestinationLifecycleCoordinating.h"
#include "ViewModels/Simulators/SimulatorManagerModel.h"

namespace {

// The same rule as a command's: the name reaches simctl and the log.
std::optional<SimulatorManagerError> refusedName(const QString &trimmed)
{
    // Trimmed input like "   " is empty and is refused here, before the name rules are consulted.
    if (trimmed.isEmpty())
        return SimulatorManagerError::invalidName();
    // The name rules' own refusal is wrapped so its reason reaches the error line.
    if (const auto checked = NameRules::checkNewName(trimmed, NameRules::Subject::simulator);
        !checked)
        return SimulatorManagerError::nameRefused(checked.error());
    return std::nullopt;
}

// Starts with a space because it is appended after a finished sentence.
const QString precautionNotSaved = QStringLiteral(" Quillstem could not save that precaution: ");

// What a fresh listing shows after simctl failed to delete a simulator.
struct DeletionOutcome
{
    enum class Kind { stillAvailable, absent, unavailable, listingFailed };
    // Defaults to the listing-failed case, the only one that carries `listingError` rather than
    // `listing`.
    Kind kind = Kind::listingFailed;
    std::optional<SimulatorCatalog> listing;
    std::optional<SimulatorCatalogError> listingError;
};

// The first device with the UDID decides. The three found cases carry the listing; only
// `listingFailed` carries the catalog error.
DeletionOutcome deletionOutcome(const SimulatorManaging::CatalogResult &listed, const QString &udid)
{
    if (!listed)
        return {DeletionOutcome::Kind::listingFailed, std::nullopt, listed.error()};
    for (const SimulatorDevice &device : listed->devices) {
        if (device.udid != udid)
            continue;
        // The device's availability splits "still there" from "listed but unavailable", and the
        // two get different handling.
        return {device.isAvailable ? DeletionOutcome::Kind::stillAvailable
                                   : DeletionOutcome::Kind::unavailable,
                *listed,
                std::nullopt};
    }
    // No device has the UDID, so the deletion took effect despite simctl's failure.
    return {DeletionOutcome::Kind::absent, *listed, std::nullopt};
}

QString unconfirmedOutcome(const QString &operationWord, const QString &underlyingFailure)
{
    // No punctuation is added after the failure text, which must end the sentence itself; callers
    // append the next sentence with a leading space.
    return QStringLiteral("Quillstem could not confirm whether the simulator ") + operationWord
            + QStringLiteral(" completed after ") + underlyingFailure;
}

QString unconfirmedDeletion(const QString &name, const QString &failure)
{
    // Ends in a space so the caller can append its next sentence directly.
    return QStringLiteral("Quillstem could not confirm whether ") + name
            + QStringLiteral(" was deleted after ") + failure + QLatin1Char(' ');
}

// Write errors end their sentence; this message ends it itself.
QString withoutFullStop(QString sentence)
{
    // Only one trailing full stop is removed: "Disk full." becomes "Disk full", and the caller
    // then adds ". Keep…".
    if (sentence.endsWith(QLatin1Char('.')))
        sentence.chop(1);
    return sentence;
}

} // namespace

QCoro::Task<bool> SimulatorManagerModel::createSimulator(QString name,
                                                         QString runtimeIdentifier,
                                                         QString deviceTypeIdentifier,
                                                         std::stop_token stopToken)
{
    // Like the other two entry points below, this passes a guarded pointer so the coroutine can
    // notice the model's destruction.
    return runCreate(Self(this),
                     std::move(name),
                     std::move(runtimeIdentifier),
                     std::move(deviceTypeIdentifier),
                     stopToken);
}

QCoro::Task<bool> SimulatorManagerModel::duplicateSimulator(SimulatorDevice source,
                                                            QString name,
                                                            std::stop_token stopToken)
{
    return runDuplicate(Self(this), std::move(source), std::move(name), stopToken);
}

QCoro::Task<bool> SimulatorManagerModel::deleteSimulator(SimulatorDevice device,
                                                         std::stop_token stopToken)
{
    return runDelete(Self(this), std::move(device), stopToken);
}

// Every check before `beginMutation` runs synchronously against the last applied catalog; a
// refusal sets the error line and leaves the busy flags alone.
QCoro::Task<bool> SimulatorManagerModel::runCreate(Self self,
                                                   QString name,
                                                   QString runtimeIdentifier,
                                                   QString deviceTypeIdentifier,
                                                   std::stop_token stopToken)
{
    if (!self)
        co_return false;
    const QString trimmed = name.trimmed();
    if (const std::optional<SimulatorManagerError> refused = refusedName(trimmed))
        co_return self->refuse(*refused);
    // The runtime must be among the catalog's available runtimes and the device type among those
    // that runtime supports; a miss on either gives one combined refusal.
    const QList<SimulatorRuntime> runtimes = self->m_catalog.availableRuntimes();
    const bool runtimeAvailable
            = std::ranges::any_of(runtimes, [&](const SimulatorRuntime &runtime) {
                  return runtime.identifier == runtimeIdentifier;
              });
    const QList<SimulatorDeviceType> types
            = self->m_catalog.deviceTypesSupportedByRuntime(runtimeIdentifier);
    const bool typeSupported = std::ranges::any_of(types, [&](const SimulatorDeviceType &type) {
        return type.identifier == deviceTypeIdentifier;
    });
    if (!runtimeAvailable || !typeSupported)
        co_return self->refuse(SimulatorManagerError::missingRuntimeOrDeviceType());
    // When this yields none, `beginMutation` has already refused, found the model busy or reported
    // its listing failure, so the caller only answers false.
    QCoro::Task<std::optional<QSet<QString>>> beginning = beginMutation(self, stopToken);
    const std::optional<QSet<QString>> existing = co_await std::move(beginning);
    if (!self || !existing)
        co_return false;

    // The service pointer is read before the suspension, while `self` is known to be valid.
    SimulatorManaging *service = self->m_simulatorService;
    QCoro::Task<SimulatorManaging::MutationResult> creating = service->createSimulator(
            trimmed, deviceTypeIdentifier, runtimeIdentifier, self->m_xcode, stopToken);
    SimulatorManaging::MutationResult created = co_await std::move(creating);
    // Holds what `confirmOutcome` needs to recognise the new simulator if simctl's answer is
    // unknown, plus the status text for success.
    Expectation expectation{QStringLiteral("creation"),
                            QStringLiteral("Created ") + trimmed + QLatin1Char('.'),
                            trimmed,
                            runtimeIdentifier,
                            deviceTypeIdentifier};
    QCoro::Task<bool> finishing
            = finishMutation(self, std::move(created), expectation, *existing, stopToken);
    co_return co_await std::move(finishing);
}

QCoro::Task<bool> SimulatorManagerModel::runDuplicate(Self self,
                                                      SimulatorDevice source,
                                                      QString name,
                                                      std::stop_token stopToken)
{
    if (!self)
        co_return false;
    const QString trimmed = name.trimmed();
    if (const std::optional<SimulatorManagerError> refused = refusedName(trimmed))
        co_return self->refuse(*refused);
    // The source is checked against the catalog on screen, not against a fresh listing.
    if (!self->isListed(source.udid))
        co_return self->refuse(SimulatorManagerError::missingDevice());
    QCoro::Task<std::optional<QSet<QString>>> beginning = beginMutation(self, stopToken);
    const std::optional<QSet<QString>> existing = co_await std::move(beginning);
    if (!self || !existing)
        co_return false;

    SimulatorManaging *service = self->m_simulatorService;
    QCoro::Task<SimulatorManaging::MutationResult> cloning
            = service->cloneSimulator(source.udid, trimmed, self->m_xcode, stopToken);
    SimulatorManaging::MutationResult cloned = co_await std::move(cloning);
    // For a duplicate, the runtime and device type come from the source; if the source has no
    // device type, confirmation does not compare types.
    Expectation expectation{QStringLiteral("duplication"),
                            QStringLiteral("Duplicated ") + source.name + QStringLiteral(" as ")
                                    + trimmed + QLatin1Char('.'),
                            trimmed,
                            source.runtimeIdentifier,
                            source.deviceTypeIdentifier};
    QCoro::Task<bool> finishing
            = finishMutation(self, std::move(cloned), expectation, *existing, stopToken);
    co_return co_await std::move(finishing);
}

QCoro::Task<std::optional<QSet<QString>>> SimulatorManagerModel::beginMutation(
        Self self, std::stop_token stopToken)
{
    // Create and duplicate are blocked until a user refresh or a confirmed mutation clears the
    // flag; deletion does not pass through here.
    if (self->m_requiresMutationReview) {
        self->refuse(SimulatorManagerError::mutationReviewRequired());
        co_return std::nullopt;
    }
    // Checked and set before the first suspension, so two mutations never both begin.
    if (self->isBusy())
        co_return std::nullopt;
    // Working is set before the listing's suspension, so the whole mutation counts as busy.
    self->setWorking(true);
    self->setErrorMessage(std::nullopt);
    self->setStatusMessage(std::nullopt);
    // The last listing on screen may be old: a simulator made meanwhile by someone else must
    // not pass for ours if simctl's answer gets lost.
    QCoro::Task<CatalogListing> listing = list(self, stopToken);
    const CatalogListing listed = co_await std::move(listing);
    if (!self)
        co_return std::nullopt;
    // A failed listing ends the mutation before simctl is asked; a cancellation stays silent.
    if (!listed) {
        if (!listed.error().isCancellation())
            self->setErrorMessage(listed.error().description());
        self->setWorking(false);
        co_return std::nullopt;
    }
    // The fresh listing and the displayed catalog are merged: fresh {A, B} with displayed {A, C}
    // gives {A, B, C}, and none of those can pass for the new simulator.
    QSet<QString> existing;
    for (const SimulatorDevice &device : listed->devices)
        existing.insert(device.udid);
    for (const SimulatorDevice &device : self->m_catalog.devices)
        existing.insert(device.udid);
    co_return existing;
}

QCoro::Task<bool> SimulatorManagerModel::finishMutation(Self self,
                                                        SimulatorManaging::MutationResult result,
                                                        Expectation expectation,
                                                        QSet<QString> existingUDIDs,
                                                        std::stop_token stopToken)
{
    if (!self)
        co_return false;
    // The success value is the new simulator's UDID, which the reload selects.
    if (result) {
        QCoro::Task<> reloading
                = reloadAfterMutation(self, *result, expectation.statusText, stopToken);
        co_await std::move(reloading);
        if (!self)
            co_return false;
        // Working is cleared last, so no other operation can start while the reload and
        // notifications run.
        self->setRequiresMutationReview(false);
        self->notifySimulatorSetChanged();
        self->setWorking(false);
        co_return true;
    }
    const SimulatorMutationExecutionError &failure = result.error();
    // Only an unknown outcome is followed by a confirmation listing; the other failures are
    // reported as they are.
    if (failure.kind == SimulatorMutationExecutionError::Kind::outcomeUnknown) {
        QCoro::Task<bool> confirming = confirmOutcome(
                self, expectation, failure.description(), std::move(existingUDIDs));
        const bool confirmed = co_await std::move(confirming);
        if (!self)
            co_return false;
        self->setWorking(false);
        co_return confirmed;
    }
    // On cancellation both lines stay cleared, as `beginMutation` left them.
    if (!failure.isCancellation()) {
        self->setErrorMessage(failure.description());
        self->setStatusMessage(std::nullopt);
    }
    self->setWorking(false);
    co_return false;
}

QCoro::Task<bool> SimulatorManagerModel::confirmOutcome(Self self,
                                                        Expectation expectation,
                                                        QString underlyingFailure,
                                                        QSet<QString> existingUDIDs)
{
    // A stop source of its own: cancelling the operation (its sheet going away) must not keep
    // us from learning whether a simulator was made.
    const std::stop_source confirmation;
    // The local stop source is never stopped, so this listing runs to its end whatever happens to
    // the caller's token.
    SimulatorManaging *service = self->m_simulatorService;
    QCoro::Task<SimulatorManaging::CatalogResult> listing
            = service->simulatorCatalog(self->m_xcode, confirmation.get_token());
    const SimulatorManaging::CatalogResult listed = co_await std::move(listing);
    if (!self)
        co_return false;

    // Sets the review flag, so the next create or duplicate is refused until the user refreshes.
    const auto notRefreshed = [&](const QString &failure) {
        self->setRequiresMutationReview(true);
        self->setStatusMessage(std::nullopt);
        self->setErrorMessage(unconfirmedOutcome(expectation.operationWord, underlyingFailure)
                              + QStringLiteral(" It also could not refresh the simulator list: ")
                              + failure
                              + QStringLiteral(" Cancel and choose Refresh before trying again."));
        return false;
    };
    // A failed listing leaves the catalog on screen untouched.
    if (!listed)
        co_return notRefreshed(listed.error().description());

    QList<SimulatorDevice> matches;
    for (const SimulatorDevice &device : listed->devices) {
        // A match is a UDID outside the earlier set, the expected name ignoring case, and the
        // expected runtime; for example, "my phone" matches an expected "My Phone".
        if (existingUDIDs.contains(device.udid)
            || device.name.compare(expectation.name, Qt::CaseInsensitive) != 0
            || device.runtimeIdentifier != expectation.runtimeIdentifier)
            continue;
        // Device types are compared only when both sides have one.
        if (expectation.deviceTypeIdentifier && device.deviceTypeIdentifier
            && *device.deviceTypeIdentifier != *expectation.deviceTypeIdentifier)
            continue;
        matches.append(device);
    }
    // Only a single match is selected; zero or several leave the choice to `applyCatalog`'s
    // fallback of the kept selection or the first device.
    const std::optional<QString> selection
            = matches.size() == 1 ? std::optional(matches.first().udid) : std::nullopt;
    // A reconciliation that could not be saved gets the same message shape as a failed listing.
    if (const auto applied = self->applyCatalog(*listed, selection); !applied)
        co_return notRefreshed(applied.error().description());
    // The owner is told even without a match, since the listing may show simulators made by the
    // uncertain call.
    self->notifySimulatorSetChanged();

    if (matches.size() == 1) {
        self->setRequiresMutationReview(false);
        self->setErrorMessage(std::nullopt);
        self->setStatusMessage(expectation.statusText + QStringLiteral(" Quillstem confirmed ")
                               + matches.first().name
                               + QStringLiteral(" after an uncertain response."));
        co_return true;
    }
    // Zero or several matches both demand a review, because neither proves which simulator, if
    // any, the call made.
    self->setRequiresMutationReview(true);
    self->setStatusMessage(std::nullopt);
    // No separator before " It refreshed": the failure's own text ends the sentence.
    self->setErrorMessage(unconfirmedOutcome(expectation.operationWord, underlyingFailure)
                          + QStringLiteral(" It refreshed the list but ")
                          + (matches.isEmpty()
                                     ? QStringLiteral("did not find one new matching simulator")
                                     : QStringLiteral("found more than one new matching simulator"))
                          + QStringLiteral(". Cancel and review the list, then choose Refresh "
                                           "before trying again."));
    co_return false;
}

std::optional<SimulatorManagerError> SimulatorManagerModel::reserveForDeletion(
        const SimulatorDevice &device)
{
    // The checks run in order: in use, already reserved, then a leftover unconfirmed mark. A
    // successful reservation stays held until `runDelete` completes or releases it.
    if (m_coordinator->isSimulatorDestinationInUse(device.udid))
        return SimulatorManagerError::activeOperation(device.name);
    if (m_coordinator->isSimulatorDestinationReservedForDeletion(device.udid))
        return SimulatorManagerError::deletionInProgress(device.name);
    // An earlier deletion whose outcome stayed unknown left the simulator unavailable; deleting
    // it again is how the user settles that, so its unavailability must not block the retry.
    const auto &invalidations = m_store->snapshot().simulatorDestinationInvalidations;
    // Only the `deletionUnconfirmed` kind is restored; a plain `deleted` mark is left for the
    // reservation below to reject.
    if (const auto mark = invalidations.constFind(device.udid); mark != invalidations.cend()
        && *mark == SimulatorDestinationInvalidationKind::deletionUnconfirmed)
        m_coordinator->restoreSimulatorDestination(device.udid);
    // A reservation that still fails after these checks is reported as an earlier deletion.
    if (!m_coordinator->reserveSimulatorDestinationForDeletion(device.udid))
        return SimulatorManagerError::alreadyDeleted(device.name);
    return std::nullopt;
}

QCoro::Task<bool> SimulatorManagerModel::runDelete(Self self,
                                                   SimulatorDevice device,
                                                   std::stop_token stopToken)
{
    if (!self)
        co_return false;
    // Unlike create and duplicate, deletion has no review check and no listing before simctl runs.
    if (!self->isListed(device.udid))
        co_return self->refuse(SimulatorManagerError::missingDevice());
    // The busy test comes before the reservation, so a busy model returns false silently and holds
    // nothing.
    if (self->isBusy())
        co_return false;
    // The reservation is taken with no suspension before `setWorking`, so the in-use and reserved
    // checks and the flag change form one step.
    if (const std::optional<SimulatorManagerError> refusal = self->reserveForDeletion(device))
        co_return self->refuse(*refusal);
    self->setWorking(true);
    self->setErrorMessage(std::nullopt);
    self->setStatusMessage(std::nullopt);

    SimulatorManaging *service = self->m_simulatorService;
    QCoro::Task<SimulatorManaging::DeletionResult> deleting
            = service->deleteSimulator(device.udid, self->m_xcode, stopToken);
    const SimulatorManaging::DeletionResult deleted = co_await std::move(deleting);
    if (!self)
        co_return false;
    bool result = false;
    if (deleted) {
        // The reservation is completed before the store is marked; with no listing passed,
        // `finishDeletion` reloads by itself.
        self->m_coordinator->completeSimulatorDestinationDeletion(device.udid);
        QCoro::Task<bool> finishing = finishDeletion(self, device, std::nullopt, stopToken);
        result = co_await std::move(finishing);
    } else {
        // A failed command may still have deleted the simulator, so a fresh listing decides what
        // to do.
        QCoro::Task<bool> settling = settleFailedDeletion(self, device, deleted.error(), stopToken);
        result = co_await std::move(settling);
    }
    if (!self)
        co_return false;
    // Both branches end here, so working stays set until their reloads and store writes are done.
    self->setWorking(false);
    co_return result;
}

QCoro::Task<bool> SimulatorManagerModel::settleFailedDeletion(Self self,
                                                              SimulatorDevice device,
                                                              CommandRunnerError failure,
                                                              std::stop_token stopToken)
{
    // Its own stop source, as for an uncertain creation: what happened must be learnt.
    const std::stop_source confirmation;
    SimulatorManaging *service = self->m_simulatorService;
    QCoro::Task<SimulatorManaging::CatalogResult> listing
            = service->simulatorCatalog(self->m_xcode, confirmation.get_token());
    const SimulatorManaging::CatalogResult listed = co_await std::move(listing);
    if (!self)
        co_return false;
    // The outcome decides whether the reservation is completed or released, and whether saved
    // references are disabled.
    const DeletionOutcome outcome = deletionOutcome(listed, device.udid);
    SimulatorDestinationLifecycleCoordinating *coordinator = self->m_coordinator;
    ConfigurationStore *store = self->m_store;

    switch (outcome.kind) {
    // The simulator is gone despite the error, so this is treated as a success and reuses the
    // listing instead of listing again.
    case DeletionOutcome::Kind::absent: {
        coordinator->completeSimulatorDestinationDeletion(device.udid);
        QCoro::Task<bool> finishing = finishDeletion(self, device, outcome.listing, stopToken);
        co_return co_await std::move(finishing);
    }
    case DeletionOutcome::Kind::stillAvailable: {
        // The device stays selected. A storage error takes precedence over simctl's failure on the
        // error line, and a cancellation alone shows nothing.
        const auto applied = self->applyCatalog(*outcome.listing, device.udid);
        if (!applied)
            self->setErrorMessage(applied.error().description());
        else if (!failure.isCancellation())
            self->setErrorMessage(failure.description());
        self->setStatusMessage(std::nullopt);
        // Released rather than completed, so a retry can reserve the simulator again.
        coordinator->releaseSimulatorDestinationReservation(device.udid);
        co_return false;
    }
    case DeletionOutcome::Kind::unavailable: {
        // Treated as possibly deleted: the reservation is completed and the store is marked
        // unconfirmed, a mark that `reserveForDeletion` lifts on a retry.
        coordinator->completeSimulatorDestinationDeletion(device.udid);
        const auto recorded = store->invalidateSimulatorDestination(
                device.udid, SimulatorDestinationInvalidationKind::deletionUnconfirmed);
        self->notifySimulatorSetChanged();
        const auto applied = self->applyCatalog(*outcome.listing, device.udid);
        QString message = unconfirmedDeletion(device.name, failure.description())
                + QStringLiteral("CoreSimulator still listed the device, but reported it as "
                                 "unavailable. Saved references were disabled as a precaution.");
        // A reconciliation error is reported first; an invalidation error is added only when the
        // store still has unsaved changes.
        if (!applied)
            message += precautionNotSaved + applied.error().description();
        else if (store->hasPendingPersistence() && !recorded)
            message += precautionNotSaved + recorded.error().description();
        self->setErrorMessage(message);
        self->setStatusMessage(std::nullopt);
        co_return false;
    }
    case DeletionOutcome::Kind::listingFailed: {
        // The same precaution as the unavailable case, but no listing is applied, so the catalog
        // on screen stays as it was.
        coordinator->completeSimulatorDestinationDeletion(device.udid);
        const auto recorded = store->invalidateSimulatorDestination(
                device.udid, SimulatorDestinationInvalidationKind::deletionUnconfirmed);
        self->notifySimulatorSetChanged();
        QString message = unconfirmedDeletion(device.name, failure.description())
                + QStringLiteral("Quillstem also could not refresh the simulator list: ")
                + outcome.listingError->description()
                + QStringLiteral(" Saved references were disabled as a precaution.");
        // Unlike the unavailable case, an invalidation error is reported whether or not the store
        // has unsaved changes.
        if (!recorded)
            message += precautionNotSaved + recorded.error().description();
        self->setErrorMessage(message);
        self->setStatusMessage(std::nullopt);
        co_return false;
    }
    }
    // Reached only if the outcome kind is outside the four handled above.
    co_return false;
}

QCoro::Task<bool> SimulatorManagerModel::finishDeletion(Self self,
                                                        SimulatorDevice device,
                                                        std::optional<SimulatorCatalog> listing,
                                                        std::stop_token stopToken)
{
    ConfigurationStore *store = self->m_store;
    // The store is marked `deleted` before the reload, so the reload's reconciliation already sees
    // the mark.
    const auto recorded = store->invalidateSimulatorDestination(
            device.udid, SimulatorDestinationInvalidationKind::deleted);
    self->notifySimulatorSetChanged();
    const QString status = QStringLiteral("Deleted ") + device.name + QLatin1Char('.');
    // A listing is present only in the "absent" case; it is applied with no requested selection,
    // so the kept selection or the first device wins.
    if (listing) {
        const auto applied = self->applyCatalog(*listing, std::nullopt);
        self->setStatusMessage(status);
        if (!applied)
            self->setErrorMessage(QStringLiteral("The simulator was deleted, but Quillstem could "
                                                 "not refresh the list: ")
                                  + applied.error().description());
    } else {
        QCoro::Task<> reloading = reloadAfterMutation(self, std::nullopt, status, stopToken);
        co_await std::move(reloading);
        if (!self)
            co_return false;
    }
    if (store->hasPendingPersistence()) {
        self->setStatusMessage(std::nullopt);
        // A pending save overrides the success message and returns false. When the invalidation
        // itself succeeded, a fixed phrase stands in for its error text.
        self->setErrorMessage(
                QStringLiteral("Deleted ") + device.name
                + QStringLiteral(", but Quillstem could not save the unavailable destination "
                                 "state: ")
                + withoutFullStop(recorded ? QStringLiteral("Unknown persistence error")
                                           : recorded.error().description())
                + QStringLiteral(". Keep Quillstem open, correct the storage problem, and refresh "
                                 "to retry."));
        co_return false;
    }
    // The deletion happened and its state is saved, so the sheet may close.
    co_return true;
}
