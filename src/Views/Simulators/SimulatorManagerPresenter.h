#pragma once

class ConfigurationEditorModel;
class ConfigurationStore;
class QWidget;
class SimulatorDestinationLifecycleCoordinating;
class SimulatorManagerView;
class SimulatorManaging;

// Opens the simulator manager as a sheet of the configuration window, for the editor's selected
// Xcode, with a model of its own for this presentation; every change of the simulator set makes
// the editor list its destinations again.
namespace SimulatorManagerPresenter {

// None when the editor has no Xcode selected. The sheet deletes itself when closed.
SimulatorManagerView *present(ConfigurationEditorModel *editor,
                              QWidget *window,
                              ConfigurationStore *configurationStore,
                              SimulatorManaging *simulatorService,
                              SimulatorDestinationLifecycleCoordinating *lifecycleCoordinator);

} // namespace SimulatorManagerPresenter
