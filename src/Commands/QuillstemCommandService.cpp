/*
 * Routes every command of the socket protocol to the handler of its group and turns each refusal
 * into a failed response. The constructor builds six handlers as children of the service and
 * enters each under the group it reports. handle checks, in order, that control is allowed, that
 * the protocol version matches, and that a handler exists for the command's group. Then, for any
 * command but a ping, it waits for the configuration store to load, and only after that calls the
 * handler. A handler's error, like every earlier refusal, goes through failureResponse, which
 * echoes the request's two identifiers.
 */
#include "QuillstemCommandService.h"

#include "Commands/AppCommandHandler.h"
#include "Commands/CommandHandling.h"
#include "Commands/ConfigurationCommandHandler.h"
#include "Commands/DiscoveryCommandHandler.h"
#include "Commands/HistoryCommandHandler.h"
#include "Commands/RunCommandHandler.h"
#include "Commands/SimulatorCommandHandler.h"
#include "Platform/SoftAssert.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunCoordinator.h"
#include "Services/SimulatorService.h"

#include <QCoro/QCoroFuture>

QuillstemCommandService::QuillstemCommandService(Services services, QObject *parent)
    : QObject(parent)
    , m_allowsCommandLineControl(services.allowsCommandLineControl)
    , m_configurationStore(services.configurationStore)
{
    // With no simulator service supplied, one is built from the system paths, so the simulator
    // handler always gets one.
    std::shared_ptr<SimulatorManaging> simulators = services.simulatorService;
    if (!simulators)
        simulators = std::make_shared<SimulatorService>(services.systemPaths);
    // Without a run coordinator, the simulator handler is given null reservations.
    SimulatorDestinationLifecycleCoordinating *reservations
            = services.runCoordinator ? services.runCoordinator->simulatorReservations() : nullptr;
    add(new SimulatorCommandHandler(SimulatorCommandHandler::Services{services.configurationStore,
                                                                      reservations,
                                                                      std::move(simulators),
                                                                      services.xcodeDiscovery},
                                    this));
    add(new AppCommandHandler(services, this));
    add(new DiscoveryCommandHandler(services, this));
    add(new ConfigurationCommandHandler(services, this));
    add(new RunCommandHandler(services, this));
    // services is moved only into this last handler, so every earlier one gets it while it is
    // still whole; a handler added after this line would see a moved-from value.
    add(new HistoryCommandHandler(std::move(services), this));
    // A command whose group has no handler would be read from the socket and then refused.
    for (const QuillstemCommandName command : allCommandNames())
        QS_SOFT_ASSERT(m_handlers.contains(commandGroup(command)));
}

void QuillstemCommandService::add(CommandHandling *handler)
{
    // Two handlers of one group would leave the first unreachable.
    QS_SOFT_ASSERT(!m_handlers.contains(handler->group()));
    m_handlers.insert(handler->group(), handler);
}

QCoro::Task<QuillstemCommandResponse> QuillstemCommandService::handle(
        QuillstemCommandRequest request, std::stop_token callerLeft)
{
    // Nothing else of a request is looked at while control is off, not even its version.
    if (!m_allowsCommandLineControl || !m_allowsCommandLineControl())
        co_return failureResponse(request,
                                  ServiceError{QStringLiteral("command_line_control_disabled"),
                                               QStringLiteral("Command-line and agent control is "
                                                              "disabled in Quillstem Settings."),
                                               {}});
    // The check is strict equality, so clients speaking an older protocol and clients speaking a
    // newer one are both refused.
    if (request.protocolVersion != QuillstemCommandRequest::currentProtocolVersion)
        co_return failureResponse(
                request,
                ServiceError{QStringLiteral("unsupported_protocol"),
                             QStringLiteral("Quillstem supports command protocol %1, not %2.")
                                     .arg(QuillstemCommandRequest::currentProtocolVersion)
                                     .arg(request.protocolVersion),
                             {QStringLiteral("Open Quillstem Settings > Agents and update or "
                                             "reinstall the managed command.")}});
    // QHash::value gives nullptr for a group with no entry, and that case becomes the
    // unknown-command failure.
    CommandHandling *const handler = m_handlers.value(commandGroup(request.command));
    if (!handler)
        co_return failureResponse(request, CommandHandling::unknownCommand());
    // While the application starts, a ping is answered at once; whatever may read or change the
    // configurations waits until the store has read its file.
    if (request.command != QuillstemCommandName::ping && m_configurationStore
        && !m_configurationStore->isLoaded()) {
        // The service can be destroyed while this coroutine is suspended. self is checked before
        // any member is touched after the wait, and the || stops at it before m_configurationStore
        // is read.
        const QPointer<QuillstemCommandService> self(this);
        QFuture<void> loaded = m_configurationStore->loaded();
        co_await loaded;
        if (!self || !m_configurationStore)
            co_return failureResponse(request, ServiceError::appUnavailable());
        // A caller that left during the wait gets a cancelled answer, and its handler is never
        // started.
        if (callerLeft.stop_requested())
            co_return failureResponse(request, ServiceError::cancelled());
    }
    // A handler's error is turned into a failed response here, the same way as the refusals above;
    // on success its response is returned unchanged.
    const CommandHandling::Result result = co_await handler->handle(request, callerLeft);
    if (!result)
        co_return failureResponse(request, result.error());
    co_return *result;
}

QuillstemCommandResponse QuillstemCommandService::failureResponse(
        const QuillstemCommandRequest &request, const ServiceError &error)
{
    // The final field of the failure is left empty; the error's code, message and suggestions pass
    // through as they are.
    return QuillstemCommandResponse::failure(
            request.id,
            request.invocationID,
            QuillstemCommandFailure{error.code, error.message, error.suggestions, {}});
}
