/*
 * Wires the application together: member initialisers build the stores, window host, window
 * actions, menus and run presentation, and the constructor body then adds the desktop actions and
 * the command channel. The run engine, run-history settings model and run actions are built the
 * first time something asks for them, and then kept. Many parts receive lambdas that call back
 * into the coordinator, so they reach the lazily built pieces only when they first use them.
 * operationStore() relies on runCoordinator() having made the run engine, and windowContext()
 * creates both the engine and the run-history model as a side effect.
 */
#include "AppCoordinator.h"

#include "App/AppCommandChannel.h"
#include "App/AppRunActions.h"
#include "App/AppRunEngine.h"
#include "App/AppSettingsModels.h"
#include "App/AppWindows.h"
#include "App/ApplicationMenuBar.h"
#include "App/DesktopOpener.h"
#include "App/X11DesktopKeyboard.h"
#include "Platform/Workspace.h"
#include "Services/PendingWriteRetry.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "Services/SimulatorService.h"
#include "ViewModels/Settings/RunHistorySettingsModel.h"
#include "Views/Onboarding/OnboardingWindowControlling.h"

#include <QDir>

// Members are built in their declaration order in the header; m_stores reads m_environment, so it
// must stay declared after it.
AppCoordinator::AppCoordinator(QuillstemPreferences *preferences,
                               ApplicationPresenceController applicationPresenceController,
                               AppEnvironment environment,
                               QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_dockPresence(preferences, std::move(applicationPresenceController))
    , m_environment(std::move(environment))
    , m_stores(m_environment, bundledCommandLineToolURL())
    , m_windows(m_environment.windows, [this] { return windowContext(); })
    , m_windowActions({&m_windows,
                       m_preferences,
                       m_stores.configurationStore(),
                       m_environment.activateApplication})
    , m_menus(actions(),
              AppMenus::Environment{m_environment.shortcutListener,
                                    m_environment.showsStatusItem,
                                    [self = QPointer<AppCoordinator>(this)](MenuItem &item) {
                                        // The menu item may be configured after the coordinator is
                                        // gone; the weak pointer turns that into nothing.
                                        if (self)
                                            self->configureCheckForUpdatesMenuItem(item);
                                    }})
    , m_runPresentation({m_stores.configurationStore(),
                         m_stores.logStore(),
                         [this] {
                             // The run presentation reaches the run coordinator through this
                             // lambda, so the run engine is made only when the presentation first
                             // needs it.
                             return runCoordinator();
                         }},
                        {&m_windows,
                         [this] { return m_menus.statusItemController(); },
                         [this] {
                             return runHistorySettings();
                         }})
{
    // Where the keyboard goes is decided for every window from the first one on.
    X11DesktopKeyboard::install();
    // Made in the body so that it receives stores that already exist.
    m_desktopActions = std::make_unique<AppDesktopActions>(
            m_environment, m_stores.configurationStore(), m_stores.logStore());

    AppCommandChannel::Sources sources;
    sources.configurationStore = m_stores.configurationStore();
    sources.logStore = m_stores.logStore();
    sources.preferences = m_preferences;
    sources.simulatorService = m_stores.simulatorService();
    // These lambdas hold a raw this; the channel is declared last, so it is destroyed before
    // anything they reach.
    sources.runCoordinator = [this] {
        return runCoordinator();
    };
    sources.operationStore = [this] {
        return operationStore();
    };
    m_commandChannel = std::make_unique<AppCommandChannel>(m_environment, std::move(sources));
}

AppCoordinator::~AppCoordinator() = default;

QUrl AppCoordinator::bundledCommandLineToolURL() const
{
    // Only builds the path; the file is not checked.
    return QUrl::fromLocalFile(QDir(m_environment.bundle.bundlePath())
                                       .filePath(QStringLiteral("Contents/Helpers/quillstem")));
}

RunnerOperationStore *AppCoordinator::operationStore()
{
    // Called for its side effect: it makes the run engine if needed, so m_runEngine is set on the
    // next line.
    runCoordinator();
    return m_runEngine->operationStore();
}

RunCoordinator *AppCoordinator::runCoordinator()
{
    if (!m_runEngine) {
        // The failure-notification test is given the coordinator and the preferences.
        m_runEngine = std::make_unique<AppRunEngine>(
                m_environment,
                m_stores.logStore(),
                RunCoordinator::failureNotificationTest(this, m_preferences));
        // Done once, when the engine is made, so the engine's operation store joins the stores'
        // pending-write retry.
        m_stores.pendingWrites()->watch(m_runEngine->operationStore());
    }
    return m_runEngine->runCoordinator();
}

RunHistorySettingsModel *AppCoordinator::runHistorySettings()
{
    if (!m_runHistorySettings) {
        // Read first, which also builds the run engine, because the model needs the operation
        // store when it is made.
        RunnerOperationStore *operations = operationStore();
        m_runHistorySettings = std::make_unique<RunHistorySettingsModel>(
                m_stores.logStore(), operations, [](const QUrl &folder) {
                    // Opening a folder is handed to the desktop opener.
                    DesktopOpener::open(folder);
                });
    }
    return m_runHistorySettings.get();
}

KeyboardShortcutController *AppCoordinator::keyboardShortcutController()
{
    return m_menus.keyboardShortcutController();
}

ApplicationMenuController *AppCoordinator::applicationMenuController()
{
    return m_menus.applicationMenuController();
}

AppRunActions *AppCoordinator::runActions()
{
    if (!m_runActions) {
        AppRunActions::Collaborators collaborators;
        // Builds the run engine if it does not exist yet, so the run actions always get a run
        // coordinator from it.
        collaborators.runCoordinator = runCoordinator();
        collaborators.configurationStore = m_stores.configurationStore();
        collaborators.trustStore = m_stores.trustStore();
        collaborators.preferences = m_preferences;
        collaborators.showConfigurationWindow
                = actions().bind(&AppActions::showConfigurationWindow);
        // The onboarding window is shown only while the coordinator exists.
        collaborators.showOnboarding = [self = QPointer<AppCoordinator>(this)] {
            if (self)
                self->m_windows.show(AppWindows::onboarding);
        };
        m_runActions = std::make_unique<AppRunActions>(std::move(collaborators));
    }
    return m_runActions.get();
}

WindowContext AppCoordinator::windowContext()
{
    WindowContext context;
    context.configurationStore = m_stores.configurationStore();
    context.logStore = m_stores.logStore();
    // Building a window context therefore builds the run engine too.
    context.operationStore = operationStore();
    context.runCoordinator = runCoordinator();
    context.simulatorService = m_stores.simulatorService().get();
    // The reservations come from the run coordinator fetched on the line above.
    context.simulatorReservations = context.runCoordinator->simulatorReservations();
    context.preferences = m_preferences;
    context.defaults = m_environment.defaults;
    context.systemPaths = m_environment.systemPaths;
    // Answers null when the coordinator is gone or has no menu bar yet.
    context.mainMenuBar = [self = QPointer<AppCoordinator>(this)]() -> QMenuBar * {
        const ApplicationMenuBar *bar = self ? self->applicationMenuBar() : nullptr;
        return bar ? bar->menuBar() : nullptr;
    };
    // fill() runs first; the assignments after it overwrite whatever it set for the same fields.
    m_stores.settingsModels()->fill(context.settings);
    context.settings.preferences = m_preferences;
    // Building a window context also builds the run-history settings model.
    context.settings.runHistorySettings = runHistorySettings();
    context.settings.resetProjectTrustAction = actions().bind(&AppActions::resetProjectTrust);
    context.settings.replayOnboardingAction = actions().bind(&AppActions::replayOnboarding);
    context.settings.infoDictionary = m_environment.bundle.infoDictionary();
    // Once the coordinator is gone, the preference falls back to "always".
    context.presentationPreference = [self = QPointer<AppCoordinator>(this)] {
        return self ? self->preferences()->runProgressPresentation()
                    : RunProgressPresentation::always;
    };
    context.activateApplication = m_environment.activateApplication;
    context.beep = m_environment.beep;
    context.progressPanelSleep = m_environment.progressPanelSleep;
    context.openPanel = m_environment.openPanel;
    context.actions = actions();
    context.windows = &m_windows;
    return context;
}

RunProgressPresentationCoordinator *AppCoordinator::runProgressPresentationCoordinator()
{
    // The router is owned by the run presentation and lives as long as it does.
    return m_runPresentation.progressRouter();
}
