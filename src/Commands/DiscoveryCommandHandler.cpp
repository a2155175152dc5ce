/*
 * Answers "discover" by settling the choices one at a time and returning everything known so far.
 * A choice that cannot be settled ends the walk with a success, not an error. Xcode installations
 * are discovered on every call. The chosen Xcode comes from the request's reference or, without
 * one, from defaultXcode. Schemes are listed only for one Xcode and exactly one container, and
 * destinations only once a scheme is requested or is the only one. The services are copied into
 * locals before awaiting, and each suspension is followed by caller-left and QPointer checks.
 */
#include "DiscoveryCommandHandler.h"

#include "Commands/SelectionResolvers.h"

#include <QPointer>

DiscoveryCommandHandler::DiscoveryCommandHandler(CommandHandlerContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{ }

QuillstemCommandGroup DiscoveryCommandHandler::group() const
{
    return QuillstemCommandGroup::discovery;
}

QCoro::Task<DiscoveryCommandHandler::Result> DiscoveryCommandHandler::handle(
        QuillstemCommandRequest request, std::stop_token callerLeft)
{
    // The group has a single command; every other name is unknown.
    if (request.command != QuillstemCommandName::discover)
        co_return std::unexpected(unknownCommand());
    co_return co_await discover(request, callerLeft);
}

QCoro::Task<DiscoveryCommandHandler::Result> DiscoveryCommandHandler::discover(
        QuillstemCommandRequest request, std::stop_token callerLeft)
{
    if (!request.projectPath)
        co_return std::unexpected(ServiceError::invalidArguments(
                QStringLiteral("discover requires a project path.")));
    const QPointer<DiscoveryCommandHandler> self(this);
    const XcodeDiscoveryService xcodeDiscovery = m_context.xcodeDiscovery;
    const XcodeProjectService projectService = m_context.projectService;

    const QList<XcodeInstallation> installations
            = co_await xcodeDiscovery.discoverInstallations(callerLeft);
    // A discovery stopped half way lists installations without versions: not an answer.
    if (callerLeft.stop_requested())
        co_return std::unexpected(ServiceError::cancelled());
    // Stays empty when no reference is given and defaultXcode finds none; the answer then stops
    // after installations and containers.
    std::optional<XcodeInstallation> xcode;
    if (request.xcodeReference) {
        // Even a blank reference goes through the resolver, which refuses to guess.
        const auto resolved = co_await SelectionResolvers::resolveXcode(
                request.xcodeReference, installations, xcodeDiscovery, callerLeft);
        if (callerLeft.stop_requested())
            co_return std::unexpected(ServiceError::cancelled());
        if (!resolved)
            co_return std::unexpected(resolved.error());
        xcode = *resolved;
    } else if (const auto chosen = SelectionResolvers::defaultXcode(installations)) {
        xcode = *chosen;
    }
    // Checked once after both branches, since either may have suspended.
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());

    const auto containers = m_context.projectDiscovery.discoverContainers(
            CommandHandlerContext::projectLocation(*request.projectPath));
    if (!containers)
        co_return std::unexpected(ServiceError::from(containers.error()));

    QuillstemCommandDiscovery discovery;
    for (const XcodeInstallation &installation : installations)
        discovery.xcodes.append(QuillstemCommandXcode::from(installation));
    for (const ProjectContainer &container : *containers)
        discovery.containers.append(QuillstemCommandContainer::from(container));
    // The selected Xcode is reported by its developer directory.
    if (xcode)
        discovery.selectedXcodePath = xcode->developerDirectory;
    if (containers->size() == 1)
        discovery.selectedProjectPath = containers->first().path;
    // request is a coroutine parameter, so the reference captured here stays valid until the last
    // co_return.
    const auto answer = [&request](QuillstemCommandDiscovery found) {
        QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
        response.discovery = std::move(found);
        return response;
    };
    // For example, two containers or no Xcode give a success with only installations, containers
    // and any selections made so far.
    if (!xcode || containers->size() != 1)
        co_return answer(std::move(discovery));
    const ProjectContainer container = containers->first();

    const auto listing = co_await projectService.listSchemes(
            *xcode, container.path, container.kind, callerLeft);
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    if (callerLeft.stop_requested())
        co_return std::unexpected(ServiceError::cancelled());
    if (!listing)
        co_return std::unexpected(ServiceError::from(listing.error()));
    // Schemes and build configurations are reported even when no scheme ends up chosen.
    discovery.schemes = listing->schemes;
    discovery.buildConfigurations = listing->buildConfigurations;
    QString scheme;
    // A requested scheme that does not resolve is an error, not a partial answer.
    if (request.scheme) {
        const auto resolved = SelectionResolvers::resolveScheme(
                request.scheme, listing->schemes, container.path);
        if (!resolved)
            co_return std::unexpected(resolved.error());
        scheme = *resolved;
    } else if (listing->schemes.size() == 1) {
        // Unlike creating a configuration, discovery does not take the scheme named like the
        // container: it lists the schemes and lets the client choose.
        scheme = listing->schemes.first();
    } else {
        // Zero or several schemes with none requested: the answer lists the schemes but no
        // destinations.
        co_return answer(std::move(discovery));
    }

    const auto destinations = co_await projectService.destinations(
            *xcode, container.path, container.kind, scheme, callerLeft);
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    if (callerLeft.stop_requested())
        co_return std::unexpected(ServiceError::cancelled());
    if (!destinations)
        co_return std::unexpected(ServiceError::from(destinations.error()));
    for (const RunDestination &destination : *destinations)
        discovery.destinations.append(QuillstemCommandDestination::from(destination));
    // The scheme is reported as selected only once its destinations have been listed.
    discovery.selectedScheme = scheme;
    co_return answer(std::move(discovery));
}
