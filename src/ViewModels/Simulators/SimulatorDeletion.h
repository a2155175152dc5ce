#pragma once

#include "Models/RunnerConfiguration.h"
#include "Models/SimulatorCatalog.h"
#include "Process/CommandRunnerError.h"
#include "ViewModels/Simulators/SimulatorManagerError.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

class SimulatorManagerModel;

// The simulator manager's delete operation, on its model's state: the reservation with the run
// coordinator, the tool's run, what a failed run left behind, and the invalidation of the saved
// configurations that used the simulator. Also what the delete confirmation says.
class SimulatorDeletion
{
public:
    using Model = QPointer<SimulatorManagerModel>;

    static QCoro::Task<bool> remove(Model model, SimulatorDevice device, std::stop_token stopToken);

    static QList<RunnerConfiguration> affectedConfigurations(const SimulatorManagerModel &model,
                                                             const SimulatorDevice &device);
    static QString message(const SimulatorManagerModel &model, const SimulatorDevice &device);

private:
    // Reserves the simulator for deletion, or says truly why not.
    static std::optional<SimulatorManagerError> reserve(SimulatorManagerModel &model,
                                                        const SimulatorDevice &device);
    static QCoro::Task<bool> settleFailure(Model model,
                                           SimulatorDevice device,
                                           CommandRunnerError failure,
                                           std::stop_token stopToken);
    static QCoro::Task<bool> finish(Model model,
                                    SimulatorDevice device,
                                    std::optional<SimulatorCatalog> listing,
                                    std::stop_token stopToken);
};
