/*
 * Runs xcrun simctl to list, create, clone and delete simulators, and turns each process result
 * into the typed result of the managing interface. Every operation builds its command through
 * simctlCommand and awaits the shared runner; a failed run or a nonzero exit status is an error.
 * Listing then decodes the JSON on a worker thread, while creation and cloning go through
 * runMutation, which tags each failure by whether simctl had started and takes the new identifier
 * from the output. The static reconciliation runs after a listing and passes the available UDIDs
 * to the configuration store.
 */
#include "SimulatorService.h"

#include "Models/LineBreaks.h"
#include "Models/SimulatorDevice.h"
#include "Process/ProcessRunner.h"
#include "Services/ConfigurationStore.h"
#include "Services/SimulatorCatalogBuilder.h"
#include "Services/SimulatorCatalogEnvelope.h"
#include "Services/SimulatorDestinationLifecycleCoordinating.h"

#include <QFuture>
#include <QSet>
#include <QUrl>

#include <QCoro/QCoroFuture>

#include <atomic>

namespace {

// These names go into the missing-identifier error, whose text then reads "simctl finished the
// create operation, but ...".
const QString createOperation = QStringLiteral("create operation");
const QString cloneOperation = QStringLiteral("clone operation");

} // namespace

SimulatorService::SimulatorService(SystemPaths systemPaths,
                                   std::shared_ptr<ProcessRunning> processRunner)
    : m_systemPaths(std::move(systemPaths))
    , m_processRunner(processRunner ? std::move(processRunner) : std::make_shared<ProcessRunner>())
{ }

SimulatorService::~SimulatorService() = default;

Command SimulatorService::simctlCommand(const QStringList &arguments,
                                        const XcodeInstallation &xcode) const
{
    Command command;
    // The xcrun path is looked up through SystemPaths; "simctl" is always the first argument, so
    // {"delete", udid} becomes "xcrun simctl delete <udid>".
    command.executableURL
            = QUrl::fromLocalFile(m_systemPaths.path(QStringLiteral("/usr/bin/xcrun")));
    command.arguments = QStringList{QStringLiteral("simctl")} + arguments;
    command.environment = Command::xcodeToolEnvironment(xcode.developerDirectory);
    return command;
}

// Nothing after the first suspension touches `this`: the runner is held by the frame, so a
// service dropped while simctl runs leaves the operation to finish on its own.
QCoro::Task<SimulatorManaging::CatalogResult> SimulatorService::simulatorCatalog(
        XcodeInstallation xcode, std::stop_token stopToken)
{
    const std::shared_ptr<ProcessRunning> runner = m_processRunner;
    const Command command = simctlCommand({QStringLiteral("list"), QStringLiteral("-j")}, xcode);
    const ProcessRunning::Result result = co_await runner->run(command, {}, {}, stopToken);
    if (!result)
        co_return std::unexpected(SimulatorCatalogError::command(result.error()));
    // A run that finished but exited nonzero still fails; the error is built from the whole
    // result.
    if (result->terminationStatus != 0)
        co_return std::unexpected(
                SimulatorCatalogError::command(CommandRunnerError::nonZeroExit(*result)));
    // A set of a thousand simulators takes longer to decode than a frame lasts.
    QFuture<JsonResult<SimulatorCatalog>> decoding = QtFuture::makeReadyFuture().then(
            QtFuture::Launch::Async,
            [output = result->standardOutput] { return makeCatalog(output); });
    // The output was captured by value, so the worker thread does not depend on `result`; the
    // coroutine resumes once decoding ends.
    auto catalog = co_await decoding;
    // Decoding failures are kept apart from command failures, so a failed simctl and unreadable
    // JSON stay distinguishable.
    if (!catalog)
        co_return std::unexpected(SimulatorCatalogError::undecodableOutput(catalog.error()));
    co_return std::move(*catalog);
}

QCoro::Task<SimulatorManaging::MutationResult> SimulatorService::createSimulator(
        QString name,
        QString deviceTypeIdentifier,
        QString runtimeIdentifier,
        XcodeInstallation xcode,
        std::stop_token stopToken)
{
    const QStringList arguments{
            QStringLiteral("create"), name, deviceTypeIdentifier, runtimeIdentifier};
    // runMutation is static and gets its own copy of the runner, so the returned task does not
    // depend on this service staying alive.
    return runMutation(
            m_processRunner, simctlCommand(arguments, xcode), createOperation, stopToken);
}

QCoro::Task<SimulatorManaging::MutationResult> SimulatorService::cloneSimulator(
        QString udid, QString name, XcodeInstallation xcode, std::stop_token stopToken)
{
    const QStringList arguments{QStringLiteral("clone"), udid, name};
    return runMutation(m_processRunner, simctlCommand(arguments, xcode), cloneOperation, stopToken);
}

QCoro::Task<SimulatorManaging::DeletionResult> SimulatorService::deleteSimulator(
        QString udid, XcodeInstallation xcode, std::stop_token stopToken)
{
    // Deletion yields no identifier: a runner error or a nonzero exit is passed on, and success is
    // an empty value.
    const std::shared_ptr<ProcessRunning> runner = m_processRunner;
    const Command command = simctlCommand({QStringLiteral("delete"), udid}, xcode);
    const ProcessRunning::Result result = co_await runner->run(command, {}, {}, stopToken);
    if (!result)
        co_return std::unexpected(result.error());
    if (result->terminationStatus != 0)
        co_return std::unexpected(CommandRunnerError::nonZeroExit(*result));
    co_return {};
}

QCoro::Task<SimulatorManaging::MutationResult> SimulatorService::runMutation(
        std::shared_ptr<ProcessRunning> runner,
        Command command,
        QString operation,
        std::stop_token stopToken)
{
    // Set once the runner reports that simctl started; from then on a failure may hide a new
    // simulator. Shared with the callback, which the runner may keep a little longer than us.
    const auto launched = std::make_shared<std::atomic_bool>(false);
    // The kind is chosen at the moment of failure, by which time the launch callback has run if
    // simctl started. A nonzero exit or a missing identifier after launch therefore becomes
    // outcomeUnknown.
    const auto wrapped = [&](SimulatorMutationExecutionError::Underlying error) {
        return launched->load() ? SimulatorMutationExecutionError::outcomeUnknown(std::move(error))
                                : SimulatorMutationExecutionError::notStarted(std::move(error));
    };

    // The handler and the task are named first: g++ 12 destroys a closure written inside the
    // co_await expression twice, which released the flag's control block a second time.
    ProcessRunning::LaunchHandler onLaunch = [launched] {
        // The flag is only ever set to true, never reset, so once simctl has launched every later
        // failure of this call counts as outcomeUnknown.
        launched->store(true);
    };
    QCoro::Task<ProcessRunning::Result> running
            = runner->run(std::move(command), {}, std::move(onLaunch), std::move(stopToken));
    const ProcessRunning::Result result = co_await std::move(running);
    if (!result)
        co_return std::unexpected(wrapped(result.error()));
    if (result->terminationStatus != 0)
        co_return std::unexpected(wrapped(CommandRunnerError::nonZeroExit(*result)));
    // Even with status zero, output with no identifier is a failure; since simctl did run, it is
    // reported as outcomeUnknown, with the operation's name.
    std::optional<QString> identifier = newSimulatorIdentifier(result->standardOutput);
    if (!identifier)
        co_return std::unexpected(
                wrapped(SimulatorServiceError::missingDeviceIdentifier(operation)));
    co_return std::move(*identifier);
}

JsonResult<SimulatorCatalog> SimulatorService::makeCatalog(const QString &output)
{
    // Parsing and building happen in two steps; a parse failure returns before the build, so
    // nothing partial escapes.
    const auto envelope = SimulatorCatalogEnvelope::parse(output);
    if (!envelope)
        return std::unexpected(envelope.error());
    return SimulatorCatalogBuilder::build(*envelope);
}

std::optional<QString> SimulatorService::newSimulatorIdentifier(const QString &output)
{
    // The loop walks backwards from the last line; the trim and check skip lines that hold only
    // whitespace. For example, "ABC\n  \n" yields "ABC".
    const QStringList lines = LineBreaks::nonEmptyLines(output);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString trimmed = line->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

std::expected<void, PrivateFiles::WriteError> SimulatorService::reconcileSimulatorDestinations(
        const QList<SimulatorDevice> &devices,
        ConfigurationStore &configurationStore,
        SimulatorDestinationLifecycleCoordinating &lifecycleCoordinator)
{
    // Only available devices count as existing, so a simulator that is listed but unavailable
    // keeps its mark.
    QSet<QString> existing;
    for (const SimulatorDevice &device : devices) {
        if (device.isAvailable)
            existing.insert(device.udid);
    }
    // The store answers with the UDIDs whose marks it cleared; on a write error the function
    // returns before any coordinator call.
    const auto cleared = configurationStore.reconcileSimulatorDestinationInvalidations(existing);
    if (!cleared)
        return std::unexpected(cleared.error());
    // Each cleared UDID is restored in the coordinator, in the order the store gave.
    for (const QString &udid : *cleared)
        lifecycleCoordinator.restoreSimulatorDestination(udid);
    return {};
}
