#pragma once

#include "Models/SimulatorCatalog.h"
#include "Models/XcodeInstallation.h"
#include "Process/CommandRunnerError.h"
#include "Services/SimulatorCatalogError.h"
#include "Services/SimulatorMutationExecutionError.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <stop_token>

// The simulators of one Xcode installation: listed, created, cloned and deleted. The command
// service and the simulator manager hold the service only through this, so that either can be
// given another implementation. A stop requested on the token interrupts the simctl it runs.
class SimulatorManaging
{
public:
    using CatalogResult = std::expected<SimulatorCatalog, SimulatorCatalogError>;
    // The UDID of the new simulator.
    using MutationResult = std::expected<QString, SimulatorMutationExecutionError>;
    using DeletionResult = std::expected<void, CommandRunnerError>;

    virtual ~SimulatorManaging() = default;

    virtual QCoro::Task<CatalogResult> simulatorCatalog(XcodeInstallation xcode,
                                                        std::stop_token stopToken = {})
            = 0;
    // Texts are passed to simctl unchanged, one argument each; callers trim and check names.
    virtual QCoro::Task<MutationResult> createSimulator(QString name,
                                                        QString deviceTypeIdentifier,
                                                        QString runtimeIdentifier,
                                                        XcodeInstallation xcode,
                                                        std::stop_token stopToken = {})
            = 0;
    virtual QCoro::Task<MutationResult> cloneSimulator(QString udid,
                                                       QString name,
                                                       XcodeInstallation xcode,
                                                       std::stop_token stopToken = {})
            = 0;
    // Whether an uncertain deletion happened is for the caller to judge from the error's kind.
    virtual QCoro::Task<DeletionResult> deleteSimulator(QString udid,
                                                        XcodeInstallation xcode,
                                                        std::stop_token stopToken = {})
            = 0;
};
