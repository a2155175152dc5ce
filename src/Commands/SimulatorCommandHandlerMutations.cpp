/*
 * Implements create and clone as two phases run by the idempotency store. The prepare phase checks
 * the request, lists the chosen installation's simulators and resolves everything simctl will
 * need. The execute phase calls the simulator service and builds the response. createSimulator and
 * cloneSimulator hand the store a closure that prepares, and a successful preparation is captured
 * into an execute closure that the store calls next. A preparation error means nothing was made,
 * while once the tool returns a UDID a fresh listing only enriches the success and never turns it
 * into a failure.
 */
#include "Commands/SelectionResolvers.h"
#include "Commands/SimulatorCatalogSelection.h"
#include "Models/ControlCharacters.h"
#include "Models/JsonTextForms.h"
#include "Models/NameRules.h"
#include "Models/RunDestinationKind.h"
#include "Services/SimulatorManaging.h"
#include "SimulatorCommandHandler.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// "8-4-4-4-12" hexadecimal digits in either case, as upper-case text.
std::optional<QString> canonicalUUID(const QString &text)
{
    // Parsing and then formatting again gives a lower-case UDID and its upper-case spelling the
    // same text, so either form can serve as a clone source.
    const std::optional<QUuid> uuid = Json::parseUuid(text);
    if (!uuid)
        return std::nullopt;
    return Json::formatUuid(*uuid);
}

QStringList availableSimulatorSuggestions(const QList<SimulatorDevice> &devices)
{
    QStringList suggestions;
    // Only available devices are offered, in catalog order; names are escaped for control
    // characters and UDIDs are shown as listed.
    for (const SimulatorDevice &device : devices) {
        if (device.isAvailable)
            suggestions.append(ControlCharacters::escaped(device.name) + QStringLiteral(": ")
                               + device.udid);
    }
    return suggestions;
}

// The success once the tool made the simulator `known.udid`: the listed device when a listing
// taken afterwards shows it, else what the command itself knows. The message always names the
// prepared name and the UDID the tool printed.
QuillstemCommandResponse madeSimulatorResponse(const QuillstemCommandRequest &request,
                                               const XcodeInstallation &xcode,
                                               const QuillstemCommandSimulator &known,
                                               const std::optional<QString> &sourceUDID,
                                               const std::optional<SimulatorDevice> &listed)
{
    // Whether a source UDID is present is the only thing that decides clone versus create, both
    // for this message and for the mutation kind below.
    const QString message = sourceUDID ? QStringLiteral("Cloned persistent simulator %1 (%2).")
                                       : QStringLiteral("Created persistent simulator %1 (%2).");
    QuillstemCommandResponse response
            = QuillstemCommandResponse::success(request, message.arg(known.name, known.udid));
    // listed.has_value() records whether the simulator shown came from a listing or only from what
    // the command knew; the other two flags are the same for every successful create or clone.
    response.simulatorResult = QuillstemCommandSimulatorResult{
            sourceUDID ? QuillstemCommandSimulatorMutation::clone
                       : QuillstemCommandSimulatorMutation::create,
            QuillstemCommandXcode::from(xcode),
            listed ? QuillstemCommandSimulator::from(*listed) : known,
            sourceUDID,
            true,
            listed.has_value(),
            false};
    return response;
}

// The new simulator's name of a create or clone ("simulator create requires a nonempty name."),
// checked like every name a user gives.
std::expected<QString, ServiceError> newSimulatorName(const QuillstemCommandRequest &request,
                                                      const QString &verb)
{
    // The name is returned trimmed; an absent or blank name gives, for the verb "clone",
    // "simulator clone requires a nonempty name."
    const std::optional<QString> name = SelectionResolvers::trimmedReference(request.simulatorName);
    if (!name)
        return std::unexpected(ServiceError::invalidArguments(
                QStringLiteral("simulator %1 requires a nonempty name.").arg(verb)));
    // The name rule's own description becomes the message of an invalid-arguments error.
    if (const auto checked = NameRules::checkNewName(*name, NameRules::Subject::simulator);
        !checked)
        return std::unexpected(ServiceError::invalidArguments(checked.error().description()));
    return *name;
}

} // namespace

QCoro::Task<QuillstemCommandResponse> SimulatorCommandHandler::createSimulator(
        QuillstemCommandRequest request)
{
    // The store calls this closure only when no record exists yet for the request id; a repeated
    // id is answered from its record instead.
    return m_mutationRecords.run(request, [this, request] { return prepareCreation(request); });
}

QCoro::Task<QuillstemCommandResponse> SimulatorCommandHandler::cloneSimulator(
        QuillstemCommandRequest request)
{
    return m_mutationRecords.run(request, [this, request] { return prepareCloning(request); });
}

QCoro::Task<std::expected<SimulatorCommandHandler::Prepared, ServiceError>>
SimulatorCommandHandler::prepareCreation(QuillstemCommandRequest request)
{
    // A preparation failure is returned as is, and the store then frees the key, because nothing
    // was created.
    const auto prepared = co_await prepareSimulatorCreate(request);
    if (!prepared)
        co_return std::unexpected(prepared.error());
    // The store runs this only while it, and so this handler, still exists.
    co_return Prepared{[this, prepared = *prepared, request] {
        return executeSimulatorCreate(prepared, request);
    }};
}

QCoro::Task<std::expected<SimulatorCommandHandler::Prepared, ServiceError>>
SimulatorCommandHandler::prepareCloning(QuillstemCommandRequest request)
{
    const auto prepared = co_await prepareSimulatorClone(request);
    if (!prepared)
        co_return std::unexpected(prepared.error());
    // The prepared clone and the request are copied into the closure, so the execute step sees
    // exactly what preparation resolved, whenever the store calls it.
    co_return Prepared{[this, prepared = *prepared, request] {
        return executeSimulatorClone(prepared, request);
    }};
}

QCoro::Task<std::expected<PreparedSimulatorCreate, ServiceError>>
SimulatorCommandHandler::prepareSimulatorCreate(QuillstemCommandRequest request)
{
    // Any source, even an empty string, is refused, since presence alone is tested.
    if (request.simulatorSourceIdentifier)
        co_return std::unexpected(ServiceError::invalidArguments(
                QStringLiteral("simulator create does not accept a clone source.")));
    // The name is checked before anything is listed, so a bad name costs no discovery or simctl
    // call.
    const std::expected<QString, ServiceError> name = newSimulatorName(request, u"create"_s);
    if (!name)
        co_return std::unexpected(name.error());

    // No stop token is passed, and this listing also reconciles saved destinations before anything
    // is created.
    const auto listed = co_await listedSimulators(request);
    if (!listed)
        co_return std::unexpected(listed.error());
    const SimulatorCommandContext &context = listed->context;
    const SimulatorCatalog &catalog = listed->catalog;

    // The runtime is resolved first because the device type must be one that runtime supports;
    // both fall back to the configured simulator only when it is listed and available.
    const std::optional<SimulatorDevice> configured
            = SimulatorCatalogSelection::configuredSimulator(context.configuration,
                                                             catalog.devices);
    const auto runtime = SimulatorCatalogSelection::resolveSimulatorRuntime(
            request.simulatorRuntimeReference, catalog, configured);
    if (!runtime)
        co_return std::unexpected(runtime.error());
    const auto deviceType = SimulatorCatalogSelection::resolveSimulatorDeviceType(
            request.simulatorDeviceTypeReference, *runtime, catalog, configured);
    if (!deviceType)
        co_return std::unexpected(deviceType.error());
    // The context carries the installation, so execution creates in the same simulator set that
    // was just listed.
    co_return PreparedSimulatorCreate{context, *name, *runtime, *deviceType};
}

QCoro::Task<SimulatorCommandHandler::ExecuteResult> SimulatorCommandHandler::executeSimulatorCreate(
        PreparedSimulatorCreate prepared, QuillstemCommandRequest request)
{
    // The guard is checked only after simctl returns: the tool call itself always completes.
    const QPointer<SimulatorCommandHandler> self(this);
    const std::shared_ptr<SimulatorManaging> simulators = m_services.simulatorService;
    const SimulatorManaging::MutationResult udid
            = co_await simulators->createSimulator(prepared.name,
                                                   prepared.deviceType.identifier,
                                                   prepared.runtime.identifier,
                                                   prepared.context.xcode);
    // The service's error goes to the store untouched; the store frees the key only for an error
    // of kind notStarted and reports any other as an outcome it cannot confirm.
    if (!udid)
        co_return std::unexpected(udid.error());
    // Built from the prepared runtime and device type, this record stands in when the follow-up
    // listing fails or does not show the new UDID.
    QuillstemCommandSimulator known;
    known.udid = *udid;
    known.name = prepared.name;
    known.runtimeIdentifier = prepared.runtime.identifier;
    known.runtimeName = prepared.runtime.name;
    known.deviceTypeIdentifier = prepared.deviceType.identifier;
    known.deviceTypeName = prepared.deviceType.name;
    known.productFamily = prepared.deviceType.productFamily;
    std::optional<SimulatorDevice> listed;
    // When the handler is gone, no listing runs and the success is built from the known record
    // alone.
    if (self)
        listed = co_await listedNewSimulator(prepared.context.xcode, *udid);
    co_return madeSimulatorResponse(request, prepared.context.xcode, known, std::nullopt, listed);
}

QCoro::Task<std::expected<PreparedSimulatorClone, ServiceError>>
SimulatorCommandHandler::prepareSimulatorClone(QuillstemCommandRequest request)
{
    // Any runtime or device type reference, even an empty one, is refused, because a clone keeps
    // its source's.
    if (request.simulatorRuntimeReference || request.simulatorDeviceTypeReference)
        co_return std::unexpected(ServiceError::invalidArguments(
                QStringLiteral("simulator clone preserves the source runtime and device type.")));
    const std::expected<QString, ServiceError> name = newSimulatorName(request, u"clone"_s);
    if (!name)
        co_return std::unexpected(name.error());

    const auto listed = co_await listedSimulators(request);
    if (!listed)
        co_return std::unexpected(listed.error());
    const SimulatorCommandContext &context = listed->context;
    const SimulatorCatalog &catalog = listed->catalog;

    // Not the configured simulator of a creation: an unavailable source is reported, not skipped.
    std::optional<QString> sourceText
            = SelectionResolvers::trimmedReference(request.simulatorSourceIdentifier);
    // With no explicit source, only a configuration whose destination is a simulator supplies one;
    // its identifier is used whether or not that simulator is available.
    if (!sourceText && context.configuration
        && context.configuration->destination.kind() == RunDestinationKind::simulator)
        sourceText = context.configuration->destination.identifier;
    // Text that is not a UUID counts as no source: "--source iPhone" gets
    // simulator_source_required, with the available simulators as suggestions.
    const std::optional<QString> udid = sourceText ? canonicalUUID(*sourceText) : std::nullopt;
    if (!udid)
        co_return std::unexpected(ServiceError{
                QStringLiteral("simulator_source_required"),
                QStringLiteral("Simulator clone requires --source <exact-udid> or a simulator "
                               "configuration."),
                availableSimulatorSuggestions(catalog.devices)});

    // The first listed device whose UDID equals the canonical text is the source; an unavailable
    // match is refused without suggestions, and no match lists the available simulators.
    for (const SimulatorDevice &device : catalog.devices) {
        if (!SelectionResolvers::namesEqual(device.udid, *udid))
            continue;
        if (!device.isAvailable)
            co_return std::unexpected(ServiceError{
                    QStringLiteral("simulator_unavailable"),
                    ControlCharacters::escaped(device.name) + QStringLiteral(" (") + device.udid
                            + QStringLiteral(") is not available for cloning."),
                    {}});
        // The source device is kept whole, because its runtime and device type describe the clone.
        co_return PreparedSimulatorClone{context, *name, device};
    }
    co_return std::unexpected(
            ServiceError{QStringLiteral("simulator_not_found"),
                         QStringLiteral("No simulator in ") + context.xcode.displayName()
                                 + QStringLiteral(" has UDID ") + *udid + QLatin1Char('.'),
                         availableSimulatorSuggestions(catalog.devices)});
}

QCoro::Task<SimulatorCommandHandler::ExecuteResult> SimulatorCommandHandler::executeSimulatorClone(
        PreparedSimulatorClone prepared, QuillstemCommandRequest request)
{
    const QPointer<SimulatorCommandHandler> self(this);
    const std::shared_ptr<SimulatorManaging> simulators = m_services.simulatorService;
    // The source UDID is passed as the catalog lists it, not in its canonical form.
    const SimulatorManaging::MutationResult udid = co_await simulators->cloneSimulator(
            prepared.source.udid, prepared.name, prepared.context.xcode);
    if (!udid)
        co_return std::unexpected(udid.error());
    QuillstemCommandSimulator known;
    known.udid = *udid;
    known.name = prepared.name;
    // The clone's runtime and device type are recorded from the source, since the tool copies
    // them.
    known.runtimeIdentifier = prepared.source.runtimeIdentifier;
    known.runtimeName = prepared.source.runtimeName;
    known.deviceTypeIdentifier = prepared.source.deviceTypeIdentifier;
    known.deviceTypeName = prepared.source.deviceTypeName;
    known.productFamily = prepared.source.productFamily;
    std::optional<SimulatorDevice> listed;
    if (self)
        listed = co_await listedNewSimulator(prepared.context.xcode, *udid);
    // Passing the source UDID makes the response report a clone.
    co_return madeSimulatorResponse(
            request, prepared.context.xcode, known, prepared.source.udid, listed);
}

// Lists again without a stop token, reconciling once more, and returns the first device whose UDID
// matches the one the tool printed.
QCoro::Task<std::optional<SimulatorDevice>> SimulatorCommandHandler::listedNewSimulator(
        XcodeInstallation xcode, QString udid)
{
    // A listing that fails after the tool succeeded only leaves the record as the command knew
    // it; the simulator was made all the same.
    const auto catalog = co_await reconciledCatalog(xcode);
    if (!catalog)
        co_return std::nullopt;
    for (const SimulatorDevice &device : catalog->devices) {
        if (SelectionResolvers::namesEqual(device.udid, udid))
            co_return device;
    }
    co_return std::nullopt;
}
