#pragma once

#include "App/MenuItem.h"
#include "App/RunnerMenuHeaderPresentation.h"
#include "Models/ConfigurationList.h"
#include "Models/RunnerActivity.h"
#include "Models/RunnerConfiguration.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

// Builds the status menu (the status item's right click) and the Dock menu from the last state
// the status item pushed, a new description at every opening; nothing is cached between two.
// Both menus set every item's enabled state themselves. Main thread only.
class RunnerMenuController : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> run; // Run/Stop: the run-or-stop toggle
        std::function<void()> forceStop;
        std::function<void()> configure;
        std::function<void()> showLog;
        std::function<void()> openInXcode;
        std::function<void()> settings;
        // Targets and enables a "Check for Updates…" item.
        std::function<void(MenuItem &)> configureCheckForUpdatesMenuItem;
        std::function<void(const QUuid &)> selectConfiguration;
        // Without one, the application quits.
        std::function<void()> quit;
    };

    // A built menu: the description, and for the status menu the header row drawn as a view.
    struct BuiltMenu
    {
        Menu menu;
        std::optional<RunnerMenuHeaderPresentation> headerView;
    };

    explicit RunnerMenuController(Actions actions, QObject *parent = nullptr);

    // The pushed state; written only by the status item controller.
    void setState(const RunnerActivity &activity,
                  const ConfigurationList &configurations,
                  const std::optional<QUuid> &activeConfigurationID,
                  bool hasLog);
    RunnerActivity activity() const { return m_activity; }
    const ConfigurationList &configurations() const { return m_configurations; }
    std::optional<QUuid> activeConfigurationID() const { return m_activeConfigurationID; }
    bool hasLog() const { return m_hasLog; }

    // The status menu (forDock false) or the Dock menu (true: a plain-title header, no Quit).
    BuiltMenu makeMenu(bool forDock) const;
    MenuItem makeConfigurationsMenuItem() const;
    MenuItem makeHeaderItem(const std::optional<RunnerConfiguration> &activeConfiguration) const;

    // The first configuration with the active id; none when the id is absent or matches none.
    std::optional<RunnerConfiguration> activeConfiguration() const;

    // What each item does when chosen: one stored function each.
    void runMenuItemSelected();
    void forceStopMenuItemSelected();
    void configureMenuItemSelected();
    void showLogMenuItemSelected();
    void openInXcodeMenuItemSelected();
    void settingsMenuItemSelected();
    void quitMenuItemSelected();

private:
    MenuItem ownItem(const QString &title,
                     void (RunnerMenuController::*method)(),
                     bool enabled,
                     const QString &key = {}) const;

    Actions m_actions;
    RunnerActivity m_activity = RunnerActivity::idle();
    ConfigurationList m_configurations;
    std::optional<QUuid> m_activeConfigurationID;
    bool m_hasLog = false;
};
