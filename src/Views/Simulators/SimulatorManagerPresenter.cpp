/*
 * Opens one simulator manager dialog per call. It derives a SimulatorManagerSubject from the
 * editor's selected Xcode, its destinations and its selected destination, and returns nullptr when
 * no subject results. Otherwise it builds a fresh model shared with the view, over the presenter's
 * store, service and coordinator. It shows the view, which deletes itself when closed, then fits
 * it on screen.
 */
#include "Views/Simulators/SimulatorManagerPresenter.h"

#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "ViewModels/Simulators/SimulatorManagerModel.h"
#include "ViewModels/Simulators/SimulatorManagerSubject.h"
#include "Views/Simulators/SimulatorManagerView.h"
#include "WidgetKit/WindowPlacement.h"

#include <QPointer>

SimulatorManagerPresenter::SimulatorManagerPresenter(
        ConfigurationStore *configurationStore,
        SimulatorManaging *simulatorService,
        SimulatorDestinationLifecycleCoordinating *lifecycleCoordinator)
    : m_configurationStore(configurationStore)
    , m_simulatorService(simulatorService)
    , m_lifecycleCoordinator(lifecycleCoordinator)
{ }

SimulatorManagerView *SimulatorManagerPresenter::present(ConfigurationEditorModel *editor,
                                                         QWidget *window)
{
    const std::optional<SimulatorManagerSubject> subject = SimulatorManagerSubject::from(
            editor->selectedXcode(), editor->destinations(), editor->selectedDestination());
    if (!subject)
        return nullptr;
    auto model = std::make_shared<SimulatorManagerModel>(
            subject->xcode,
            subject->preferredPlatform,
            subject->initialDeviceIdentifier,
            m_configurationStore,
            m_simulatorService,
            m_lifecycleCoordinator,
            [editor = QPointer<ConfigurationEditorModel>(editor)] {
                if (editor)
                    editor->reloadDestinations();
            });
    // The view takes the model's shared pointer and is parented to window. open() returns at once,
    // so present hands back a view that is already showing.
    auto *view = new SimulatorManagerView(std::move(model), window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->open();
    // Made at its ideal size, which a small screen may not have.
    WindowPlacement::fitOnScreen(view);
    return view;
}
