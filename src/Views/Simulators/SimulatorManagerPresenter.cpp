#include "Views/Simulators/SimulatorManagerPresenter.h"

#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "ViewModels/Simulators/SimulatorManagerModel.h"
#include "ViewModels/Simulators/SimulatorManagerSubject.h"
#include "Views/Simulators/SimulatorManagerView.h"

#include <QPointer>

namespace SimulatorManagerPresenter {

SimulatorManagerView *present(ConfigurationEditorModel *editor,
                              QWidget *window,
                              ConfigurationStore *configurationStore,
                              SimulatorManaging *simulatorService,
                              SimulatorDestinationLifecycleCoordinating *lifecycleCoordinator)
{
    const std::optional<SimulatorManagerSubject> subject = SimulatorManagerSubject::from(
            editor->selectedXcode(), editor->destinations(), editor->selectedDestination());
    if (!subject)
        return nullptr;
    auto model = std::make_shared<SimulatorManagerModel>(
            subject->xcode,
            subject->preferredPlatform,
            subject->initialDeviceIdentifier,
            configurationStore,
            simulatorService,
            lifecycleCoordinator,
            [editor = QPointer<ConfigurationEditorModel>(editor)] {
                if (editor)
                    editor->reloadDestinations();
            });
    auto *view = new SimulatorManagerView(std::move(model), window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->open();
    return view;
}

} // namespace SimulatorManagerPresenter
