/*
 * Turns the state pushed through setState into menu descriptions, rebuilt on each makeMenu call.
 * Items the controller owns call one of its member functions through a guarded pointer, and that
 * function calls the matching stored action if one is set. Configuration rows instead call
 * selectConfiguration with an id captured when the menu is built.
 */
#include "RunnerMenuController.h"

#include "Models/ControlCharacters.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// An unset action makes its item do nothing when chosen.
void callIfSet(const std::function<void()> &action)
{
    if (action)
        action();
}

MenuItem disabledTitle(const QString &title)
{
    MenuItem item;
    item.title = title;
    item.isEnabled = false;
    item.modifiers = {};
    return item;
}

} // namespace

RunnerMenuController::RunnerMenuController(Actions actions, QObject *parent)
    : QObject(parent)
    , m_actions(std::move(actions))
{
    // Quit gets a default, so its item does something even when unset; the other actions stay
    // empty and their items then do nothing.
    if (!m_actions.quit)
        m_actions.quit = [] {
            QCoreApplication::quit();
        };
}

void RunnerMenuController::setState(const RunnerActivity &activity,
                                    const ConfigurationList &configurations,
                                    const std::optional<QUuid> &activeConfigurationID,
                                    bool hasLog)
{
    m_activity = activity;
    m_configurations = configurations;
    m_activeConfigurationID = activeConfigurationID;
    m_hasLog = hasLog;
}

std::optional<RunnerConfiguration> RunnerMenuController::activeConfiguration() const
{
    if (!m_activeConfigurationID)
        return std::nullopt;
    // Linear search; when ids repeat, the first matching configuration wins.
    for (const RunnerConfiguration &configuration : m_configurations) {
        if (configuration.id == *m_activeConfigurationID)
            return configuration;
    }
    return std::nullopt;
}

MenuItem RunnerMenuController::ownItem(const QString &title,
                                       void (RunnerMenuController::*method)(),
                                       bool enabled,
                                       const QString &key) const
{
    MenuItem item;
    item.title = title;
    item.keyEquivalent = key;
    // The command modifier is added only with a key: "," gives Command-comma for Settings, an
    // empty key gives no modifiers.
    item.modifiers = key.isEmpty() ? MenuModifiers() : MenuModifiers(MenuModifier::command);
    item.target = MenuItemTarget::owner;
    item.isEnabled = enabled;
    // The item may outlive this controller inside a menu that is still open.
    QPointer<RunnerMenuController> self(const_cast<RunnerMenuController *>(this));
    item.handler = [self, method] {
        if (self)
            (self.data()->*method)();
    };
    return item;
}

RunnerMenuController::BuiltMenu RunnerMenuController::makeMenu(bool forDock) const
{
    BuiltMenu built;
    Menu &menu = built.menu;
    menu.autoenablesItems = false;

    const std::optional<RunnerConfiguration> active = activeConfiguration();
    const bool busy = m_activity.isBusy();

    menu.items.append(makeHeaderItem(active));
    // Only the status menu gets the header drawn as a view; the Dock keeps just the plain disabled
    // title row added above.
    if (!forDock)
        built.headerView = RunnerMenuHeaderPresentation::make(active);
    menu.items.append(MenuItem::separator());

    // While busy the toggle reads Stop and is disabled once stopping has begun; while idle, Run
    // needs an active configuration whose destination can run. E.g. idle with no active
    // configuration gives a disabled Run.
    const bool runEnabled = busy ? m_activity.kind() != RunnerActivity::Kind::stopping
                                 : active && active->destination.isRunnable();
    menu.items.append(ownItem(busy ? QStringLiteral("Stop") : QStringLiteral("Run"),
                              &RunnerMenuController::runMenuItemSelected,
                              runEnabled));
    if (busy) {
        menu.items.append(ownItem(QStringLiteral("Force Stop"),
                                  &RunnerMenuController::forceStopMenuItemSelected,
                                  true));
    }

    menu.items.append(MenuItem::separator());
    menu.items.append(makeConfigurationsMenuItem());
    menu.items.append(ownItem(
            QStringLiteral("Configure…"), &RunnerMenuController::configureMenuItemSelected, true));
    menu.items.append(ownItem(QStringLiteral("Show Last Build Log"),
                              &RunnerMenuController::showLogMenuItemSelected,
                              m_hasLog));
    // Enabled for any active configuration, runnable or not.
    menu.items.append(ownItem(QStringLiteral("Open in Xcode"),
                              &RunnerMenuController::openInXcodeMenuItemSelected,
                              active.has_value()));

    menu.items.append(MenuItem::separator());
    MenuItem checkForUpdates;
    checkForUpdates.title = QStringLiteral("Check for Updates…");
    checkForUpdates.modifiers = {};
    // Nothing here sets a handler for this item; the callback is what targets and enables it.
    if (m_actions.configureCheckForUpdatesMenuItem)
        m_actions.configureCheckForUpdatesMenuItem(checkForUpdates);
    menu.items.append(checkForUpdates);
    menu.items.append(ownItem(QStringLiteral("Settings…"),
                              &RunnerMenuController::settingsMenuItemSelected,
                              true,
                              QStringLiteral(",")));

    if (!forDock) {
        menu.items.append(MenuItem::separator());
        menu.items.append(ownItem(QStringLiteral("Quit Quillstem"),
                                  &RunnerMenuController::quitMenuItemSelected,
                                  true,
                                  QStringLiteral("q")));
    }
    return built;
}

MenuItem RunnerMenuController::makeConfigurationsMenuItem() const
{
    MenuItem holder;
    holder.title = QStringLiteral("Configurations");
    holder.modifiers = {};
    holder.submenu = std::make_shared<Menu>();
    holder.submenu->title = QStringLiteral("Configurations");
    holder.submenu->autoenablesItems = false;

    // An empty list still shows the submenu, holding one disabled placeholder row.
    if (m_configurations.isEmpty()) {
        holder.submenu->items.append(disabledTitle(QStringLiteral("No Configurations")));
        return holder;
    }
    for (const RunnerConfiguration &configuration : m_configurations) {
        MenuItem item;
        item.title = ControlCharacters::escaped(configuration.name);
        item.modifiers = {};
        item.target = MenuItemTarget::owner;
        // Checked by id alone, so repeated ids would check several rows.
        item.isChecked = m_activeConfigurationID && configuration.id == *m_activeConfigurationID;
        // An unrunnable destination disables its row and explains why in the tool tip, with a
        // generic hint when the destination gives no reason.
        item.isEnabled = configuration.destination.isRunnable();
        if (!item.isEnabled) {
            item.toolTip = configuration.destination.ineligibilityReason.value_or(
                    QStringLiteral("Choose a replacement for this unavailable destination."));
        }
        // The id is taken now: choosing the item later selects this configuration, whatever
        // the list has become meanwhile.
        item.handler = [select = m_actions.selectConfiguration, id = configuration.id] {
            // The action was copied when the menu was built; when unset, choosing the row does
            // nothing.
            if (select)
                select(id);
        };
        holder.submenu->items.append(item);
    }
    return holder;
}

MenuItem RunnerMenuController::makeHeaderItem(
        const std::optional<RunnerConfiguration> &activeConfiguration) const
{
    // The plain row takes only the title; subtitle and symbol reach the status menu through the
    // header view.
    return disabledTitle(RunnerMenuHeaderPresentation::make(activeConfiguration).title);
}

// Chosen for both Run and Stop: the one stored action decides which applies.
void RunnerMenuController::runMenuItemSelected()
{
    callIfSet(m_actions.run);
}

void RunnerMenuController::forceStopMenuItemSelected()
{
    callIfSet(m_actions.forceStop);
}

void RunnerMenuController::configureMenuItemSelected()
{
    callIfSet(m_actions.configure);
}

void RunnerMenuController::showLogMenuItemSelected()
{
    callIfSet(m_actions.showLog);
}

void RunnerMenuController::openInXcodeMenuItemSelected()
{
    callIfSet(m_actions.openInXcode);
}

void RunnerMenuController::settingsMenuItemSelected()
{
    callIfSet(m_actions.settings);
}

void RunnerMenuController::quitMenuItemSelected()
{
    callIfSet(m_actions.quit);
}
