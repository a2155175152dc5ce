#pragma once

#include "Commands/CommandHandling.h"
#include "Commands/PreparedSimulatorClone.h"
#include "Commands/PreparedSimulatorCreate.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/ServiceError.h"
#include "Commands/SimulatorCommandContext.h"
#include "Commands/SimulatorMutationIdempotencyStore.h"
#include "Models/SimulatorCatalog.h"
#include "Services/XcodeDiscoveryService.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <memory>
#include <optional>

class ConfigurationStore;
class SimulatorDestinationLifecycleCoordinating;
class SimulatorManaging;

// The simulator commands of the socket: "listSimulators", "createSimulator" and
// "cloneSimulator". Each works on the simulator set of exactly one Xcode installation, chosen by
// a configuration or an Xcode reference (never both), else the active configuration, else the
// default installation. Every listing also gives saved configurations back their simulators when
// a deletion turns out not to have happened. Creating and cloning are repeated safely under one
// request id (see SimulatorMutationIdempotencyStore). Main thread only; the command service owns
// one for the life of the process.
class SimulatorCommandHandler : public QObject, public CommandHandling
{
    Q_OBJECT

public:
    // What the handler works with. The store and the lifecycle coordinator must outlive it.
    struct Services
    {
        ConfigurationStore *configurationStore = nullptr;
        // The run coordinator, told of simulators a listing shows to exist after all.
        SimulatorDestinationLifecycleCoordinating *lifecycleCoordinator = nullptr;
        std::shared_ptr<SimulatorManaging> simulatorService;
        XcodeDiscoveryService xcodeDiscovery;
    };

    explicit SimulatorCommandHandler(Services services, QObject *parent = nullptr);

    QuillstemCommandGroup group() const override;
    // The three simulator commands; any other command is refused as invalid.
    QCoro::Task<Result> handle(QuillstemCommandRequest request,
                               std::stop_token callerLeft = {}) override;

    // Its queries are stopped when the caller leaves.
    QCoro::Task<Result> listSimulators(QuillstemCommandRequest request,
                                       std::stop_token callerLeft = {});
    // These two never fail: a refusal is their own failed response, kept for replays where the
    // simulator may exist.
    QCoro::Task<QuillstemCommandResponse> createSimulator(QuillstemCommandRequest request);
    QCoro::Task<QuillstemCommandResponse> cloneSimulator(QuillstemCommandRequest request);

    QCoro::Task<std::expected<SimulatorCommandContext, ServiceError>> resolveSimulatorContext(
            QuillstemCommandRequest request, std::stop_token callerLeft = {});

    const SimulatorMutationIdempotencyStore &mutationRecords() const { return m_mutationRecords; }

private:
    using Prepared = SimulatorMutationIdempotencyStore::Prepared;
    using ExecuteResult = SimulatorMutationIdempotencyStore::ExecuteResult;

    struct ListedSimulators
    {
        SimulatorCommandContext context;
        SimulatorCatalog catalog;
    };

    // The catalog of the installation, after the reconciliation of saved simulator destinations
    // with it; a failure of either is the command's failure.
    QCoro::Task<std::expected<SimulatorCatalog, ServiceError>> reconciledCatalog(
            XcodeInstallation xcode, std::stop_token callerLeft = {});
    // The request's context and its reconciled catalog. Creating and cloning give no token: a
    // client that retries one under the same id expects to find what the first call did.
    QCoro::Task<std::expected<ListedSimulators, ServiceError>> listedSimulators(
            QuillstemCommandRequest request, std::stop_token callerLeft = {});
    // The new simulator as a listing taken right after the tool shows it; none when the listing
    // or the reconciliation failed or the simulator is not in it.
    QCoro::Task<std::optional<SimulatorDevice>> listedNewSimulator(XcodeInstallation xcode,
                                                                   QString udid);

    QCoro::Task<std::expected<PreparedSimulatorCreate, ServiceError>> prepareSimulatorCreate(
            QuillstemCommandRequest request);
    QCoro::Task<ExecuteResult> executeSimulatorCreate(PreparedSimulatorCreate prepared,
                                                      QuillstemCommandRequest request);
    QCoro::Task<std::expected<PreparedSimulatorClone, ServiceError>> prepareSimulatorClone(
            QuillstemCommandRequest request);
    QCoro::Task<ExecuteResult> executeSimulatorClone(PreparedSimulatorClone prepared,
                                                     QuillstemCommandRequest request);
    // The prepare step of each, handing its record to the execute step.
    QCoro::Task<std::expected<Prepared, ServiceError>> prepareCreation(
            QuillstemCommandRequest request);
    QCoro::Task<std::expected<Prepared, ServiceError>> prepareCloning(
            QuillstemCommandRequest request);

    Services m_services;
    SimulatorMutationIdempotencyStore m_mutationRecords;
};
