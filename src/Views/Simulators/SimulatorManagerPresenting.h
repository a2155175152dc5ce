#pragma once

class ConfigurationEditorModel;
class QWidget;
class SimulatorManagerView;

// Opens the simulator manager as a sheet of a window, for an editor's selected Xcode; every
// change of the simulator set makes that editor list its destinations again.
class SimulatorManagerPresenting
{
public:
    virtual ~SimulatorManagerPresenting() = default;

    // None when the editor has no Xcode selected. The sheet deletes itself when closed.
    virtual SimulatorManagerView *present(ConfigurationEditorModel *editor, QWidget *window) = 0;
};
