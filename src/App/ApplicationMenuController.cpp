/*
 * Builds the main menu as a Menu description (the application menu, File, Edit and Window) and
 * hands it to an ApplicationMenuBar, which makes the Qt menus. Most items carry only an action
 * name and a target, so StandardMenuActions performs them. Show Quillstem and Settings are owner
 * items whose handlers call back into this controller, which runs the callables it was given at
 * construction. install does the whole job, records the Services and Window submenus on the menu
 * bar, and turns on shortcut attachment for every window.
 */
#include "ApplicationMenuController.h"

#include "App/ApplicationMenuBar.h"

#include <QPointer>

namespace {

// Sets only the title, action, key, modifiers and target; every other field of the item keeps its
// default.
MenuItem standardItem(const QString &title,
                      const QString &action,
                      const QString &key,
                      MenuModifiers modifiers,
                      MenuItemTarget target)
{
    MenuItem item;
    item.title = title;
    item.action = action;
    item.keyEquivalent = key;
    item.modifiers = modifiers;
    item.target = target;
    return item;
}

// By default there is no key and the modifier is command; with no key the modifier has no effect,
// since keySequence then gives an empty sequence.
MenuItem applicationItem(const QString &title,
                         const QString &action,
                         const QString &key = {},
                         MenuModifiers modifiers = MenuModifier::command)
{
    return standardItem(title, action, key, modifiers, MenuItemTarget::application);
}

// Items with this target go to StandardMenuActions, like application items, and stay enabled
// between openings of an autoenabling menu.
MenuItem responderItem(const QString &title,
                       const QString &action,
                       const QString &key = {},
                       MenuModifiers modifiers = MenuModifier::command)
{
    return standardItem(title, action, key, modifiers, MenuItemTarget::firstResponder);
}

// The item title may be empty while the menu title names the menu; the menu bar then shows the
// menu title.
MenuItem holder(const QString &itemTitle, const QString &menuTitle, QList<MenuItem> items)
{
    MenuItem item;
    item.title = itemTitle;
    item.submenu = std::make_shared<Menu>(Menu{menuTitle, std::move(items)});
    return item;
}

// Searches only the top-level items of the menu and returns the submenu of the first item with the
// matching title, which is null when that item holds no submenu; no match also gives null.
std::shared_ptr<Menu> submenuTitled(const Menu &menu, const QString &title)
{
    for (const MenuItem &item : menu.items) {
        if (item.title == title)
            return item.submenu;
    }
    return nullptr;
}

} // namespace

ApplicationMenuController::ApplicationMenuController(
        ApplicationMenuBar *application,
        std::function<void()> showQuillstemAction,
        std::function<void()> settingsAction,
        std::function<void(MenuItem &)> configureCheckForUpdatesMenuItem,
        QObject *parent)
    : QObject(parent)
    , m_application(application)
    , m_showQuillstemAction(std::move(showQuillstemAction))
    , m_settingsAction(std::move(settingsAction))
    , m_configureCheckForUpdatesMenuItem(std::move(configureCheckForUpdatesMenuItem))
{ }

void ApplicationMenuController::install()
{
    // Built once, so that the main menu and the Services and Window lookups below use the same
    // items.
    const MenuItem applicationMenuItem = makeApplicationMenuItem();
    const MenuItem windowMenuItem = makeWindowMenuItem();

    Menu mainMenu;
    mainMenu.items.append(applicationMenuItem);
    // Close Window uses command with "w", which keySequence turns into Ctrl+W.
    mainMenu.items.append(holder({},
                                 QStringLiteral("File"),
                                 {responderItem(QStringLiteral("Close Window"),
                                                QStringLiteral("performClose:"),
                                                QStringLiteral("w"))}));
    mainMenu.items.append(makeEditMenuItem());
    mainMenu.items.append(windowMenuItem);

    // The main menu is set first, so its shortcut actions exist before attachToEveryWindow adds
    // them to the windows already shown.
    m_application->setMainMenu(mainMenu);
    // Services is looked up among the application menu's own items; when the application item has
    // no submenu, the menu bar gets null.
    m_application->setServicesMenu(applicationMenuItem.submenu ? submenuTitled(
                                           *applicationMenuItem.submenu, QStringLiteral("Services"))
                                                               : nullptr);
    m_application->setWindowsMenu(windowMenuItem.submenu);
    // No global menu bar here shows the keys: they work in whichever of our windows has the focus.
    m_application->attachToEveryWindow();
}

MenuItem ApplicationMenuController::makeApplicationMenuItem()
{
    MenuItem about = applicationItem(QStringLiteral("About Quillstem"),
                                     QStringLiteral("orderFrontStandardAboutPanel:"));

    // Only its title is set here; the callback given at construction, when there is one, fills in
    // the rest of the item in place.
    MenuItem checkForUpdates;
    checkForUpdates.title = QStringLiteral("Check for Updates…");
    if (m_configureCheckForUpdatesMenuItem)
        m_configureCheckForUpdatesMenuItem(checkForUpdates);

    // The Services holder starts with no items.
    MenuItem services = holder(QStringLiteral("Services"), QStringLiteral("Services"), {});

    // Hide and Hide Others share "h": command gives Ctrl+H, and command with option gives
    // Ctrl+Alt+H. Quit is command with "q", which becomes Ctrl+Q.
    return holder(QStringLiteral("Quillstem"),
                  QStringLiteral("Quillstem"),
                  {
                          about,
                          checkForUpdates,
                          MenuItem::separator(),
                          ownItem(QStringLiteral("Show Quillstem"),
                                  QStringLiteral("showQuillstem"),
                                  {},
                                  &ApplicationMenuController::showQuillstem),
                          ownItem(QStringLiteral("Settings…"),
                                  QStringLiteral("openSettings"),
                                  QStringLiteral(","),
                                  &ApplicationMenuController::openSettings),
                          MenuItem::separator(),
                          services,
                          MenuItem::separator(),
                          applicationItem(QStringLiteral("Hide Quillstem"),
                                          QStringLiteral("hide:"),
                                          QStringLiteral("h")),
                          applicationItem(QStringLiteral("Hide Others"),
                                          QStringLiteral("hideOtherApplications:"),
                                          QStringLiteral("h"),
                                          MenuModifier::command | MenuModifier::option),
                          applicationItem(QStringLiteral("Show All"),
                                          QStringLiteral("unhideAllApplications:")),
                          MenuItem::separator(),
                          applicationItem(QStringLiteral("Quit Quillstem"),
                                          QStringLiteral("terminate:"),
                                          QStringLiteral("q")),
                  });
}

// Undo is Ctrl+Z and Redo adds shift to the same key (Ctrl+Shift+Z); Delete has no key equivalent,
// so it gets no shortcut.
MenuItem ApplicationMenuController::makeEditMenuItem() const
{
    return holder(
            {},
            QStringLiteral("Edit"),
            {
                    responderItem(
                            QStringLiteral("Undo"), QStringLiteral("undo:"), QStringLiteral("z")),
                    responderItem(QStringLiteral("Redo"),
                                  QStringLiteral("redo:"),
                                  QStringLiteral("z"),
                                  MenuModifier::command | MenuModifier::shift),
                    MenuItem::separator(),
                    responderItem(
                            QStringLiteral("Cut"), QStringLiteral("cut:"), QStringLiteral("x")),
                    responderItem(
                            QStringLiteral("Copy"), QStringLiteral("copy:"), QStringLiteral("c")),
                    responderItem(
                            QStringLiteral("Paste"), QStringLiteral("paste:"), QStringLiteral("v")),
                    responderItem(QStringLiteral("Delete"), QStringLiteral("delete:")),
                    MenuItem::separator(),
                    responderItem(QStringLiteral("Select All"),
                                  QStringLiteral("selectAll:"),
                                  QStringLiteral("a")),
            });
}

// Only Minimize has a key (Ctrl+M); Zoom and Bring All to Front can be chosen only from the menu.
MenuItem ApplicationMenuController::makeWindowMenuItem() const
{
    return holder({},
                  QStringLiteral("Window"),
                  {
                          responderItem(QStringLiteral("Minimize"),
                                        QStringLiteral("performMiniaturize:"),
                                        QStringLiteral("m")),
                          responderItem(QStringLiteral("Zoom"), QStringLiteral("performZoom:")),
                          MenuItem::separator(),
                          applicationItem(QStringLiteral("Bring All to Front"),
                                          QStringLiteral("arrangeInFront:")),
                  });
}

// An empty callable makes the item do nothing when it is chosen.
void ApplicationMenuController::showQuillstem()
{
    if (m_showQuillstemAction)
        m_showQuillstemAction();
}

// An empty callable makes the item do nothing when it is chosen, as with Show Quillstem.
void ApplicationMenuController::openSettings()
{
    if (m_settingsAction)
        m_settingsAction();
}

// The handler holds a guarded pointer to this controller, so a copy of the item that outlives the
// controller, such as the one captured by a menu action, does nothing when chosen. The member
// pointer picks which method runs.
MenuItem ApplicationMenuController::ownItem(const QString &title,
                                            const QString &action,
                                            const QString &key,
                                            void (ApplicationMenuController::*method)())
{
    // With the owner target and no validator set here, an autoenabling menu shows the item enabled
    // because it has a handler.
    MenuItem item = standardItem(title, action, key, MenuModifier::command, MenuItemTarget::owner);
    QPointer<ApplicationMenuController> self(this);
    item.handler = [self, method] {
        if (self)
            (self.data()->*method)();
    };
    return item;
}
