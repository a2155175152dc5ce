#include "QuillstemCommandService.h"

#include "Commands/SelectionResolvers.h"
#include "Services/ConfigurationStore.h"

#include <QPointer>

QuillstemCommandService::QuillstemCommandService(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

QCoro::Task<QuillstemCommandResponse> QuillstemCommandService::handle(
        QuillstemCommandRequest request)
{
    // Nothing else of a request is looked at while control is off, not even its version.
    if (!m_services.allowsCommandLineControl || !m_services.allowsCommandLineControl())
        co_return failureResponse(request,
                                  ServiceError{QStringLiteral("command_line_control_disabled"),
                                               QStringLiteral("Command-line and agent control is "
                                                              "disabled in Quillstem Settings."),
                                               {}});
    if (request.protocolVersion != QuillstemCommandRequest::currentProtocolVersion)
        co_return failureResponse(
                request,
                ServiceError{QStringLiteral("unsupported_protocol"),
                             QStringLiteral("Quillstem supports command protocol %1, not %2.")
                                     .arg(QuillstemCommandRequest::currentProtocolVersion)
                                     .arg(request.protocolVersion),
                             {QStringLiteral("Open Quillstem Settings > Agents and update or "
                                             "reinstall the managed command.")}});
    const Result result = co_await dispatch(request);
    if (!result)
        co_return failureResponse(request, result.error());
    co_return *result;
}

QCoro::Task<QuillstemCommandService::Result> QuillstemCommandService::dispatch(
        QuillstemCommandRequest request)
{
    switch (request.command) {
    case QuillstemCommandName::ping:
        co_return ping(request);
    case QuillstemCommandName::listConfigurations:
        co_return listConfigurations(request);
    case QuillstemCommandName::showConfiguration:
        co_return showConfiguration(request);
    case QuillstemCommandName::activateConfiguration:
        co_return activateConfiguration(request);
    case QuillstemCommandName::createConfiguration:
        co_return co_await createConfiguration(request);
    case QuillstemCommandName::deleteConfiguration:
        co_return deleteConfiguration(request);
    case QuillstemCommandName::listSimulators:
    case QuillstemCommandName::createSimulator:
    case QuillstemCommandName::cloneSimulator:
        co_return co_await simulatorCommand(request);
    case QuillstemCommandName::discover:
        co_return co_await discover(request);
    case QuillstemCommandName::start:
        co_return start(request);
    case QuillstemCommandName::status: {
        QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
        response.status = commandStatus(request.activeStatusOnly.value_or(false));
        co_return response;
    }
    case QuillstemCommandName::stop:
        co_return stop(request);
    case QuillstemCommandName::readLog:
        co_return co_await readLog(request);
    case QuillstemCommandName::listOperations:
        co_return listOperations(request);
    case QuillstemCommandName::showOperation:
        co_return co_await showOperation(request);
    case QuillstemCommandName::stopOperation:
        co_return stopOperation(request);
    case QuillstemCommandName::doctor:
        co_return co_await doctor(request);
    case QuillstemCommandName::diagnoseOperation:
        co_return diagnoseOperation(request);
    }
    co_return std::unexpected(ServiceError::invalidArguments(QStringLiteral("Unknown command.")));
}

QuillstemCommandResponse QuillstemCommandService::failureResponse(
        const QuillstemCommandRequest &request, const ServiceError &error)
{
    return QuillstemCommandResponse::failure(
            request.id,
            request.invocationID,
            QuillstemCommandFailure{error.code, error.message, error.suggestions, {}});
}

std::expected<RunnerConfiguration, ServiceError> QuillstemCommandService::resolveConfiguration(
        const std::optional<QString> &reference) const
{
    return SelectionResolvers::resolveConfiguration(reference,
                                                    m_services.configurationStore->snapshot());
}

QuillstemCommandConfiguration QuillstemCommandService::commandConfiguration(
        const RunnerConfiguration &configuration) const
{
    const std::optional<RunnerConfiguration> active
            = m_services.configurationStore->activeConfiguration();
    return QuillstemCommandConfiguration::from(configuration,
                                               active ? std::optional(active->id) : std::nullopt);
}
