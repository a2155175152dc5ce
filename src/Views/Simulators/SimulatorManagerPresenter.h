#pragma once

#include "Views/Simulators/SimulatorManagerPresenting.h"

class ConfigurationStore;
class SimulatorDestinationLifecycleCoordinating;
class SimulatorManaging;

// Opens each simulator manager sheet with a model of its own for that presentation, over the
// stores and services it is given, which outlive it.
class SimulatorManagerPresenter final : public SimulatorManagerPresenting
{
public:
    SimulatorManagerPresenter(ConfigurationStore *configurationStore,
                              SimulatorManaging *simulatorService,
                              SimulatorDestinationLifecycleCoordinating *lifecycleCoordinator);

    SimulatorManagerView *present(ConfigurationEditorModel *editor, QWidget *window) override;

private:
    ConfigurationStore *m_configurationStore;
    SimulatorManaging *m_simulatorService;
    SimulatorDestinationLifecycleCoordinating *m_lifecycleCoordinator;
};
