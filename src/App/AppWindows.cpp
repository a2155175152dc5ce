// The application's window table: one builder per window, each given the window context.

#include "App/AppWindows.h"

#include "App/AppWindowHost.h"
#include "App/AppWindowTable.h"
#include "App/WindowContext.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "ViewModels/Configuration/ConfigurationRunControlModel.h"
#include "ViewModels/Log/LogWindowModel.h"
#include "ViewModels/Onboarding/OnboardingMotion.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Log/LogWindowController.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "Views/Onboarding/OnboardingWindowControlling.h"
#include "Views/Progress/CommandLineRunProgressWindowController.h"
#include "Views/Progress/RunProgressPresenting.h"
#include "Views/Progress/RunProgressWindowController.h"
#include "Views/Settings/SettingsWindowController.h"
#include "Views/Simulators/SimulatorManagerPresenter.h"
#include "Views/WindowControlling.h"

namespace {

// Both run progress panels get their environment from here, so the interactive panel and the
// command-line panel sleep, beep, activate the application and read the presentation preference
// through the same context callbacks.
RunProgressPanelFollower::Environment progressPanelEnvironment(const WindowContext &context)
{
    RunProgressPanelFollower::Environment environment;
    environment.presentationPreference = context.presentationPreference;
    environment.sleep = context.progressPanelSleep;
    environment.activateApplication = context.activateApplication;
    // Retrying from a panel starts a new interactive run, and opening a diagnostic goes to the
    // application's actions as well; the panel holds only these bound callables.
    environment.retry = context.actions.bind(&AppActions::startInteractiveRun);
    environment.openDiagnostic = context.actions.bind(&AppActions::openDiagnostic);
    environment.beep = context.beep;
    return environment;
}

// The configuration window and onboarding each edit through a model of their own.
std::unique_ptr<ConfigurationEditorModel> editorModel(const WindowContext &context)
{
    // Each call makes a new model over the context's configuration store, so the configuration
    // window and onboarding never share one editor's state.
    return std::make_unique<ConfigurationEditorModel>(
            context.configurationStore,
            ConfigurationEditorServices::standard(context.openPanel, context.systemPaths));
}

std::shared_ptr<WindowControlling> configurationWindow(const WindowContext &context)
{
    // The run control gets the raw editor pointer before the model is moved into the controller
    // below; after that move the unique_ptr is null, so this order is needed.
    auto model = editorModel(context);
    auto runControl = std::make_unique<ConfigurationRunControlModel>(
            model.get(), context.runCoordinator, context.actions);
    ConfigurationWindowController::Actions actions;
    actions.showSettings = context.actions.bind(&AppActions::showSettingsWindow);
    // The manager is looked up when the button is used, not when this window is built, so it is
    // built only on first use; with no host, or no builder for the key, the click does nothing.
    actions.manageSimulators = [windows = context.windows](ConfigurationEditorModel *editor,
                                                           QWidget *window) {
        if (const auto manager = windows ? windows->window(AppWindows::simulatorManager) : nullptr)
            manager->present(editor, window);
    };
    auto controller = std::make_shared<ConfigurationWindowController>(
            std::move(model), std::move(runControl), context.defaults, std::move(actions));
    // The menu bar getter is optional and is called once, at build time, so the controller gets
    // the bar that exists then.
    if (context.mainMenuBar)
        controller->setMenuBar(context.mainMenuBar());
    return controller;
}

std::shared_ptr<OnboardingWindowControlling> onboardingWindow(const WindowContext &context)
{
    // Onboarding has its own editor model, completes through the application's actions, and reads
    // the reduced-motion setting once, when it is built.
    return std::make_shared<OnboardingWindowController>(
            editorModel(context),
            context.actions.bind(&AppActions::completeOnboarding),
            OnboardingMotion::reducesMotionFromEnvironment());
}

} // namespace

// Each set call replaces any earlier builder under the same key name, and every concrete
// controller returned is converted to the interface that its key names.
AppWindowTable AppWindowTable::standard()
{
    AppWindowTable table;
    table.set<WindowControlling>(AppWindows::configuration, configurationWindow);
    table.set<OnboardingWindowControlling>(AppWindows::onboarding, onboardingWindow);
    table.set(AppWindows::settings, [](const WindowContext &context) {
        return std::make_shared<SettingsWindowController>(context.settings);
    });
    table.set<WindowControlling>(AppWindows::log, [](const WindowContext &context) {
        return std::make_shared<LogWindowController>(
                std::make_unique<LogWindowModel>(context.logStore));
    });
    // The interactive panel gets stop and reveal-log actions; the command-line panel below gets
    // only the log store, preferences and panel environment.
    table.set<RunProgressPresenting>(AppWindows::runProgress, [](const WindowContext &context) {
        RunProgressWindowController::Actions actions;
        actions.stop = context.actions.bind(&AppActions::stopRun);
        actions.revealLog = context.actions.bind(&AppActions::revealLog);
        return std::make_shared<RunProgressWindowController>(
                context.logStore, context.preferences, actions, progressPanelEnvironment(context));
    });
    table.set<RunProgressPresenting>(
            AppWindows::commandLineRunProgress, [](const WindowContext &context) {
                return std::make_shared<CommandLineRunProgressWindowController>(
                        context.logStore, context.preferences, progressPanelEnvironment(context));
            });
    // The presenter is kept like a window, and each call to present opens a new sheet over the
    // window it is given.
    table.set<SimulatorManagerPresenting>(
            AppWindows::simulatorManager, [](const WindowContext &context) {
                return std::make_shared<SimulatorManagerPresenter>(context.configurationStore,
                                                                   context.simulatorService,
                                                                   context.simulatorReservations);
            });
    return table;
}
