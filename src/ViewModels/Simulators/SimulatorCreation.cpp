/*
 * Creates or duplicates a simulator for the manager model as coroutines. Each one checks the
 * request, takes the model's busy state, runs the simctl mutation through the model's service, and
 * then brings the model's catalog in line with the result. Both entry points share begin, which
 * refreshes the listing and records every UDID known before the mutation. Both also share finish,
 * which reloads on success or, when the outcome is unknown, passes to confirmOutcome to look for a
 * single new matching device. After each co_await the model handle is tested again, because it can
 * be empty by then. The file also suggests a device type and a duplicate name.
 */
#include "ViewModels/Simulators/SimulatorCreation.h"

#include "ViewModels/Simulators/SimulatorManagerModel.h"

namespace {

// The same rule as a command's: the name reaches simctl and the log.
std::optional<SimulatorManagerError> refusedName(const QString &trimmed)
{
    // An empty name is refused as invalid before NameRules is consulted. Otherwise the rule's own
    // error is wrapped in a nameRefused error.
    if (trimmed.isEmpty())
        return SimulatorManagerError::invalidName();
    if (const auto checked = NameRules::checkNewName(trimmed, NameRules::Subject::simulator);
        !checked)
        return SimulatorManagerError::nameRefused(checked.error());
    return std::nullopt;
}

QString unconfirmedOutcome(const QString &operationWord, const QString &underlyingFailure)
{
    // The failure text follows "after " directly. For example, "creation" gives "…whether the
    // simulator creation completed after " followed by the failure's description.
    return QStringLiteral("Quillstem could not confirm whether the simulator ") + operationWord
            + QStringLiteral(" completed after ") + underlyingFailure;
}

} // namespace

QCoro::Task<bool> SimulatorCreation::create(Model model,
                                            QString name,
                                            QString runtimeIdentifier,
                                            QString deviceTypeIdentifier,
                                            std::stop_token stopToken)
{
    // With no model, the coroutine returns false and refuses nothing, since there is nowhere to
    // report.
    if (!model)
        co_return false;
    // The trimmed name is used for validation, the service call and the expectation alike.
    const QString trimmed = name.trimmed();
    if (const std::optional<SimulatorManagerError> refused = refusedName(trimmed))
        co_return model->refuse(*refused);
    // Checked against the catalog on screen, before begin's fresh listing. A refusal here leaves
    // the working flag untouched.
    const QList<SimulatorRuntime> runtimes = model->m_catalog.availableRuntimes();
    const bool runtimeAvailable
            = std::ranges::any_of(runtimes, [&](const SimulatorRuntime &runtime) {
                  return runtime.identifier == runtimeIdentifier;
              });
    const QList<SimulatorDeviceType> types
            = model->m_catalog.deviceTypesSupportedByRuntime(runtimeIdentifier);
    const bool typeSupported = std::ranges::any_of(types, [&](const SimulatorDeviceType &type) {
        return type.identifier == deviceTypeIdentifier;
    });
    if (!runtimeAvailable || !typeSupported)
        co_return model->refuse(SimulatorManagerError::missingRuntimeOrDeviceType());
    // begin gives nullopt when review is required, when the model is busy, or when the listing
    // fails. In each case it has already reported whatever it reports, so this returns false.
    QCoro::Task<std::optional<QSet<QString>>> beginning = begin(model, stopToken);
    const std::optional<QSet<QString>> existing = co_await std::move(beginning);
    if (!model || !existing)
        co_return false;

    SimulatorManaging *service = model->m_simulatorService;
    QCoro::Task<SimulatorManaging::MutationResult> creating = service->createSimulator(
            trimmed, deviceTypeIdentifier, runtimeIdentifier, model->m_xcode, stopToken);
    SimulatorManaging::MutationResult created = co_await std::move(creating);
    // Built after the mutation. finish uses the status text on success, and confirmOutcome uses
    // the name, runtime and type to recognize the new device.
    Expectation expectation{QStringLiteral("creation"),
                            QStringLiteral("Created ") + trimmed + QLatin1Char('.'),
                            trimmed,
                            runtimeIdentifier,
                            deviceTypeIdentifier};
    QCoro::Task<bool> finishing
            = finish(model, std::move(created), expectation, *existing, stopToken);
    co_return co_await std::move(finishing);
}

QCoro::Task<bool> SimulatorCreation::duplicate(Model model,
                                               SimulatorDevice source,
                                               QString name,
                                               std::stop_token stopToken)
{
    if (!model)
        co_return false;
    const QString trimmed = name.trimmed();
    if (const std::optional<SimulatorManagerError> refused = refusedName(trimmed))
        co_return model->refuse(*refused);
    // The source must still be in the model's listing. Otherwise the request is refused as a
    // missing device.
    if (!model->isListed(source.udid))
        co_return model->refuse(SimulatorManagerError::missingDevice());
    QCoro::Task<std::optional<QSet<QString>>> beginning = begin(model, stopToken);
    const std::optional<QSet<QString>> existing = co_await std::move(beginning);
    if (!model || !existing)
        co_return false;

    SimulatorManaging *service = model->m_simulatorService;
    QCoro::Task<SimulatorManaging::MutationResult> cloning
            = service->cloneSimulator(source.udid, trimmed, model->m_xcode, stopToken);
    SimulatorManaging::MutationResult cloned = co_await std::move(cloning);
    // The clone is expected to carry the source's runtime and device type. A source whose type is
    // unknown leaves the type out of the matching in confirmOutcome.
    Expectation expectation{QStringLiteral("duplication"),
                            QStringLiteral("Duplicated ") + source.name + QStringLiteral(" as ")
                                    + trimmed + QLatin1Char('.'),
                            trimmed,
                            source.runtimeIdentifier,
                            source.deviceTypeIdentifier};
    QCoro::Task<bool> finishing
            = finish(model, std::move(cloned), expectation, *existing, stopToken);
    co_return co_await std::move(finishing);
}

QCoro::Task<std::optional<QSet<QString>>> SimulatorCreation::begin(Model model,
                                                                   std::stop_token stopToken)
{
    // Unlike the busy case below, a required review is reported as an error, so the user learns
    // why nothing started.
    if (model->m_requiresMutationReview) {
        model->refuse(SimulatorManagerError::mutationReviewRequired());
        co_return std::nullopt;
    }
    // Checked and set before the first suspension, so two mutations never both begin.
    if (model->isBusy())
        co_return std::nullopt;
    // The working flag is set and both messages are cleared before the first suspension.
    model->setWorking(true);
    model->setErrorMessage(std::nullopt);
    model->setStatusMessage(std::nullopt);
    // The last listing on screen may be old: a simulator made meanwhile by someone else must
    // not pass for ours if simctl's answer gets lost.
    QCoro::Task<SimulatorManagerModel::CatalogListing> listing
            = SimulatorManagerModel::list(model, stopToken);
    const SimulatorManagerModel::CatalogListing listed = co_await std::move(listing);
    if (!model)
        co_return std::nullopt;
    // A cancelled listing shows no error. Any other failure shows its description. Either way the
    // working flag is cleared, since finish will not run.
    if (!listed) {
        if (!listed.error().isCancellation())
            model->setErrorMessage(listed.error().description());
        model->setWorking(false);
        co_return std::nullopt;
    }
    // The union of the fresh listing and the catalog on screen. For example, a device still shown
    // but already gone from simctl still counts as existing and can never pass for the new one.
    QSet<QString> existing;
    for (const SimulatorDevice &device : listed->devices)
        existing.insert(device.udid);
    for (const SimulatorDevice &device : model->m_catalog.devices)
        existing.insert(device.udid);
    co_return existing;
}

QCoro::Task<bool> SimulatorCreation::finish(Model model,
                                            SimulatorManaging::MutationResult result,
                                            Expectation expectation,
                                            QSet<QString> existingUDIDs,
                                            std::stop_token stopToken)
{
    if (!model)
        co_return false;
    // On success the model reloads with the status text, clears any pending review, announces the
    // changed set, and only then clears the working flag.
    if (result) {
        QCoro::Task<> reloading = SimulatorManagerModel::reloadAfterMutation(
                model, *result, expectation.statusText, stopToken);
        co_await std::move(reloading);
        if (!model)
            co_return false;
        model->setRequiresMutationReview(false);
        model->notifySimulatorSetChanged();
        model->setWorking(false);
        co_return true;
    }
    const SimulatorMutationExecutionError &failure = result.error();
    // The mutation may or may not have happened. confirmOutcome decides the result, and the
    // operation's stopToken is not passed on.
    if (failure.kind == SimulatorMutationExecutionError::Kind::outcomeUnknown) {
        QCoro::Task<bool> confirming = confirmOutcome(
                model, expectation, failure.description(), std::move(existingUDIDs));
        const bool confirmed = co_await std::move(confirming);
        if (!model)
            co_return false;
        model->setWorking(false);
        co_return confirmed;
    }
    // A cancellation leaves both messages as they are. Any other failure replaces the status with
    // its description.
    if (!failure.isCancellation()) {
        model->setErrorMessage(failure.description());
        model->setStatusMessage(std::nullopt);
    }
    model->setWorking(false);
    co_return false;
}

QCoro::Task<bool> SimulatorCreation::confirmOutcome(Model model,
                                                    Expectation expectation,
                                                    QString underlyingFailure,
                                                    QSet<QString> existingUDIDs)
{
    // A stop source of its own: cancelling the operation (its sheet going away) must not keep
    // us from learning whether a simulator was made.
    const std::stop_source confirmation;
    SimulatorManaging *service = model->m_simulatorService;
    QCoro::Task<SimulatorManaging::CatalogResult> listing
            = service->simulatorCatalog(model->m_xcode, confirmation.get_token());
    const SimulatorManaging::CatalogResult listed = co_await std::move(listing);
    if (!model)
        co_return false;

    // Every failure to refresh ends the same way: review becomes required, the status is cleared,
    // and the combined message tells the user to refresh before trying again.
    const auto notRefreshed = [&](const QString &failure) {
        model->setRequiresMutationReview(true);
        model->setStatusMessage(std::nullopt);
        model->setErrorMessage(unconfirmedOutcome(expectation.operationWord, underlyingFailure)
                               + QStringLiteral(" It also could not refresh the simulator list: ")
                               + failure
                               + QStringLiteral(" Cancel and choose Refresh before trying again."));
        return false;
    };
    if (!listed)
        co_return notRefreshed(listed.error().description());

    QList<SimulatorDevice> matches;
    // Example: expecting "Test" on runtime R, a device "test" on R that is absent from
    // existingUDIDs matches. A "Test" listed before begin does not. Device types are compared only
    // when both sides know one.
    for (const SimulatorDevice &device : listed->devices) {
        if (existingUDIDs.contains(device.udid)
            || device.name.compare(expectation.name, Qt::CaseInsensitive) != 0
            || device.runtimeIdentifier != expectation.runtimeIdentifier)
            continue;
        if (expectation.deviceTypeIdentifier && device.deviceTypeIdentifier
            && *device.deviceTypeIdentifier != *expectation.deviceTypeIdentifier)
            continue;
        matches.append(device);
    }
    // A device is selected only when exactly one match is found. Otherwise the applied catalog
    // keeps no particular selection from here.
    const std::optional<QString> selection
            = matches.size() == 1 ? std::optional(matches.first().udid) : std::nullopt;
    // A catalog that was listed but could not be applied is treated like a failed refresh.
    if (const auto applied = model->applyCatalog(*listed, selection); !applied)
        co_return notRefreshed(applied.error().description());
    // Announced even when the outcome stays unconfirmed, because the model now holds a new
    // catalog.
    model->notifySimulatorSetChanged();

    if (matches.size() == 1) {
        model->setRequiresMutationReview(false);
        model->setErrorMessage(std::nullopt);
        // Uses the matched device's own name, which may differ in case from the name requested.
        model->setStatusMessage(expectation.statusText + QStringLiteral(" Quillstem confirmed ")
                                + matches.first().name
                                + QStringLiteral(" after an uncertain response."));
        co_return true;
    }
    // With no match or several matches, review stays required, so begin refuses further mutations
    // until something clears it.
    model->setRequiresMutationReview(true);
    model->setStatusMessage(std::nullopt);
    // No separator before " It refreshed": the failure's own text ends the sentence.
    model->setErrorMessage(
            unconfirmedOutcome(expectation.operationWord, underlyingFailure)
            + QStringLiteral(" It refreshed the list but ")
            + (matches.isEmpty() ? QStringLiteral("did not find one new matching simulator")
                                 : QStringLiteral("found more than one new matching simulator"))
            + QStringLiteral(". Cancel and review the list, then choose Refresh "
                             "before trying again."));
    co_return false;
}

std::optional<SimulatorDeviceType> SimulatorCreation::suggestedDeviceType(
        const SimulatorManagerModel &model, const QString &runtimeIdentifier)
{
    // Order of preference: first the selected device's type, if this runtime supports it. Next,
    // the first supported type whose product family contains "iPhone", ignoring case. Next, the
    // first supported type. Otherwise nullopt, when the runtime supports no types.
    const QList<SimulatorDeviceType> supported
            = model.catalog().deviceTypesSupportedByRuntime(runtimeIdentifier);
    if (const std::optional<SimulatorDevice> selected = model.selectedDevice();
        selected && selected->deviceTypeIdentifier) {
        for (const SimulatorDeviceType &type : supported) {
            if (type.identifier == *selected->deviceTypeIdentifier)
                return type;
        }
    }
    for (const SimulatorDeviceType &type : supported) {
        if (type.productFamily.contains(QStringLiteral("iPhone"), Qt::CaseInsensitive))
            return type;
    }
    if (!supported.isEmpty())
        return supported.first();
    return std::nullopt;
}

QString SimulatorCreation::suggestedDuplicateName(const SimulatorCatalog &catalog,
                                                  const SimulatorDevice &device)
{
    QSet<QString> taken;
    // Names are compared in lower case, so "phone copy" already blocks "Phone Copy".
    for (const SimulatorDevice &listed : catalog.devices)
        taken.insert(listed.name.toLower());
    const QString base = device.name + QStringLiteral(" Copy");
    if (!taken.contains(base.toLower()))
        return base;
    // Example: with "Phone Copy" and "Phone Copy 2" taken, the result is "Phone Copy 3". The set
    // is finite, so the loop always ends.
    for (int counter = 2;; ++counter) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(counter);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}
