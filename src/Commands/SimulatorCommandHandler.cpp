/*
 * Routes the three simulator commands and provides the steps they share: picking one Xcode
 * installation and, optionally, its saved configuration, then fetching that installation's
 * simulator catalog and reconciling saved simulator destinations against it. A listing runs
 * handle, listSimulators, listedSimulators, then resolveSimulatorContext and reconciledCatalog in
 * turn; creating and cloning reuse listedSimulators without a stop token. After the awaits that
 * reach discovery or the simulator service, a QPointer to the handler and the caller's token are
 * checked before members are touched. A destroyed handler becomes appUnavailable and a departed
 * caller becomes cancelled.
 */
#include "SimulatorCommandHandler.h"

#include "Commands/SelectionResolvers.h"
#include "Services/ConfigurationStore.h"
#include "Services/SimulatorManaging.h"
#include "Services/SimulatorService.h"

#include <QPointer>

SimulatorCommandHandler::SimulatorCommandHandler(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

QuillstemCommandGroup SimulatorCommandHandler::group() const
{
    return QuillstemCommandGroup::simulators;
}

QCoro::Task<SimulatorCommandHandler::Result> SimulatorCommandHandler::handle(
        QuillstemCommandRequest request, std::stop_token callerLeft)
{
    // Only listing receives the caller's token. Create and clone run to completion whatever the
    // caller does, so a retry under the same id finds what the first call made. Any other command
    // falls through to the refusal below, which names it in its wire text.
    switch (request.command) {
    case QuillstemCommandName::listSimulators:
        co_return co_await listSimulators(request, callerLeft);
    case QuillstemCommandName::createSimulator:
        co_return co_await createSimulator(request);
    case QuillstemCommandName::cloneSimulator:
        co_return co_await cloneSimulator(request);
    default:
        break;
    }
    co_return std::unexpected(ServiceError::invalidArguments(
            QStringLiteral("The command ") + toWireText(request.command)
            + QStringLiteral(" is not a simulator command.")));
}

QCoro::Task<std::expected<SimulatorCommandContext, ServiceError>>
SimulatorCommandHandler::resolveSimulatorContext(QuillstemCommandRequest request,
                                                 std::stop_token callerLeft)
{
    const std::optional<QString> configurationReference
            = SelectionResolvers::trimmedReference(request.configurationReference);
    const std::optional<QString> xcodeReference
            = SelectionResolvers::trimmedReference(request.xcodeReference);
    // The rule applies to the trimmed references, so both must be present after trimming for the
    // request to be refused.
    if (configurationReference && xcodeReference)
        co_return std::unexpected(ServiceError::invalidArguments(
                QStringLiteral("Choose either a Quillstem configuration or an explicit Xcode for "
                               "simulator commands, not both.")));
    // A named configuration skips discovery entirely; its stored installation is used even if it
    // has since been removed.
    if (configurationReference) {
        const auto configuration = SelectionResolvers::resolveConfiguration(
                configurationReference, m_services.configurationStore->snapshot());
        if (!configuration)
            co_return std::unexpected(configuration.error());
        co_return SimulatorCommandContext{configuration->xcode, *configuration};
    }
    // Only when no Xcode reference was given. Without an active configuration, discovery still
    // runs and resolveXcode chooses among the discovered installations with no reference.
    if (!xcodeReference) {
        // The active configuration's Xcode as stored, even when it is no longer installed.
        if (const std::optional<RunnerConfiguration> active
            = m_services.configurationStore->activeConfiguration())
            co_return SimulatorCommandContext{active->xcode, *active};
    }

    // The guard and a local copy of the discovery service are taken before the first suspension,
    // so nothing after the awaits reads m_services through a handler that may be gone.
    const QPointer<SimulatorCommandHandler> self(this);
    const XcodeDiscoveryService discovery = m_services.xcodeDiscovery;
    const QList<XcodeInstallation> installations
            = co_await discovery.discoverInstallations(callerLeft);
    const auto xcode = co_await SelectionResolvers::resolveXcode(
            xcodeReference, installations, discovery, callerLeft);
    // The order decides which failure is reported: a destroyed handler outranks cancellation, and
    // cancellation outranks a resolution error, so a caller that left never sees "no such Xcode".
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    if (callerLeft.stop_requested())
        co_return std::unexpected(ServiceError::cancelled());
    if (!xcode)
        co_return std::unexpected(xcode.error());
    co_return SimulatorCommandContext{*xcode, std::nullopt};
}

QCoro::Task<SimulatorCommandHandler::Result> SimulatorCommandHandler::listSimulators(
        QuillstemCommandRequest request, std::stop_token callerLeft)
{
    // A context or catalog failure passes through unchanged. On success, the response carries both
    // the installation and its reconciled catalog.
    const auto listed = co_await listedSimulators(request, callerLeft);
    if (!listed)
        co_return std::unexpected(listed.error());
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.simulatorCatalog
            = QuillstemCommandSimulatorCatalog::from(listed->context.xcode, listed->catalog);
    co_return response;
}

QCoro::Task<std::expected<SimulatorCommandHandler::ListedSimulators, ServiceError>>
SimulatorCommandHandler::listedSimulators(QuillstemCommandRequest request,
                                          std::stop_token callerLeft)
{
    const QPointer<SimulatorCommandHandler> self(this);
    const auto context = co_await resolveSimulatorContext(request, callerLeft);
    if (!context)
        co_return std::unexpected(context.error());
    // The context step may have awaited discovery, so the handler is checked again before its
    // services are used for the catalog.
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    const auto catalog = co_await reconciledCatalog(context->xcode, callerLeft);
    if (!catalog)
        co_return std::unexpected(catalog.error());
    co_return ListedSimulators{*context, *catalog};
}

QCoro::Task<std::expected<SimulatorCatalog, ServiceError>>
SimulatorCommandHandler::reconciledCatalog(XcodeInstallation xcode, std::stop_token callerLeft)
{
    const QPointer<SimulatorCommandHandler> self(this);
    // The shared_ptr copy keeps the simulator service alive across the await even if the handler
    // is destroyed meanwhile.
    const std::shared_ptr<SimulatorManaging> simulators = m_services.simulatorService;
    const SimulatorManaging::CatalogResult catalog
            = co_await simulators->simulatorCatalog(xcode, callerLeft);
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    if (callerLeft.stop_requested())
        co_return std::unexpected(ServiceError::cancelled());
    if (!catalog)
        co_return std::unexpected(ServiceError::from(catalog.error()));
    // Reconciliation runs only after the handler and stop checks pass, so a cancelled listing
    // changes no saved destination. Its value is discarded: only a failure matters, and it fails
    // the command even though the catalog was fetched.
    const auto reconciled = SimulatorService::reconcileSimulatorDestinations(
            catalog->devices, *m_services.configurationStore, *m_services.lifecycleCoordinator);
    if (!reconciled)
        co_return std::unexpected(ServiceError::from(reconciled.error()));
    co_return *catalog;
}
