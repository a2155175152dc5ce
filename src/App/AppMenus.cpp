/*
 * Builds each way in lazily from the weak actions and the environment, and owns what it makes. Run
 * toggles are wrapped so each source passes its own ActionOrigin, and the status item's colors
 * follow the desktop's style over the session bus only with a tray.
 */
#include "AppMenus.h"

#include "App/ApplicationMenuBar.h"
#include "App/ApplicationMenuController.h"
#include "App/KeyboardShortcutController.h"
#include "App/RunnerMenuController.h"
#include "App/StatusItemController.h"
#include "Platform/DesktopColorScheme.h"
#include "Platform/SessionBus.h"

#include <QCoreApplication>

AppMenus::AppMenus(WeakAppActions actions, Environment environment)
    : m_actions(std::move(actions))
    , m_environment(std::move(environment))
{ }

AppMenus::~AppMenus() = default;

KeyboardShortcutController *AppMenus::keyboardShortcutController()
{
    if (!m_keyboardShortcutController) {
        // Made on first request; its two callbacks are the weakly bound run toggle, tagged as
        // coming from the global shortcut, and the configuration window.
        m_keyboardShortcutController = std::make_unique<KeyboardShortcutController>(
                m_environment.shortcutListener,
                [toggleRun = m_actions.bind(&AppActions::toggleRun)] {
                    toggleRun(ActionOrigin::globalShortcut);
                },
                m_actions.bind(&AppActions::showConfigurationWindow));
    }
    return m_keyboardShortcutController.get();
}

ApplicationMenuController *AppMenus::applicationMenuController()
{
    if (!m_applicationMenuController) {
        // The menu bar is made together with its controller, which is why applicationMenuBar()
        // stays null until this first runs.
        m_applicationMenuBar = std::make_unique<ApplicationMenuBar>();
        m_applicationMenuController = std::make_unique<ApplicationMenuController>(
                m_applicationMenuBar.get(),
                m_actions.bind(&AppActions::showConfigurationWindow),
                m_actions.bind(&AppActions::showSettingsWindow),
                m_environment.configureCheckForUpdatesMenuItem);
    }
    return m_applicationMenuController.get();
}

void AppMenus::createStatusItem()
{
    if (m_statusItemController)
        return;
    RunnerMenuController::Actions menuActions;
    // The user clicked there, and the keyboard stayed in the program they were in.
    const auto toggleRun = [toggleRun = m_actions.bind(&AppActions::toggleRun)] {
        toggleRun(ActionOrigin::statusItem);
    };
    menuActions.run = toggleRun;
    menuActions.forceStop = m_actions.bind(&AppActions::forceStopRun);
    menuActions.configure = m_actions.bind(&AppActions::showConfigurationWindow);
    menuActions.showLog = m_actions.bind(&AppActions::showLogWindow);
    menuActions.openInXcode = m_actions.bind(&AppActions::openInXcode);
    menuActions.settings = m_actions.bind(&AppActions::showSettingsWindow);
    menuActions.configureCheckForUpdatesMenuItem = m_environment.configureCheckForUpdatesMenuItem;
    menuActions.selectConfiguration = m_actions.bind(&AppActions::selectConfiguration);
    // Quitting needs no coordinator.
    menuActions.quit = [] {
        QCoreApplication::quit();
    };
    // The controller is made even without a tray, told so by showsStatusItem; only the style
    // following below is skipped.
    m_statusItemController = std::make_unique<StatusItemController>(
            toggleRun,
            std::make_unique<RunnerMenuController>(std::move(menuActions)),
            m_environment.showsStatusItem);
    if (!m_environment.showsStatusItem)
        return;
    m_desktopScheme = std::make_unique<DesktopColorScheme>(SessionBus::connection());
    // The current scheme is set before connecting, so the item starts right and later changes
    // arrive through the signal; the connection ends when either object is destroyed.
    m_statusItemController->setDesktopScheme(m_desktopScheme->scheme());
    QObject::connect(m_desktopScheme.get(),
                     &DesktopColorScheme::schemeChanged,
                     m_statusItemController.get(),
                     &StatusItemController::setDesktopScheme);
}
