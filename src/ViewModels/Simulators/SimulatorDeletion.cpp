/*
 * Runs a simulator deletion against the manager model. remove checks that the device is listed and
 * the model idle, reserves the UDID with the lifecycle coordinator, marks the model working and
 * awaits the service's delete. A success goes to finish, which records the UDID as deleted in the
 * store and refreshes the list. A failure goes to settleFailure, which lists the simulators again
 * to learn whether the device is gone, still available or unavailable. After each await the
 * QPointer model is checked again, since the model can be destroyed while a task is suspended.
 * affectedConfigurations and message build the confirmation text from the saved configurations
 * that target the UDID.
 */
#include "ViewModels/Simulators/SimulatorDeletion.h"

#include "Models/RunDestinationKind.h"
#include "Models/StandardOrder.h"
#include "Services/ConfigurationStore.h"
#include "Services/SimulatorDestinationInvalidationKind.h"
#include "Services/SimulatorDestinationLifecycleCoordinating.h"
#include "Services/SimulatorManaging.h"
#include "ViewModels/Simulators/SimulatorManagerModel.h"

namespace {

// Appended after a sentence that already ended, so it opens with a space; used when applying the
// catalog or recording the invalidation failed.
const QString precautionNotSaved = QStringLiteral(" Quillstem could not save that precaution: ");

// What a fresh listing shows after simctl failed to delete a simulator.
struct DeletionOutcome
{
    // listingFailed is the default, and it is the only kind that carries listingError instead of a
    // listing.
    enum class Kind { stillAvailable, absent, unavailable, listingFailed };
    Kind kind = Kind::listingFailed;
    std::optional<SimulatorCatalog> listing;
    std::optional<SimulatorCatalogError> listingError;
};

// A failed listing gives listingFailed with its error. Otherwise the first device whose UDID
// matches decides between stillAvailable and unavailable, and no match gives absent. The listing
// travels with every found case, so callers can apply it without listing again.
DeletionOutcome deletionOutcome(const SimulatorManaging::CatalogResult &listed, const QString &udid)
{
    if (!listed)
        return {DeletionOutcome::Kind::listingFailed, std::nullopt, listed.error()};
    for (const SimulatorDevice &device : listed->devices) {
        if (device.udid != udid)
            continue;
        return {device.isAvailable ? DeletionOutcome::Kind::stillAvailable
                                   : DeletionOutcome::Kind::unavailable,
                *listed,
                std::nullopt};
    }
    return {DeletionOutcome::Kind::absent, *listed, std::nullopt};
}

// Ends with a space so the caller's next sentence follows directly.
QString unconfirmedDeletion(const QString &name, const QString &failure)
{
    return QStringLiteral("Quillstem could not confirm whether ") + name
            + QStringLiteral(" was deleted after ") + failure + QLatin1Char(' ');
}

// Write errors end their sentence; this message ends it itself.
QString withoutFullStop(QString sentence)
{
    // For example "Disk full." becomes "Disk full", so the ". Keep…" that finish appends does not
    // double the stop.
    if (sentence.endsWith(QLatin1Char('.')))
        sentence.chop(1);
    return sentence;
}

} // namespace

// The checks run in order: a vanished model gives false, an unlisted UDID gives a missingDevice
// refusal, a busy model gives false silently, and a refused reservation gives the model's refusal.
QCoro::Task<bool> SimulatorDeletion::remove(Model model,
                                            SimulatorDevice device,
                                            std::stop_token stopToken)
{
    if (!model)
        co_return false;
    if (!model->isListed(device.udid))
        co_return model->refuse(SimulatorManagerError::missingDevice());
    if (model->isBusy())
        co_return false;
    if (const std::optional<SimulatorManagerError> refusal = reserve(*model, device))
        co_return model->refuse(*refusal);
    model->setWorking(true);
    model->setErrorMessage(std::nullopt);
    model->setStatusMessage(std::nullopt);

    SimulatorManaging *service = model->m_simulatorService;
    QCoro::Task<SimulatorManaging::DeletionResult> deleting
            = service->deleteSimulator(device.udid, model->m_xcode, stopToken);
    const SimulatorManaging::DeletionResult deleted = co_await std::move(deleting);
    // The model can be destroyed during the delete, so nothing touches it once it is gone.
    if (!model)
        co_return false;
    bool result = false;
    if (deleted) {
        // The coordinator learns of the completion before finish records the deleted mark in the
        // store.
        model->m_coordinator->completeSimulatorDestinationDeletion(device.udid);
        QCoro::Task<bool> finishing = finish(model, device, std::nullopt, stopToken);
        result = co_await std::move(finishing);
    } else {
        QCoro::Task<bool> settling = settleFailure(model, device, deleted.error(), stopToken);
        result = co_await std::move(settling);
    }
    if (!model)
        co_return false;
    // isWorking is cleared only here, after finish or settleFailure, so the model stays busy
    // through a confirming listing or reload.
    model->setWorking(false);
    co_return result;
}

// Checks run in order: a run in use, then an existing reservation, then the restore of a
// deletionUnconfirmed mark, then the reservation itself. A refused reservation is reported as
// alreadyDeleted.
std::optional<SimulatorManagerError> SimulatorDeletion::reserve(SimulatorManagerModel &model,
                                                                const SimulatorDevice &device)
{
    if (model.m_coordinator->isSimulatorDestinationInUse(device.udid))
        return SimulatorManagerError::activeOperation(device.name);
    if (model.m_coordinator->isSimulatorDestinationReservedForDeletion(device.udid))
        return SimulatorManagerError::deletionInProgress(device.name);
    // An earlier deletion whose outcome stayed unknown left the simulator unavailable; deleting
    // it again is how the user settles that, so its unavailability must not block the retry.
    const auto &invalidations = model.m_store->snapshot().simulatorDestinationInvalidations;
    if (const auto mark = invalidations.constFind(device.udid); mark != invalidations.cend()
        && *mark == SimulatorDestinationInvalidationKind::deletionUnconfirmed)
        model.m_coordinator->restoreSimulatorDestination(device.udid);
    if (!model.m_coordinator->reserveSimulatorDestinationForDeletion(device.udid))
        return SimulatorManagerError::alreadyDeleted(device.name);
    return std::nullopt;
}

QCoro::Task<bool> SimulatorDeletion::settleFailure(Model model,
                                                   SimulatorDevice device,
                                                   CommandRunnerError failure,
                                                   std::stop_token stopToken)
{
    // Its own stop source, as for an uncertain creation: what happened must be learnt.
    const std::stop_source confirmation;
    // The caller's stopToken reaches only finish's reload; the confirming listing runs on the
    // local source's token.
    SimulatorManaging *service = model->m_simulatorService;
    QCoro::Task<SimulatorManaging::CatalogResult> listing
            = service->simulatorCatalog(model->m_xcode, confirmation.get_token());
    const SimulatorManaging::CatalogResult listed = co_await std::move(listing);
    if (!model)
        co_return false;
    const DeletionOutcome outcome = deletionOutcome(listed, device.udid);
    SimulatorDestinationLifecycleCoordinating *coordinator = model->m_coordinator;
    ConfigurationStore *store = model->m_store;

    switch (outcome.kind) {
    // The tool failed but the simulator is gone, so this is handled as a success, and finish gets
    // the listing and applies it instead of reloading.
    case DeletionOutcome::Kind::absent: {
        coordinator->completeSimulatorDestinationDeletion(device.udid);
        QCoro::Task<bool> finishing = finish(model, device, outcome.listing, stopToken);
        co_return co_await std::move(finishing);
    }
    // Nothing was deleted. The listing is applied with the selection kept on this UDID. The error
    // line shows the apply failure if there was one, else the tool's failure, and a cancellation
    // leaves it as remove cleared it. The reservation is released so the user can try again.
    case DeletionOutcome::Kind::stillAvailable: {
        const auto applied = model->applyCatalog(*outcome.listing, device.udid);
        if (!applied)
            model->setErrorMessage(applied.error().description());
        else if (!failure.isCancellation())
            model->setErrorMessage(failure.description());
        model->setStatusMessage(std::nullopt);
        coordinator->releaseSimulatorDestinationReservation(device.udid);
        co_return false;
    }
    // Completed for the coordinator but marked deletionUnconfirmed, so a later reserve restores
    // the destination and lets the user retry. A failed record is reported only when the store
    // still has persistence pending.
    case DeletionOutcome::Kind::unavailable: {
        coordinator->completeSimulatorDestinationDeletion(device.udid);
        const auto recorded = store->invalidateSimulatorDestination(
                device.udid, SimulatorDestinationInvalidationKind::deletionUnconfirmed);
        model->notifySimulatorSetChanged();
        const auto applied = model->applyCatalog(*outcome.listing, device.udid);
        QString message = unconfirmedDeletion(device.name, failure.description())
                + QStringLiteral("CoreSimulator still listed the device, but reported it as "
                                 "unavailable. Saved references were disabled as a precaution.");
        if (!applied)
            message += precautionNotSaved + applied.error().description();
        else if (store->hasPendingPersistence() && !recorded)
            message += precautionNotSaved + recorded.error().description();
        model->setErrorMessage(message);
        model->setStatusMessage(std::nullopt);
        co_return false;
    }
    // The same precautionary mark as for an unavailable device, with no catalog to apply. The
    // message carries the listing's own error, which deletionOutcome always sets for this kind.
    case DeletionOutcome::Kind::listingFailed: {
        coordinator->completeSimulatorDestinationDeletion(device.udid);
        const auto recorded = store->invalidateSimulatorDestination(
                device.udid, SimulatorDestinationInvalidationKind::deletionUnconfirmed);
        model->notifySimulatorSetChanged();
        QString message = unconfirmedDeletion(device.name, failure.description())
                + QStringLiteral("Quillstem also could not refresh the simulator list: ")
                + outcome.listingError->description()
                + QStringLiteral(" Saved references were disabled as a precaution.");
        if (!recorded)
            message += precautionNotSaved + recorded.error().description();
        model->setErrorMessage(message);
        model->setStatusMessage(std::nullopt);
        co_return false;
    }
    }
    // Reached only if kind holds none of the enumerators.
    co_return false;
}

// Records the deleted mark, then either applies the given listing with no selection or, when there
// is none, reloads with the status line. Persistence still pending afterwards turns the result
// into an error line and false.
QCoro::Task<bool> SimulatorDeletion::finish(Model model,
                                            SimulatorDevice device,
                                            std::optional<SimulatorCatalog> listing,
                                            std::stop_token stopToken)
{
    ConfigurationStore *store = model->m_store;
    const auto recorded = store->invalidateSimulatorDestination(
            device.udid, SimulatorDestinationInvalidationKind::deleted);
    model->notifySimulatorSetChanged();
    const QString status = QStringLiteral("Deleted ") + device.name + QLatin1Char('.');
    // A listing comes only from settleFailure's absent case; a clean delete passes none and so
    // reloads.
    if (listing) {
        const auto applied = model->applyCatalog(*listing, std::nullopt);
        model->setStatusMessage(status);
        if (!applied)
            model->setErrorMessage(QStringLiteral("The simulator was deleted, but Quillstem could "
                                                  "not refresh the list: ")
                                   + applied.error().description());
    } else {
        QCoro::Task<> reloading = SimulatorManagerModel::reloadAfterMutation(
                model, std::nullopt, status, stopToken);
        co_await std::move(reloading);
        if (!model)
            co_return false;
    }
    // This is decided by the store's pending state, not by recorded alone, so a write that failed
    // earlier and is still unsaved also blocks success.
    if (store->hasPendingPersistence()) {
        model->setStatusMessage(std::nullopt);
        model->setErrorMessage(
                QStringLiteral("Deleted ") + device.name
                + QStringLiteral(", but Quillstem could not save the unavailable destination "
                                 "state: ")
                + withoutFullStop(recorded ? QStringLiteral("Unknown persistence error")
                                           : recorded.error().description())
                + QStringLiteral(". Keep Quillstem open, correct the storage problem, and refresh "
                                 "to retry."));
        co_return false;
    }
    co_return true;
}

// Selects simulator destinations whose identifier is the device's UDID, sorted by configuration
// name through StandardOrder.
QList<RunnerConfiguration> SimulatorDeletion::affectedConfigurations(
        const SimulatorManagerModel &model, const SimulatorDevice &device)
{
    QList<RunnerConfiguration> affected;
    // A configuration already marked unavailable keeps its identifier, so it still counts.
    for (const RunnerConfiguration &configuration : model.m_store->snapshot().configurations) {
        if (configuration.destination.kind() == RunDestinationKind::simulator
            && configuration.destination.identifier == device.udid)
            affected.append(configuration);
    }
    StandardOrder::sortBy(affected,
                          [](const RunnerConfiguration &c) { return QStringView(c.name); });
    return affected;
}

// With two affected configurations "A" and "B", the message gains a paragraph ending
// "configurations will keep this destination as unavailable until you choose a replacement: A, B."
QString SimulatorDeletion::message(const SimulatorManagerModel &model,
                                   const SimulatorDevice &device)
{
    QString message = QStringLiteral(
            "This permanently removes the simulator, its installed apps, settings, and local data "
            "from CoreSimulator. Other Xcode projects and developer tools may also reference it.");
    const QList<RunnerConfiguration> affected = affectedConfigurations(model, device);
    if (affected.isEmpty())
        return message;
    QStringList names;
    for (const RunnerConfiguration &configuration : affected)
        names.append(configuration.name);
    message += QStringLiteral("\n\nThe following Quillstem configuration");
    // Plural for zero is never built, because an empty list returned above.
    if (affected.size() != 1)
        message += QLatin1Char('s');
    message += QStringLiteral(" will keep this destination as unavailable until you choose a "
                              "replacement: ")
            + names.join(QStringLiteral(", ")) + QLatin1Char('.');
    return message;
}
