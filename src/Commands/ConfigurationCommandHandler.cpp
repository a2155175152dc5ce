/*
 * Serves the configuration commands. handle sends each request to one method by its command name
 * and refuses any other name. The three commands that change the store (activate, create, delete)
 * make the change on the main thread and then await storeWritten. pendingWriteError turns a failed
 * write into the reply's error, so a change is reported as done only once it is on disk. After
 * every suspension a QPointer check stops the coroutine if the handler was destroyed meanwhile,
 * and createConfiguration also checks whether the caller left. Creation settles Xcode, then the
 * container, scheme, destination and build configuration, each resolved against listings made with
 * the choices before it.
 */
#include "ConfigurationCommandHandler.h"

#include "Commands/SelectionResolvers.h"
#include "Models/ControlCharacters.h"
#include "Models/NameRules.h"
#include "Services/ConfigurationStore.h"
#include "Services/LaunchInputRules.h"
#include "Services/UnwrittenConfiguration.h"

#include <QDateTime>
#include <QPointer>

#include <QCoro/QCoroFuture>

namespace {

// Everything the new configuration takes from the request as it is, checked before any listing
// runs: a name that could break a line of the log, or a value a child would receive cut short.
std::optional<ServiceError> refusedConfigurationInput(const QuillstemCommandRequest &request)
{
    // A name for which trimmedReference gives no value is not checked here; createConfiguration
    // then builds one from the scheme and destination it resolves.
    if (const std::optional<QString> name
        = SelectionResolvers::trimmedReference(request.configurationName)) {
        if (const auto checked = NameRules::checkNewName(*name, NameRules::Subject::configuration);
            !checked)
            return ServiceError::invalidArguments(checked.error().description());
    }
    // The checks run in a fixed order and the first failure's description becomes the whole
    // message. A request with both a bad environment and bad launch arguments reports only the
    // environment.
    if (const auto checked = LaunchInputRules::checkEnvironment(request.environment); !checked)
        return ServiceError::invalidArguments(checked.error().description());
    if (const auto checked = LaunchInputRules::checkLaunchArguments(request.launchArguments);
        !checked)
        return ServiceError::invalidArguments(checked.error().description());
    return std::nullopt;
}

} // namespace

ConfigurationCommandHandler::ConfigurationCommandHandler(CommandHandlerContext context,
                                                         QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{ }

QuillstemCommandGroup ConfigurationCommandHandler::group() const
{
    return QuillstemCommandGroup::configurations;
}

// Only createConfiguration receives callerLeft; the other commands run to their end once started.
// showConfiguration does not suspend, so its result is returned without co_await.
QCoro::Task<ConfigurationCommandHandler::Result> ConfigurationCommandHandler::handle(
        QuillstemCommandRequest request, std::stop_token callerLeft)
{
    switch (request.command) {
    case QuillstemCommandName::listConfigurations:
        co_return co_await listConfigurations(request);
    case QuillstemCommandName::showConfiguration:
        co_return showConfiguration(request);
    case QuillstemCommandName::activateConfiguration:
        co_return co_await activateConfiguration(request);
    case QuillstemCommandName::createConfiguration:
        co_return co_await createConfiguration(request, callerLeft);
    case QuillstemCommandName::deleteConfiguration:
        co_return co_await deleteConfiguration(request);
    default:
        break;
    }
    // Commands of other groups fall out of the switch into the unknown-command error.
    co_return std::unexpected(unknownCommand());
}

QCoro::Task<ConfigurationCommandHandler::Result> ConfigurationCommandHandler::listConfigurations(
        QuillstemCommandRequest request) const
{
    // The active ID is read on the main thread before the worker starts, so the worker needs
    // nothing from the store but the copied list.
    const ConfigurationStore::Snapshot &snapshot = m_context.configurationStore->snapshot();
    const RunnerConfiguration *active = snapshot.activeConfiguration();
    const std::optional<QUuid> activeID = active ? std::optional(active->id) : std::nullopt;
    // The init-capture copies the snapshot's list into the lambda, which runs on Qt's thread pool.
    // A change made to the store while it converts does not show in this answer.
    QFuture<QList<QuillstemCommandConfiguration>> converting = QtFuture::makeReadyFuture().then(
            QtFuture::Launch::Async, [stored = snapshot.configurations, activeID] {
                QList<QuillstemCommandConfiguration> listed;
                listed.reserve(stored.size());
                for (const RunnerConfiguration &configuration : stored)
                    listed.append(QuillstemCommandConfiguration::from(configuration, activeID));
                return listed;
            });
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.configurations = co_await converting;
    co_return response;
}

ConfigurationCommandHandler::Result ConfigurationCommandHandler::showConfiguration(
        const QuillstemCommandRequest &request) const
{
    // A reference that does not resolve returns the context's error unchanged.
    const auto configuration = m_context.resolveConfiguration(request.configurationReference);
    if (!configuration)
        return std::unexpected(configuration.error());
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.configuration = m_context.commandConfiguration(*configuration);
    return response;
}

QCoro::Task<ConfigurationCommandHandler::Result> ConfigurationCommandHandler::activateConfiguration(
        QuillstemCommandRequest request)
{
    const auto configuration = m_context.resolveConfiguration(request.configurationReference);
    if (!configuration)
        co_return std::unexpected(configuration.error());
    // When the store refuses activation, the reply names the configuration's destination as
    // unavailable.
    if (!m_context.configurationStore->activateConfiguration(configuration->id))
        co_return std::unexpected(
                ServiceError::destinationUnavailable(configuration->destination.name));
    // Taken before the first suspension: if the handler is destroyed while the write is pending,
    // the coroutine answers appUnavailable instead of reading m_context.
    const QPointer<ConfigurationCommandHandler> self(this);
    const std::optional<PrivateFiles::WriteError> failure = co_await storeWritten();
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    if (std::optional<ServiceError> error = pendingWriteError(failure))
        co_return std::unexpected(*error);
    // The name is escaped before it goes into the message, as in every reply text built from a
    // stored name here.
    QuillstemCommandResponse response = QuillstemCommandResponse::success(
            request,
            QStringLiteral("Activated ") + ControlCharacters::escaped(configuration->name)
                    + QLatin1Char('.'));
    response.configuration = m_context.commandConfiguration(*configuration);
    co_return response;
}

QCoro::Task<ConfigurationCommandHandler::Result> ConfigurationCommandHandler::createConfiguration(
        QuillstemCommandRequest request, std::stop_token callerLeft)
{
    // Checked before anything else, so a request without a path starts no Xcode tool.
    if (!request.projectPath)
        co_return std::unexpected(ServiceError::invalidArguments(
                QStringLiteral("config create requires a project path.")));
    // Refused input returns before discovery, so a bad value costs no tool run.
    if (std::optional<ServiceError> refused = refusedConfigurationInput(request))
        co_return std::unexpected(*refused);
    const QPointer<ConfigurationCommandHandler> self(this);
    // The services are copied into locals, so the calls awaited below run on objects this frame
    // owns even if the handler goes away. Only after resuming does the self check decide whether
    // to go on.
    const XcodeDiscoveryService xcodeDiscovery = m_context.xcodeDiscovery;
    const XcodeProjectService projectService = m_context.projectService;

    // A client that gave up retries, and its retry makes the configuration it asked for: the
    // request it abandoned must not make a second one of the same name.
    const QList<XcodeInstallation> installations
            = co_await xcodeDiscovery.discoverInstallations(callerLeft);
    const auto xcode = co_await SelectionResolvers::resolveXcode(
            request.xcodeReference, installations, xcodeDiscovery, callerLeft);
    // After each await the order is: handler gone, then caller left, then the step's own error. A
    // listing cut short by the caller is therefore reported as cancelled, whatever error it
    // returned.
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    if (callerLeft.stop_requested())
        co_return std::unexpected(ServiceError::cancelled());
    if (!xcode)
        co_return std::unexpected(xcode.error());

    // Container discovery does not suspend, so no self or stop check follows it.
    const auto containers = m_context.projectDiscovery.discoverContainers(
            CommandHandlerContext::projectLocation(*request.projectPath));
    if (!containers)
        co_return std::unexpected(ServiceError::from(containers.error()));
    // With several containers, every path goes into the error's third field so the client can
    // retry with one of them.
    if (containers->size() > 1) {
        QStringList paths;
        for (const ProjectContainer &container : *containers)
            paths.append(container.path);
        co_return std::unexpected(
                ServiceError{QStringLiteral("ambiguous_selection"),
                             QStringLiteral("More than one Xcode container was found. Pass a "
                                            "specific .xcworkspace or .xcodeproj path."),
                             paths});
    }
    const ProjectContainer container = containers->first();

    // One listing supplies both the schemes and the build configurations resolved below.
    const auto listing = co_await projectService.listSchemes(
            *xcode, container.path, container.kind, callerLeft);
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    if (callerLeft.stop_requested())
        co_return std::unexpected(ServiceError::cancelled());
    if (!listing)
        co_return std::unexpected(ServiceError::from(listing.error()));
    const auto scheme
            = SelectionResolvers::resolveScheme(request.scheme, listing->schemes, container.path);
    if (!scheme)
        co_return std::unexpected(scheme.error());

    // Destinations depend on the resolved scheme, so they are listed only after it is settled.
    const auto destinations = co_await projectService.destinations(
            *xcode, container.path, container.kind, *scheme, callerLeft);
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    if (callerLeft.stop_requested())
        co_return std::unexpected(ServiceError::cancelled());
    if (!destinations)
        co_return std::unexpected(ServiceError::from(destinations.error()));
    const auto destination
            = SelectionResolvers::resolveDestination(request.destinationReference, *destinations);
    if (!destination)
        co_return std::unexpected(destination.error());
    // Read after the listings: a simulator deleted while they ran is seen here.
    if (destination->kind() == RunDestinationKind::simulator
        && m_context.configurationStore->snapshot().simulatorDestinationInvalidations.contains(
                destination->identifier))
        co_return std::unexpected(ServiceError::destinationUnavailable(destination->name));
    // Resolved last from the earlier listing; none of the resolvers from here on suspend.
    const auto buildConfiguration = SelectionResolvers::resolveBuildConfiguration(
            request.buildConfiguration, listing->buildConfigurations);
    if (!buildConfiguration)
        co_return std::unexpected(buildConfiguration.error());

    // The store has not seen this value yet; nothing is saved until after the write wait below.
    RunnerConfiguration configuration;
    configuration.id = QUuid::createUuid();
    // With no usable name the default is the scheme, a space, an em dash, a space and the
    // destination name. For example, scheme App and destination iPhone 15 give "App — iPhone 15".
    // A derived name is not put through NameRules.
    configuration.name
            = SelectionResolvers::trimmedReference(request.configurationName)
                      .value_or(*scheme + QStringLiteral(" \u2014 ") + destination->name);
    configuration.xcode = *xcode;
    configuration.container = container;
    configuration.scheme = *scheme;
    configuration.destination = *destination;
    configuration.buildConfiguration = *buildConfiguration;
    // Defaults for settings the request leaves out: scheme launch settings are inherited and
    // provisioning updates are off. Uninstall before run is always off, and both timestamps are
    // the same instant.
    configuration.inheritsSchemeLaunchSettings
            = request.inheritsSchemeLaunchSettings.value_or(true);
    configuration.additionalLaunchArguments = request.launchArguments;
    configuration.environmentOverrides = request.environment;
    configuration.allowProvisioningUpdates = request.allowProvisioningUpdates.value_or(false);
    configuration.uninstallSimulatorAppBeforeRun = false;
    configuration.createdAt = QDateTime::currentDateTimeUtc();
    configuration.updatedAt = configuration.createdAt;

    // Asked again after an answer that said the first is waiting to be written: that one. Known
    // once what was asked before has ended.
    const std::optional<PrivateFiles::WriteError> before = co_await storeWritten();
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    // The last moment the client's leaving still leaves nothing behind.
    if (callerLeft.stop_requested())
        co_return std::unexpected(ServiceError::cancelled());
    // A matching unwritten configuration is looked for only when the previous write failed. If one
    // is found, it is answered with its own name and ID, and save is not called.
    const std::optional<RunnerConfiguration> waiting = before
            ? UnwrittenConfiguration::matching(*m_context.configurationStore, configuration)
            : std::nullopt;
    // makeActive defaults to true, so a new configuration becomes the active one unless the
    // request says otherwise.
    const RunnerConfiguration stored = waiting
            ? *waiting
            : m_context.configurationStore->save(configuration, request.makeActive.value_or(true));
    // A second wait, this time for the save just made, or for the earlier change when a waiting
    // configuration was reused.
    const std::optional<PrivateFiles::WriteError> failure = co_await storeWritten();
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    // The reply still names what was created, ahead of the write error's own message. For example:
    // "Created App — iPhone 15 (<id>), but it is not on disk yet. " followed by that message.
    if (std::optional<ServiceError> error = pendingWriteError(failure)) {
        error->message = QStringLiteral("Created %1 (%2), but it is not on disk yet. ")
                                 .arg(ControlCharacters::escaped(stored.name),
                                      stored.id.toString(QUuid::WithoutBraces))
                + error->message;
        co_return std::unexpected(*error);
    }
    QuillstemCommandResponse response = QuillstemCommandResponse::success(
            request,
            QStringLiteral("Created ") + ControlCharacters::escaped(stored.name)
                    + QLatin1Char('.'));
    response.configuration = m_context.commandConfiguration(stored);
    co_return response;
}

QCoro::Task<ConfigurationCommandHandler::Result> ConfigurationCommandHandler::deleteConfiguration(
        QuillstemCommandRequest request)
{
    // confirmed is optional: it passes only when it is present and true, and a missing value is
    // refused like false.
    if (request.confirmed != true)
        co_return std::unexpected(ServiceError::invalidArguments(
                QStringLiteral("Deleting a configuration requires explicit confirmation.")));
    const auto configuration = m_context.resolveConfiguration(request.configurationReference);
    if (!configuration)
        co_return std::unexpected(configuration.error());
    // The removal is made before the wait. If the write then fails, the reply is the write error,
    // not the deletion message.
    m_context.configurationStore->removeConfiguration(configuration->id);
    const QPointer<ConfigurationCommandHandler> self(this);
    const std::optional<PrivateFiles::WriteError> failure = co_await storeWritten();
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    if (std::optional<ServiceError> error = pendingWriteError(failure))
        co_return std::unexpected(*error);
    co_return QuillstemCommandResponse::success(
            request,
            QStringLiteral("Deleted ") + ControlCharacters::escaped(configuration->name)
                    + QStringLiteral(". The project was not modified."));
}

QCoro::Task<std::optional<PrivateFiles::WriteError>> ConfigurationCommandHandler::storeWritten()
        const
{
    // Named first: g++ 12 destroys a temporary awaited in place twice.
    QFuture<std::optional<PrivateFiles::WriteError>> written
            = m_context.configurationStore->written();
    co_return co_await written;
}

std::optional<ServiceError> ConfigurationCommandHandler::pendingWriteError(
        const std::optional<PrivateFiles::WriteError> &failure)
{
    // No failure means no error; any failure becomes unwrittenChange carrying it.
    if (!failure)
        return std::nullopt;
    return ServiceError::unwrittenChange(*failure);
}
