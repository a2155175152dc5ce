#pragma once

#include "Models/UpdateConfiguration.h"
#include "Platform/SoftwareUpdater.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

struct MenuItem;
class UpdateSettingsModel;
class UserDefaults;

// The bridge between the updater and the rest of the shell: starts the updater when this build
// is configured for updates, keeps the settings model in step with it and targets every "Check
// for Updates…" item at it. Without a configuration there is no updater, the settings say updates
// are unavailable and every such item is disabled. Main thread only.
class UpdateController : public QObject
{
    Q_OBJECT
public:
    using UpdaterFactory
            = std::function<std::unique_ptr<SoftwareUpdater>(const UpdateConfiguration &)>;
    // Shows the outcome of a check the way the updater's own windows would.
    using CheckPresenter = std::function<void(const SoftwareUpdateCheck &)>;

    // The updater over the user defaults, for the running build.
    static UpdaterFactory standardUpdaterFactory(UserDefaults *defaults,
                                                 QString runningBuildVersion);
    // The updater's own small window; see UpdateCheckAlert.
    static CheckPresenter standardCheckPresenter(QString runningShortVersion);

    UpdateController(std::optional<UpdateConfiguration> configuration,
                     UpdaterFactory makeUpdater,
                     CheckPresenter presentCheck,
                     QObject *parent = nullptr);
    ~UpdateController() override;

    SoftwareUpdater *updater() const { return m_updater.get(); }
    UpdateSettingsModel *settingsModel() const { return m_settingsModel.get(); }

    void configureCheckForUpdatesMenuItem(MenuItem &item) const;
    // Copies the updater's five values into the model; nothing without an updater.
    void refreshSettingsModel();

private:
    void observeUpdater(SoftwareUpdater *updater);
    void updaterFinishedCheck(const SoftwareUpdateCheck &check);

    std::unique_ptr<SoftwareUpdater> m_updater;
    std::unique_ptr<UpdateSettingsModel> m_settingsModel;
    CheckPresenter m_presentCheck;
};
