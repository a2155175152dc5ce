#pragma once

#include "ViewModels/WeakAppActions.h"

#include <functional>
#include <memory>

class ApplicationMenuBar;
class ApplicationMenuController;
class DesktopColorScheme;
class KeyboardShortcutController;
class KeyboardShortcutListening;
class StatusItemController;
struct MenuItem;

// The ways in besides the windows: the main menu, the status item with its menu, and the two
// global shortcuts. Each is made the first time something needs it and kept; every item only
// calls the application's actions, held weakly. Main thread only.
class AppMenus
{
public:
    struct Environment
    {
        std::shared_ptr<KeyboardShortcutListening> shortcutListener;
        // The desktop has a system tray to show the status item in.
        bool showsStatusItem = false;
        // Lets the updater set up its "Check for Updates…" items.
        std::function<void(MenuItem &item)> configureCheckForUpdatesMenuItem;
    };

    AppMenus(WeakAppActions actions, Environment environment);
    ~AppMenus();

    KeyboardShortcutController *keyboardShortcutController();
    ApplicationMenuController *applicationMenuController();
    // The menu bar the main menu is installed in; null before the main menu is made.
    ApplicationMenuBar *applicationMenuBar() const { return m_applicationMenuBar.get(); }
    // Makes the status item once.
    void createStatusItem();
    // Null before createStatusItem().
    StatusItemController *statusItemController() const { return m_statusItemController.get(); }

private:
    WeakAppActions m_actions;
    Environment m_environment;

    std::unique_ptr<KeyboardShortcutController> m_keyboardShortcutController;
    std::unique_ptr<ApplicationMenuBar> m_applicationMenuBar;
    std::unique_ptr<ApplicationMenuController> m_applicationMenuController;
    std::unique_ptr<StatusItemController> m_statusItemController;
    // The desktop's style, followed live: it picks the status item's fill; only with a tray.
    std::unique_ptr<DesktopColorScheme> m_desktopScheme;
};
