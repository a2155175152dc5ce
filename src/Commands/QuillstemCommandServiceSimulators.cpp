#include "Commands/SimulatorCommandHandler.h"
#include "QuillstemCommandService.h"
#include "Services/RunCoordinator.h"
#include "Services/SimulatorService.h"

// The simulator commands ("listSimulators", "createSimulator", "cloneSimulator") answer here,
// always through the one handler that remembers which requests created or cloned a simulator.
QCoro::Task<QuillstemCommandService::Result> QuillstemCommandService::simulatorCommand(
        QuillstemCommandRequest request)
{
    if (!m_simulatorCommands) {
        std::shared_ptr<SimulatorManaging> simulators = m_services.simulatorService;
        if (!simulators)
            simulators = std::make_shared<SimulatorService>(m_services.systemPaths);
        m_simulatorCommands = new SimulatorCommandHandler(
                SimulatorCommandHandler::Services{
                        m_services.configurationStore,
                        m_services.runCoordinator
                                ? m_services.runCoordinator->simulatorReservations()
                                : nullptr,
                        std::move(simulators),
                        m_services.xcodeDiscovery},
                this);
    }
    co_return co_await m_simulatorCommands->handle(request);
}
